#include "support/qt_alert_presenter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "platform/window_system.h"

namespace tolva {

namespace {

bool isDismissal(const QString& title) {
    return title == QLatin1String("Cancel") || title == QLatin1String("Not Now");
}

// Activates the box once the window manager has mapped it: a request for a
// window it does not manage yet would be lost.
class ActivateWhenExposed final : public QObject {
public:
    ActivateWhenExposed(IWindowSystem& windowSystem, QObject* parent)
        : QObject(parent), windowSystem_(windowSystem) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !done_) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                done_ = true;
                windowSystem_.activateOwnWindow(window);
            }
        }
        return false;
    }

private:
    IWindowSystem& windowSystem_;
    bool done_ = false;
};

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

int QtAlertPresenter::run(const Alert& alert) { return exec(alert, nullptr); }

int QtAlertPresenter::runWithTextField(const Alert& alert, AlertTextField& field) { return exec(alert, &field); }

int QtAlertPresenter::exec(const Alert& alert, AlertTextField* field) {
    QMessageBox box;
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(QStringLiteral("Tarnwick"));
    box.setIcon(messageBoxIcon(alert.style));
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    box.setTextFormat(Qt::PlainText);

    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    int escape = -1;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (isDismissal(titles[i]) || titles.size() == 1) escape = int(i);
    const QList<QAbstractButton*> buttons = addAlertButtons(box, alert, escape);

    QLineEdit* edit = nullptr;
    if (field) {
        edit = new QLineEdit(field->text, &box);
        edit->setPlaceholderText(field->placeholder);
        edit->setFixedSize(field->width, field->height);
        edit->selectAll();
        // Under the informative text, in the text column of the box.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addWidget(edit, grid->rowCount() - 1, 1, 1, 1, Qt::AlignLeft);
        box.setFocusProxy(edit);
    }

    box.winId();
    QWindow* window = box.windowHandle();
    ActivateWhenExposed activator(windowSystem_, &box);
    if (window) window->installEventFilter(&activator);

    if (edit) QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    box.exec();
    if (field && edit) field->text = edit->text();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    return Alert::kFirstButton + int(index < 0 ? titles.size() - 1 : index);
}

}  // namespace tolva
