/*
 * Builds the settings pane for drawing on the screen: pen colour and width, text size, screenshot
 * folder and some help texts. The controls keep no settings of their own. A click writes to the
 * settings through the binder, and the callbacks registered with follow set the widgets from the
 * settings. The folder chooser is the exception: it writes straight to the store, because it may
 * still be open when the pane and its binder are gone.
 */
#include "ui/screen_draw_pane.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/annotation_color.h"
#include "core/hotkey_action.h"
#include "support/settings_store.h"
#include "support/tolva_theme.h"
#include "ui/pane_rows.h"
#include "ui/settings_binder.h"
#include "ui/settings_form.h"
#include "ui/symbol_label.h"
#include "ui/text_styles.h"

namespace tolva {
namespace {

// One pen colour: a 22 pt circle with a faint rim, ringed in the section's
// colour while it is the pen's colour.
class Swatch final : public QAbstractButton {
public:
    Swatch(const QColor& color, QWidget* parent) : QAbstractButton(parent), color_(color) {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        // Reachable by Tab but not focused by a click, so the dotted focus ring does not appear
        // around a swatch chosen with the mouse.
        setFocusPolicy(Qt::TabFocus);
    }
    // Called from the settings callback rather than from the click, so the ring shows what is
    // stored. The state is also put into the accessible description, since the ring is only
    // visible.
    void setSelected(bool selected) {
        selected_ = selected;
        setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
        update();
    }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle leaves 4 px free on each side of the 30 px widget, which is the space for the
        // selection and focus rings.
        const QRectF circle(4, 4, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(circle);
        QColor rim = palette().color(QPalette::WindowText);
        // The faint rim keeps a pen colour close to the background recognisable as a circle.
        rim.setAlphaF(0.18f);
        p.setPen(QPen(rim, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        if (selected_) {
            p.setPen(QPen(TolvaTheme::draw(), 2.5));
            // The 2.5 px pen is centred 1.75 px outside the circle, so the ring covers 0.5 to 3 px
            // beyond it. That leaves a narrow gap to the colour and 1 px to the widget's edge.
            p.drawEllipse(circle.adjusted(-3 + 1.25, -3 + 1.25, 3 - 1.25, 3 - 1.25));
        }
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    QColor color_;
    bool selected_ = false;
};

// Read afresh from the given settings on each call, so the help texts name the shortcut that is
// set now.
QString shortcutText(const AppSettings& s, HotkeyAction action) {
    const auto combo = s.combo(action);
    return combo ? combo->nativeText() : QStringLiteral("Not set");
}

QString points(double v) { return QString::number(qRound(v)) + QStringLiteral(" pt"); }

}  // namespace

// Decides the folder from the stored path, then the system's desktop location, then "Desktop"
// under the home directory in case the system reports none. An empty stored path counts as not
// set. The folder is not checked for existence or created here.
QString ScreenDrawPane::screenshotFolder(const std::optional<QString>& storedPath) {
    // Cleaning drops a trailing slash, which matters to the label further down: QFileInfo would
    // give an empty file name for "/data/shots/", but "shots" for "/data/shots".
    if (storedPath && !storedPath->isEmpty()) return QDir::cleanPath(*storedPath);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty()) return desktop;
    return QDir::home().filePath(QStringLiteral("Desktop"));
}

ScreenDrawPane::ScreenDrawPane(SettingsStore& settings, QWidget* parent)
    : QWidget(parent), binder_(new SettingsBinder(settings, this)) {
    auto* form = new SettingsForm(this);
    PaneRows::fill(this, form);

    // Pen colours.
    auto* swatches = new QWidget;
    swatches->setObjectName(QStringLiteral("screenDraw.colorIndex"));
    auto* swatchRow = new QHBoxLayout(swatches);
    swatchRow->setContentsMargins(0, 2, 0, 2);
    swatchRow->setSpacing(2);
    std::vector<Swatch*> buttons;
    // The position in the palette is what gets stored, so reordering the palette would change the
    // colour behind an existing setting. The spoken name counts from 1, the object name from 0.
    for (std::size_t i = 0; i < AnnotationColor::palette.size(); ++i) {
        auto* swatch = new Swatch(AnnotationColor::palette[i].toQColor(), swatches);
        swatch->setObjectName(QStringLiteral("swatch.%1").arg(i));
        swatch->setAccessibleName(QStringLiteral("Pen color %1").arg(i + 1));
        // Copied into the handler because the loop variable no longer exists when the click
        // arrives; the type is the one the settings callback compares with.
        const auto index = std::int64_t(i);
        connect(swatch, &QAbstractButton::clicked, this, [this, index] {
            // Two assignments, in this order, as the drawing's toolbar makes them.
            binder_->write([index](AppSettings& s) { s.screenDraw.colorIndex = index; });
            binder_->write([](AppSettings& s) { s.screenDraw.usesCustomColor = false; });
        });
        swatchRow->addWidget(swatch);
        buttons.push_back(swatch);
    }
    swatchRow->addStretch(1);
    // The callback outlives this constructor, so it holds its own copy of the list of pointers.
    // With a custom colour in use no swatch is ringed, and neither is one when the stored index
    // lies outside the palette.
    binder_->follow([buttons](const AppSettings& s) {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setSelected(!s.screenDraw.usesCustomColor &&
                                    s.screenDraw.colorIndex == std::int64_t(i));
    });
    form->addRow(
        form->addSection(form->textHeader(QStringLiteral("Pen")),
                         QStringLiteral("The floating toolbar can change the colour at any time. Use the "
                                        "color picker there for an exact screen color; the last choice is "
                                        "remembered.")),
        swatches);

    // Pen width: one segment per width.
    auto* segments = new QWidget;
    segments->setObjectName(QStringLiteral("screenDraw.penWidth"));
    segments->setAccessibleName(QStringLiteral("Pen width"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // The chosen width stands out in the section's colour.
    segments->setStyleSheet(
        QStringLiteral(
            "QPushButton { padding: 3px 14px; border: 1px solid palette(mid); background: palette(button); }"
            "QPushButton:checked { background: %1; color: white; border-color: %1; }")
            .arg(TolvaTheme::draw().name()));
    // Exclusive, so that clicking the chosen width again leaves it checked and there is no state
    // without a choice after the first one.
    auto* group = new QButtonGroup(segments);
    group->setExclusive(true);
    for (double option : ScreenDrawPreferences::penWidthOptions) {
        auto* b = new QPushButton(points(option), segments);
        // This name is more than a label: the callback below finds the chosen button by it. Two
        // widths that round to the same whole number would therefore both match.
        b->setObjectName(QStringLiteral("penWidth.%1").arg(qRound(option)));
        b->setCheckable(true);
        b->setAutoDefault(false);
        group->addButton(b);
        segmentRow->addWidget(b);
        // Connected to clicked, which setChecked does not emit, so showing a stored width never
        // writes it back.
        connect(b, &QPushButton::clicked, this, [this, option] {
            binder_->write([option](AppSettings& s) { s.screenDraw.penWidth = option; });
        });
    }
    binder_->follow([group, segments](const AppSettings& s) {
        // The comparison uses the result of penWidthOption() and not the raw penWidth that a click
        // stores.
        const double chosen = s.screenDraw.penWidthOption();
        for (QAbstractButton* b : group->buttons()) {
            const QSignalBlocker quiet(b);
            // The order of the buttons does not matter. Qt refuses to uncheck the current button
            // of an exclusive group, and checking the new one releases the old one.
            b->setChecked(b->objectName() == QStringLiteral("penWidth.%1").arg(qRound(chosen)));
        }
        segments->setAccessibleDescription(QString::number(qRound(chosen)) + QStringLiteral(" points"));
    });
    form->addRow(
        form->addSection(nullptr, QStringLiteral("Four preset widths, measured in screen points so they "
                                                 "look the same on every display's scale.")),
        PaneRows::labelled(QStringLiteral("Pen width"), segments));

    // Text size.
    SettingsBinder::Options sizes;
    // Each entry pairs the text shown with the number stored: an option of 24 would read "24 pt"
    // and carry 24 as its value.
    for (double option : ScreenDrawPreferences::textSizeOptions) sizes.emplace_back(points(option), option);
    QComboBox* textSize = binder_->picker(
        QStringLiteral("screenDraw.textFontSize"), QStringLiteral("Text size"), sizes,
        [](const AppSettings& s) { return QVariant(s.screenDraw.textSizeOption()); },
        [](AppSettings& s, const QVariant& v) { s.screenDraw.textFontSize = v.toDouble(); });
    form->addRow(
        form->addSection(form->textHeader(QStringLiteral("Text tool")),
                         QStringLiteral("Choose the text tool in the floating toolbar, then click the screen "
                                        "to type. Click an existing text to edit it; the eraser can remove "
                                        "it.")),
        PaneRows::labelled(QStringLiteral("Text size"), textSize));

    // Screenshot folder.
    auto* folderRow = new QWidget;
    auto* folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(10);
    QColor secondary = folderRow->palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    folderLayout->addWidget(new SymbolLabel(QStringLiteral("camera"), 16, secondary, folderRow));
    folderName_ = new QLabel(folderRow);
    folderName_->setObjectName(QStringLiteral("folderName"));
    QFont nameFont = folderName_->font();
    nameFont.setPixelSize(13);
    nameFont.setWeight(QFont::Medium);
    folderName_->setFont(nameFont);
    folderPath_ = TextStyles::secondary(QString(), TextStyles::caption(), folderRow, false);
    folderPath_->setObjectName(QStringLiteral("folderPath"));
    folderPath_->setMinimumWidth(40);
    // The path's length must not set the pane's width. With the hint ignored the label takes the
    // space that is left, and the minimum above keeps it from vanishing.
    folderPath_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* texts = PaneRows::column({folderName_, folderPath_}, 2, folderRow);
    folderLayout->addWidget(texts, 1);
    folderLayout->addSpacing(8);
    auto* choose = new QPushButton(QStringLiteral("Choose…"), folderRow);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    // Neither button in this row should react to Enter pressed elsewhere in a surrounding dialog.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this] { chooseScreenshotFolder(); });
    folderLayout->addWidget(choose);
    useDesktop_ = new QPushButton(QStringLiteral("Use Desktop"), folderRow);
    useDesktop_->setObjectName(QStringLiteral("useDesktop"));
    useDesktop_->setAutoDefault(false);
    // The stored path is removed rather than replaced by the desktop's path, so the folder is
    // looked up anew each time and follows the system's desktop location if that changes.
    connect(useDesktop_, &QPushButton::clicked, this,
            [this] { binder_->write([](AppSettings& s) { s.screenDraw.screenshotDirectoryPath.reset(); }); });
    folderLayout->addWidget(useDesktop_);
    binder_->follow([this](const AppSettings& s) {
        const auto& stored = s.screenDraw.screenshotDirectoryPath;
        // The same test as in screenshotFolder, and the two have to agree: otherwise the label
        // could say "Desktop" beside the path of another folder.
        const bool custom = stored && !stored->isEmpty();
        const QString folder = screenshotFolder(stored);
        folderName_->setText(custom ? QFileInfo(folder).fileName() : QStringLiteral("Desktop"));
        const QString path = QDir::toNativeSeparators(folder);
        folderPath_->setToolTip(path);
        // Cut in the middle so that both the start of the path and the last folder stay readable.
        // The limit is a fixed 420 px, whatever the label's real width; the tooltip and the
        // accessible name carry the whole path.
        folderPath_->setText(folderPath_->fontMetrics().elidedText(path, Qt::ElideMiddle, 420));
        folderPath_->setAccessibleName(path);
        // With the default in force there is nothing to reset, so the button is hidden.
        useDesktop_->setVisible(custom);
    });
    QWidget* folderGroup = form->addSection(
        form->textHeader(QStringLiteral("Screenshot")),
        QStringLiteral(
            "Screenshots include every display's screen content plus the current drawing. Desktop is the "
            "default; choose another folder to always save there."));
    // Both rows go into the same group, so they share one header and one footnote.
    form->addRow(folderGroup, folderRow);
    form->addRow(folderGroup,
                 PaneRows::symbolText(QStringLiteral("keyboard.fill"),
                                      QStringLiteral("Press Ctrl+S while drawing to save a PNG of the "
                                                     "screen with your ink and text."),
                                      TextStyles::callout()));

    QWidget* tools = form->addSection(
        form->textHeader(QStringLiteral("Screen tools")),
        QStringLiteral(
            "Choose these tools from the floating drawing toolbar. The color picker and pixel inspector "
            "read what is on the screen; the ruler does not."));
    form->addRow(tools,
                 PaneRows::symbolText(QStringLiteral("eyedropper"),
                                      QStringLiteral("Color picker — click any pixel to copy its hex color "
                                                     "and use it as the pen color."),
                                      TextStyles::callout()));
    form->addRow(tools,
                 PaneRows::symbolText(QStringLiteral("ruler"),
                                      QStringLiteral("Ruler — drag between two points to read the distance "
                                                     "in points and screen pixels."),
                                      TextStyles::callout()));
    form->addRow(tools,
                 PaneRows::symbolText(QStringLiteral("magnifyingglass"),
                                      QStringLiteral("Pixel inspector — hover to magnify nearby pixels and "
                                                     "read coordinates and color."),
                                      TextStyles::callout()));

    QWidget* usage = form->addSection(
        nullptr,
        QStringLiteral("While drawing, Tarnwick takes keyboard focus so clicks are captured. Click-through "
                       "returns focus to the app behind. Leaving drawing mode restores the app you were "
                       "using."));
    // This row and the next start without text, because their sentences contain shortcuts that can
    // change. The callback at the end of the constructor fills them in.
    QWidget* press =
        PaneRows::symbolText(QStringLiteral("pencil.and.outline"), QString(), TextStyles::callout());
    QWidget* through =
        PaneRows::symbolText(QStringLiteral("cursorarrow.rays"), QString(), TextStyles::callout());
    // The text is the row's last label (the symbol is a label too).
    usage_[0] = press->findChildren<QLabel*>().last();
    // The label is kept as a member so that the callback can rewrite the sentence without
    // rebuilding the row. last() needs at least one label in the row and relies on the text being
    // added after the symbol.
    usage_[1] = through->findChildren<QLabel*>().last();
    form->addRow(usage, press);
    form->addRow(usage, through);
    form->addRow(
        usage, PaneRows::symbolText(QStringLiteral("hand.tap"),
                                    QStringLiteral("Right-click exits drawing. Use Ctrl+Z / Ctrl+Shift+Z to "
                                                   "undo and redo, and Super+Alt+Backspace to clear all ink."),
                                    TextStyles::callout()));
    form->addRow(
        usage, PaneRows::symbolText(QStringLiteral("arrow.uturn.backward"),
                                    QStringLiteral("Drawings and text are kept when you leave and reopen "
                                                   "screen drawing, and across app launches, until you press "
                                                   "Clear."),
                                    TextStyles::callout()));
    // Rebuilds both sentences from the settings it is given, so a shortcut changed elsewhere also
    // changes here.
    binder_->follow([this](const AppSettings& s) {
        usage_[0]->setText(
            QStringLiteral("Press ") + shortcutText(s, HotkeyAction::screenDraw) +
            QStringLiteral(" to draw over every display; press it again to return to normal."));
        usage_[1]->setText(
            QStringLiteral("While drawing, ") + shortcutText(s, HotkeyAction::toggleClickThrough) +
            QStringLiteral(" lets clicks reach apps behind while the ink stays visible. Press it "
                           "again, or choose the pen in the floating toolbar, to resume drawing."));
    });
}

// Opens the chooser and returns without waiting for an answer. The dialog has no parent, so
// closing the pane leaves it open, and it deletes itself when closed; the returned pointer must
// not be used after that. Cancelling emits no fileSelected and leaves the setting as it was.
QFileDialog* ScreenDrawPane::chooseScreenshotFolder() {
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Choose Folder"),
                                   screenshotFolder(binder_->settings().screenDraw.screenshotDirectoryPath));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Together with the next option this makes the dialog accept a folder and list no files.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose Folder"));
    // The store lives for the whole run; the chooser may outlive the pane.
    SettingsStore* store = &binder_->store();
    // The dialog itself is the context object, so the connection lasts exactly as long as the
    // dialog. The handler captures the store and not this, since the pane may be gone by then.
    connect(dialog, &QFileDialog::fileSelected, dialog, [store](const QString& path) {
        if (path.isEmpty()) return;
        // The settings are read when the folder is accepted, not when the dialog opens, so changes
        // made in the meantime are kept. Only the path is replaced in the copy that goes back.
        AppSettings next = store->settings();
        next.screenDraw.screenshotDirectoryPath = QDir::cleanPath(path);
        store->setSettings(std::move(next));
    });
    dialog->open();
    return dialog;
}

}  // namespace tolva
