// x11-layouts: single
//
// Alerts on a real 1920 × 1080 screen: the one with a text field shows its
// message, text, field and buttons each on a row of its own, every part
// fully visible, the field focused, Return answering the default button and
// Escape Cancel; the long Quick Start text fits the screen in a scrolling
// area with its button on the screen. The photographs land in the build
// folder (artefacts/alert-*.png) for a person to look at.
#include <functional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "app/app_strings.h"
#include "platform/x11/x11_window_system.h"
#include "support/qt_alert_presenter.h"
#include "x11/support/alert_windows.h"
#include "x11/support/foreign_window.h"
#include "x11/support/screenshot_artefacts.h"

namespace tolva::test {
namespace {

// A child's rectangle in the coordinates of its window.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); }

// Runs `check` once the alert that comes up holds the keyboard, then
// presses `key` through the X server as the user would.
void whileTheAlertIsUp(std::function<void(QWidget*)> check, const QString& key) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, check = std::move(check), key] {
        QWidget* box = openAlert();
        // Active for the server and, once Qt has handled the focus event,
        // for the application too: only then has a widget the focus.
        if (!box || activeWindow() != std::uint32_t(box->winId()) || QApplication::activeWindow() != box) return;
        timer->stop();
        timer->deleteLater();
        check(box);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    });
    timer->start();
}

class AlertLayoutX11Test : public testing::Test {
protected:
    X11WindowSystem windowSystem;
    QtAlertPresenter presenter{windowSystem};
};

TEST_F(AlertLayoutX11Test, TheFieldAndTheButtonsAreFullyVisibleOnRowsOfTheirOwn) {
    struct Case {
        const char* key;
        int response;
    };
    for (const Case& c : {Case{"Return", Alert::kFirstButton}, Case{"Escape", Alert::kSecondButton}}) {
        SCOPED_TRACE(c.key);
        Alert alert;
        alert.message = QStringLiteral("Watch a video");
        alert.informativeText = QStringLiteral("Paste a YouTube link or any web page with a video.");
        alert.buttons = {QStringLiteral("Watch"), QStringLiteral("Cancel")};
        AlertTextField field{QStringLiteral("https://www.youtube.com/watch?v=…"), QString(), 420, 24};

        bool checked = false;
        whileTheAlertIsUp(
            [&](QWidget* box) {
                checked = true;
                auto* edit = box->findChild<QLineEdit*>();
                ASSERT_TRUE(edit);
                EXPECT_EQ(QApplication::focusWidget(), edit) << "the field has the focus";
                const QRect inside = box->rect();
                const QRect fieldRect = inWindow(edit);
                EXPECT_TRUE(inside.contains(fieldRect));
                EXPECT_GE(fieldRect.width(), 420);
                const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
                ASSERT_EQ(buttons.size(), 2);
                for (QPushButton* b : buttons) {
                    const QRect r = inWindow(b);
                    EXPECT_TRUE(inside.contains(r)) << b->text().toStdString();
                    EXPECT_GE(r.top(), fieldRect.bottom()) << "the buttons lie under the field";
                    EXPECT_GE(r.width(), b->sizeHint().width()) << "not squeezed";
                }
                for (QLabel* label : box->findChildren<QLabel*>()) {
                    if (label->text() != alert.message && label->text() != alert.informativeText) continue;
                    EXPECT_LE(inWindow(label).bottom(), fieldRect.top()) << "the texts lie above the field";
                    EXPECT_GE(label->width(), 380) << "the texts are not squeezed into a column";
                }
                EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("type"), QStringLiteral("https://example.com/v")});
                photographDesktop(QStringLiteral("alert-text-field.png"));
            },
            QString::fromLatin1(c.key));
        const int response = presenter.runWithTextField(alert, field);
        EXPECT_TRUE(checked);
        EXPECT_EQ(response, c.response);
        EXPECT_EQ(field.text, QStringLiteral("https://example.com/v"));
    }
}

TEST_F(AlertLayoutX11Test, QuickStartFitsTheScreenAndScrolls) {
    const QString text = AppStrings::quickStart([](HotkeyAction) { return QStringLiteral("Ctrl+Alt+S"); });
    bool checked = false;
    whileTheAlertIsUp(
        [&](QWidget* box) {
            checked = true;
            const QRect screen = box->screen()->availableGeometry();
            EXPECT_EQ(box->screen()->geometry().size(), QSize(1920, 1080));
            EXPECT_TRUE(screen.contains(box->frameGeometry()))
                << box->frameGeometry().x() << "," << box->frameGeometry().y() << " "
                << box->frameGeometry().width() << "x" << box->frameGeometry().height();
            auto* scroll = box->findChild<QScrollArea*>(QStringLiteral("alertTextScroll"));
            ASSERT_TRUE(scroll);
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the rest of the text is a scroll away";
            const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
            ASSERT_EQ(buttons.size(), 1);
            EXPECT_TRUE(box->rect().contains(inWindow(buttons[0])));
            photographDesktop(QStringLiteral("alert-quick-start.png"));
        },
        QStringLiteral("Return"));
    Alert alert;
    alert.message = QStringLiteral("Quick start");
    alert.informativeText = text;
    alert.buttons = {QStringLiteral("OK")};
    EXPECT_EQ(presenter.run(alert), Alert::kFirstButton);
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace tolva::test
