#include "support/qt_alert_presenter.h"

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/window_system.h"
#include "support/activate_when_exposed.h"
#include "support/keep_unminimised.h"
#include "support/log.h"
#include "support/own_overlays.h"

namespace tolva {

namespace {

bool isDismissal(const QString& title) {
    return title == QLatin1String("Cancel") || title == QLatin1String("Not Now");
}

// The texts of an alert with a field are at least this wide, in pixels; a
// long text is this wide.
constexpr int kFieldAlertTextWidth = 380;
constexpr int kLongTextWidth = 560;
// Room kept for the message, the buttons and the frame beside a long text.
constexpr int kRoomBesideLongText = 220;
// A window manager draws the title beside a window icon and up to four
// buttons, often in a larger or bolder font than ours, and cuts a title
// that does not fit ("Noth… o pin"). Every alert is at least as wide as its
// title in our bold font, with this much to spare for a larger one, plus
// this room for the decorations.
constexpr double kTitleFontAllowance = 1.3;
constexpr int kTitleBarDecorations = 160;

QRect workArea() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The height of `text` wrapped at `width` in the application's font.
int wrappedHeight(const QString& text, int width) {
    return QFontMetrics(QApplication::font())
        .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text)
        .height();
}

// Whether a message box would not fit the informative text on the screen:
// such a text goes into a scrolling area instead.
bool isLongText(const QString& text) {
    return !text.isEmpty() && wrappedHeight(text, kLongTextWidth) > workArea().height() / 2;
}

const QString kOverOverlayStyle =
    QStringLiteral("QDialog#%1 { border: 1px solid palette(dark); }").arg(QtAlertPresenter::kObjectName);

// How wide an alert is at least, so that the title bar shows `title` whole.
int widthForTitle(const QString& title) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    return int(QFontMetrics(bold).horizontalAdvance(title) * kTitleFontAllowance) + kTitleBarDecorations;
}

// A spacer that keeps a layout at least as wide as the title bar needs.
QSpacerItem* titleBarSpacer(const QString& title) {
    return new QSpacerItem(widthForTitle(title), 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

// A message box sizes itself to its layout's minimum whatever is asked of
// it, and lays itself out anew when its texts change: the spacer goes into
// the layout it has now.
void keepWideEnoughForTitle(QMessageBox& box, const QString& title) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(titleBarSpacer(title), grid->rowCount(), 0, 1, grid->columnCount());
}

QStringList alertTitles(const Alert& alert) {
    return alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
}

// The button Escape answers: the dismissal, or the only one.
int escapeButton(const QStringList& titles) {
    int escape = -1;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (isDismissal(titles[i]) || titles.size() == 1) escape = int(i);
    return escape;
}

}  // namespace

QMessageBox::Icon messageBoxIcon(AlertStyle style) {
    switch (style) {
        case AlertStyle::warning:
            return QMessageBox::Warning;
        case AlertStyle::critical:
            return QMessageBox::Critical;
        case AlertStyle::informational:
            break;
    }
    return QMessageBox::Information;
}

QList<QAbstractButton*> addAlertButtons(QMessageBox& box, const Alert& alert, int escape) {
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    const int returnButton = alert.returnButton();
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // One role for all keeps the buttons in the given order; not the
        // accept role, whose first button the box would make the default on
        // its own. Only the default button answers Return, never the one
        // that has the focus: the destructive button must not be one key
        // press away.
        QPushButton* b = box.addButton(titles[i], QMessageBox::ActionRole);
        b->setAutoDefault(false);
        buttons.push_back(b);
    }
    if (returnButton >= 0) box.setDefaultButton(static_cast<QPushButton*>(buttons[returnButton]));
    if (escape >= 0 && escape < buttons.size()) box.setEscapeButton(buttons[escape]);
    // The box gives the focus to its default button; without one, to the
    // first button that is safe to press.
    QAbstractButton* focus = returnButton >= 0 ? buttons[returnButton] : nullptr;
    for (qsizetype i = 0; !focus && i < buttons.size(); ++i)
        if (int(i) != alert.destructiveButton) focus = buttons[i];
    if (focus) focus->setFocus();
    return buttons;
}

Qt::WindowFlags alertWindowFlags() {
    // The system menu is what Qt adds to any titled window on its own.
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;
}

QtAlertPresenter::QtAlertPresenter(IWindowSystem& windowSystem) : windowSystem_(windowSystem) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool QtAlertPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !quitting_) {
        // Quitting closes every window: each alert waiting would open as the
        // one before it closed, one after another, and hold the quit up
        // (thousands took a minute). None opens while the quit goes on; the
        // turn after a quit that was refused, they come again.
        quitting_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                quitting_ = false;
                showNext();
            },
            Qt::QueuedConnection);
    }
    return false;
}

QtAlertPresenter::~QtAlertPresenter() {
    // The answers are dropped: whoever waited for them is going too.
    queue_.clear();
    current_ = nullptr;
    delete open_.data();
}

void QtAlertPresenter::show(const Alert& alert, QWidget* parent, Answer done) {
    enqueue({alert, std::nullopt, parent, {[done = std::move(done)](int response, const QString&) {
                 if (done) done(response);
             }}});
}

void QtAlertPresenter::showWithTextField(const Alert& alert, const AlertTextField& field, QWidget* parent,
                                         FieldAnswer done) {
    enqueue({alert, field, parent, {std::move(done)}});
}

bool QtAlertPresenter::amend(const Alert& shown, const Alert& now) {
    for (qsizetype i = 0; i < qsizetype(queue_.size()); ++i) {
        Request& r = queue_[std::size_t(i)];
        if (r.field || !r.alert.sameAs(shown)) continue;
        if (i == 0 && current_) {
            // Up now: a message box changes in place; another kind (a text
            // too long for one) is not rebuilt under the user's eyes.
            auto* box = qobject_cast<QMessageBox*>(open_.data());
            if (!box || isLongText(now.informativeText) || now.buttons != r.alert.buttons) return false;
            box->setText(now.message);
            box->setInformativeText(now.informativeText);
            keepWideEnoughForTitle(*box, now.message);
            box->setWindowTitle(now.message.isEmpty() ? QStringLiteral("Tarnwick") : now.message);
            box->adjustSize();
        }
        r.alert = now;
        return true;
    }
    return false;
}

void QtAlertPresenter::enqueue(Request request) {
    // The same message again (a flood of launches, a key held down) joins
    // the alert that already says it; a field's text is the asker's own.
    if (!request.field) {
        for (Request& r : queue_) {
            if (!r.field && r.parent == request.parent && r.alert.sameAs(request.alert)) {
                for (FieldAnswer& a : request.answers) r.answers.push_back(std::move(a));
                return;
            }
        }
    }
    queue_.push_back(std::move(request));
    showNext();
}

void QtAlertPresenter::showNext() {
    if (current_ || queue_.empty() || quitting_) return;
    const Request& next = queue_.front();
    QDialog* box = next.field || isLongText(next.alert.informativeText) ? makeStacked(next) : makeMessageBox(next);
    open_ = box;
    current_ = box;
    box->setObjectName(QString::fromLatin1(kObjectName));
    // Titled by what it asks, so that window lists tell alerts apart.
    box->setWindowTitle(next.alert.message.isEmpty() ? QStringLiteral("Tarnwick") : next.alert.message);
    // Over an overlay of ours the alert stands above it as the overlay does
    // (outside the window manager's stacking, framed by itself) and takes
    // the keyboard itself; once answered, Dialogs gives the keyboard back to
    // the overlay.
    const QList<QWindow*> overlays = ownOverlaysUp();
    const bool overOverlay = !overlays.isEmpty();
    if (overOverlay) {
        box->setWindowFlags(box->windowFlags() | Qt::BypassWindowManagerHint);
        box->setAttribute(Qt::WA_StyledBackground, true);
        box->setStyleSheet(kOverOverlayStyle);
        // The keyboard goes back to the overlay that had it before the alert
        // goes: an alert gone with the keyboard leaves it to the window
        // manager, which hands it to a window of its own choosing.
        QPointer<QWindow> holder = QGuiApplication::focusWindow();
        if (!overlays.contains(holder.data())) holder = nullptr;
        const auto giveBack = [this, holder] {
            if (holder && holder->isVisible()) windowSystem_.focusOwnOverlay(holder);
        };
        // A message box hides itself right after it tells of the button.
        if (auto* message = qobject_cast<QMessageBox*>(box))
            QObject::connect(message, &QMessageBox::buttonClicked, box, giveBack);
        // Once no overlay is left, it becomes an alert like any other,
        // stacked, framed and activated by the window manager.
        for (QWindow* overlay : overlays)
            QObject::connect(overlay, &QWindow::visibleChanged, box, [this, box](bool) {
                if (box == current_ && box->windowFlags().testFlag(Qt::BypassWindowManagerHint) &&
                    ownOverlaysUp().isEmpty())
                    standAlone(box);
            });
    }
    // Modal to the window that asked, and to nothing else: overlays and
    // every other window keep their keyboard and pointer.
    box->setWindowModality(next.parent ? Qt::WindowModal : Qt::NonModal);
    // Gone without an answer (its window closed under it): answered as
    // dismissed, so whoever waits is not left waiting.
    QObject::connect(box, &QObject::destroyed, this, [this, box, dismissal = next.alert.dismissalResponse()] {
        finish(box, dismissal, QString());
    });
    // The question belongs to its window: one that closes (the video window
    // by its shortcut) takes it along, answered as dismissed, rather than
    // leave it alone on the screen. Qt leaves it to the window manager,
    // which some (i3, xfwm4) do not do.
    if (next.parent) {
        if (QWindow* owner = next.parent->window()->windowHandle())
            QObject::connect(owner, &QWindow::visibleChanged, box,
                             [this, box, dismissal = next.alert.dismissalResponse()](bool visible) {
                                 if (!visible) finish(box, dismissal, QString());
                             });
    }
    activateWhenExposed(box, windowSystem_);
    KeepUnminimised::install(box);
    box->show();
    if (overOverlay) {
        box->raise();
        qCDebug(Log::app, "An alert stands above an overlay: %s", qUtf8Printable(next.alert.message));
    }
}

void QtAlertPresenter::standAlone(QDialog* box) {
    const QPoint at = box->pos();
    box->setWindowFlags(box->windowFlags() & ~Qt::BypassWindowManagerHint);
    box->setStyleSheet(QString());
    box->move(at);
    activateWhenExposed(box, windowSystem_);
    box->show();
}

void QtAlertPresenter::finish(QDialog* box, int response, const QString& text) {
    if (!box || box != current_ || queue_.empty()) return;
    current_ = nullptr;
    open_ = nullptr;
    Request done = std::move(queue_.front());
    queue_.pop_front();
    // Over an overlay the answer goes first (Dialogs gives the keyboard back
    // to the overlay) and the alert then goes: gone while it held the
    // keyboard, the window manager would hand the keyboard to a window of
    // its own choosing.
    const bool overOverlay = box->windowFlags().testFlag(Qt::BypassWindowManagerHint);
    const QPointer<QDialog> alive(box);
    if (!overOverlay) box->hide();
    box->deleteLater();
    for (FieldAnswer& answer : done.answers)
        if (answer) answer(response, text);
    if (overOverlay && alive) alive->hide();
    showNext();
}

QDialog* QtAlertPresenter::makeMessageBox(const Request& request) {
    const Alert& alert = request.alert;
    auto* box = new QMessageBox(request.parent ? request.parent->window() : nullptr);
    box->setWindowFlags(alertWindowFlags());
    box->setIcon(messageBoxIcon(alert.style));
    box->setText(alert.message);
    box->setInformativeText(alert.informativeText);
    box->setTextFormat(Qt::PlainText);
    keepWideEnoughForTitle(*box, alert.message);

    const QStringList titles = alertTitles(alert);
    const int escape = escapeButton(titles);
    const QList<QAbstractButton*> buttons = addAlertButtons(*box, alert, escape);
    QObject::connect(box, &QDialog::finished, this, [this, box, buttons, count = titles.size()] {
        const qsizetype index = buttons.indexOf(box->clickedButton());
        finish(box, Alert::kFirstButton + int(index < 0 ? count - 1 : index), QString());
    });
    return box;
}

// A message box has no place for a field (its grid puts anything added into
// the button row) and grows past the screen with a long text. This one
// stacks the message, the informative text (scrolling when it is long), the
// field and the buttons, each on its own row, and fits the screen.
QDialog* QtAlertPresenter::makeStacked(const Request& request) {
    const Alert& alert = request.alert;
    const AlertTextField* field = request.field ? &*request.field : nullptr;
    auto* box = new QDialog(request.parent ? request.parent->window() : nullptr, alertWindowFlags());

    const QStringList titles = alertTitles(alert);
    const int escape = escapeButton(titles);
    const bool longText = isLongText(alert.informativeText);
    const int textWidth =
        longText ? kLongTextWidth : std::max(field ? field->width : 0, kFieldAlertTextWidth);

    auto* rows = new QVBoxLayout(box);
    // Fixed, as a message box is: a window manager that draws buttons from
    // the window's type alone (openbox) then still offers neither resizing
    // nor maximising, so every alert allows the same actions.
    rows->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    rows->addLayout(top);
    auto* icon = new QLabel(box);
    const int iconSize = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    const QStyle::StandardPixmap symbol = alert.style == AlertStyle::warning    ? QStyle::SP_MessageBoxWarning
                                          : alert.style == AlertStyle::critical ? QStyle::SP_MessageBoxCritical
                                                                                : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(box->style()->standardIcon(symbol, nullptr, box).pixmap(iconSize, iconSize));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    top->addLayout(texts, 1);
    const auto makeLabel = [&](const QString& text, bool bold) {
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFixedWidth(textWidth);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        return label;
    };
    if (!alert.message.isEmpty()) texts->addWidget(makeLabel(alert.message, true));
    if (longText) {
        auto* scroll = new QScrollArea(box);
        scroll->setObjectName(QStringLiteral("alertTextScroll"));
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFrameShape(QFrame::NoFrame);
        QLabel* label = makeLabel(alert.informativeText, false);
        label->setContentsMargins(0, 0, 8, 0);
        label->setFixedWidth(textWidth);
        scroll->setWidget(label);
        const int scrollBar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
        scroll->setFixedWidth(textWidth + scrollBar + 2);
        const int fitting = std::max(160, workArea().height() - kRoomBesideLongText);
        scroll->setFixedHeight(std::min(label->sizeHint().height(), fitting));
        texts->addWidget(scroll);
    } else if (!alert.informativeText.isEmpty()) {
        texts->addWidget(makeLabel(alert.informativeText, false));
    }

    QLineEdit* edit = nullptr;
    if (field) {
        edit = new QLineEdit(field->text, box);
        edit->setPlaceholderText(field->placeholder);
        edit->setMinimumWidth(field->width);
        edit->setMinimumHeight(field->height);
        edit->selectAll();
        texts->addWidget(edit);
    }
    const auto fieldText = [edit] { return edit ? edit->text() : QString(); };

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    rows->addLayout(buttonRow);
    rows->addItem(titleBarSpacer(alert.message));
    const int returnButton = alert.returnButton();
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto* b = new QPushButton(titles[i], box);
        // Only the default button answers Return, never the one that has
        // the focus (the field has it anyway).
        b->setAutoDefault(false);
        b->setDefault(int(i) == returnButton);
        QObject::connect(b, &QPushButton::clicked, this,
                         [this, box, i, fieldText] { finish(box, Alert::kFirstButton + int(i), fieldText()); });
        buttonRow->addWidget(b);
        buttons.push_back(b);
    }
    // Escape and the window's close button answer the escape button.
    const int dismissal = Alert::kFirstButton + (escape < 0 ? int(titles.size()) - 1 : escape);
    QObject::connect(box, &QDialog::rejected, this,
                     [this, box, dismissal, fieldText] { finish(box, dismissal, fieldText()); });

    if (edit)
        edit->setFocus(Qt::OtherFocusReason);
    else if (returnButton >= 0)
        buttons[returnButton]->setFocus(Qt::OtherFocusReason);
    return box;
}

}  // namespace tolva
