// Return on the real alerts and sheets: it answers the default button and
// never a button that throws work away.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "pins/qt_pin_sheets.h"
#include "platform/fake/fake_window_system.h"
#include "support/alert.h"
#include "support/qt_alert_presenter.h"

namespace tolva {
namespace {

// Buttons are counted from 0, so 0 is Discard and 1 is Cancel; a destructive index of -1 marks
// neither.
Alert twoButtons(int defaultButton, int destructiveButton) {
    Alert a;
    a.style = AlertStyle::warning;
    a.message = QStringLiteral("Discard?");
    a.buttons = {QStringLiteral("Discard"), QStringLiteral("Cancel")};
    a.defaultButton = defaultButton;
    a.destructiveButton = destructiveButton;
    return a;
}

// Presses Return in the alert that is up, then, when Return chose nothing,
// Escape so that the alert ends.
void pressReturnInModal(QtAlertPresenter& presenter) {
    // run() does not return until the alert ends, so the key press is queued beforehand and fires
    // once the alert's own event loop turns.
    QTimer::singleShot(0, [&presenter] {
        QWidget* box = presenter.openAlert();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Return);
        // An alert that Return has answered is already hidden. In the third row Return is refused,
        // the box stays visible, and Escape yields kSecondButton.
        if (box->isVisible()) QTest::keyClick(box, Qt::Key_Escape);
    });
}

struct ReturnCase {
    const char* name;
    int defaultButton;
    int destructiveButton;
    int expected;
};

const ReturnCase kCases[] = {
    {"default first, nothing destructive", 0, -1, Alert::kFirstButton},
    {"default on Cancel, Discard destructive", 1, 0, Alert::kSecondButton},
    {"default on the destructive button is ignored", 0, 0, Alert::kSecondButton /* Escape answered */},
};

TEST(AlertReturnKeyTest, ReturnAnswersTheDefaultAndNeverTheDestructiveButton) {
    FakeWindowSystem windowSystem;
    QtAlertPresenter presenter{windowSystem};
    for (const ReturnCase& c : kCases) {
        SCOPED_TRACE(c.name);
        pressReturnInModal(presenter);
        EXPECT_EQ(presenter.run(twoButtons(c.defaultButton, c.destructiveButton)), c.expected);
    }
}

TEST(AlertReturnKeyTest, ReturnOnAPinSheetCancels) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const ReturnCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QtPinSheets sheets;
        // Zero means that nobody has answered yet; Escape below is sent only while it still holds.
        int answer = 0;
        // The alert's own default stays 0 in every row, while the row's default goes in as a
        // separate argument; in the second row they differ, 0 against 1.
        sheets.present(&window, twoButtons(0, c.destructiveButton), c.defaultButton,
                       [&](int r) { answer = r; });
        auto* box = window.findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QTest::keyClick(box, Qt::Key_Return);
        if (answer == 0) QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(answer, c.expected);
        // The box must be gone before the next row, or findChild could return the old one. The
        // guarded pointer turns null if the deferred delete already freed it, and deleting null
        // does nothing.
        const QPointer<QMessageBox> gone = box;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete gone.data();
    }
}

}  // namespace
}  // namespace tolva
