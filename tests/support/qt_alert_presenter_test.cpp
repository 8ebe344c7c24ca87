// The real alert windows: one at a time, the same message merged, never a
// modal loop inside another, never blocking the program's other windows,
// each titled by its question with the same frame.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/fake/fake_window_system.h"
#include "support/alert.h"
#include "support/qt_alert_presenter.h"

namespace tolva {
namespace {

// Two calls with the same message and default buttons give alerts alike in every field set here,
// which the merging test relies on. The first button answers kFirstButton, the second
// kSecondButton.
Alert plain(const QString& message, QStringList buttons = {QStringLiteral("OK")}) {
    Alert a;
    a.style = AlertStyle::warning;
    a.message = message;
    a.informativeText = QStringLiteral("Some words about it.");
    a.buttons = std::move(buttons);
    return a;
}

// The search goes through all descendants, so buttons inside a nested button box are found. The
// text must match exactly; null means there is no such button.
QPushButton* buttonTitled(QWidget* box, const QString& title) {
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == title) return b;
    return nullptr;
}

class QtAlertPresenterTest : public ::testing::Test {
protected:
    // An answered alert's window goes later, and the server may still tell
    // of its exposure meanwhile: both are done with while this test's window
    // system lives, so nothing of this test reaches into the next one.
    void TearDown() override {
        // Delivers what the window system still has queued.
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions alone, so they are sent by name; the null
        // receiver means for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeWindowSystem windowSystem;
    // Refers to windowSystem, so it is declared after it and destroyed first.
    QtAlertPresenter presenter{windowSystem};
};

TEST_F(QtAlertPresenterTest, EveryKindOfAlertIsTitledByItsQuestionWithTheSameFrame) {
    Alert longText = plain(QStringLiteral("Quick Start"));
    // 400 lines, so the title, frame and Escape key are also checked on an alert far longer than
    // the others.
    longText.informativeText = QStringLiteral("A line of help.\n").repeated(400);
    struct Case {
        const char* name;
        Alert alert;
        bool field;
        QString title;
    };
    // The last case has no message to serve as its title, so the program's name stands in.
    const Case cases[] = {
        {"message box", Alert::destructiveQuestion(QStringLiteral("Clear the note?"), {}, QStringLiteral("Clear")),
         false, QStringLiteral("Clear the note?")},
        {"long text", longText, false, QStringLiteral("Quick Start")},
        {"field", plain(QStringLiteral("Watch a video"), {QStringLiteral("Watch"), QStringLiteral("Cancel")}), true,
         QStringLiteral("Watch a video")},
        {"no message", plain(QString()), false, QStringLiteral("Tarnwick")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int answers = 0;
        if (c.field)
            presenter.showWithTextField(c.alert, AlertTextField{}, nullptr, [&](int, const QString&) { ++answers; });
        else
            presenter.show(c.alert, nullptr, [&](int) { ++answers; });
        QDialog* box = presenter.openAlert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), c.title);
        EXPECT_EQ(box->windowFlags(), alertWindowFlags());
        EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(box->windowModality(), Qt::NonModal) << "an alert nobody's window asked blocks nothing";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Escape has to answer each kind, the ones with a single OK button included, and exactly
        // once.
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(answers, 1);
        // The answered alert stops being the open one at once, although its window is deleted
        // later.
        EXPECT_EQ(presenter.openAlert(), nullptr);
    }
}

TEST_F(QtAlertPresenterTest, AlertsWaitTheirTurnAndTheSameMessageJoinsTheOneUp) {
    std::vector<QString> answered;
    // The returned callback copies what, since the parameter is gone by the time an answer comes,
    // and refers to answered, which outlives the alerts.
    const auto record = [&](const QString& what) { return [&answered, what](int) { answered.push_back(what); }; };
    presenter.show(plain(QStringLiteral("Nothing to pin")), nullptr, record("first"));
    for (int i = 0; i < 2000; ++i) presenter.show(plain(QStringLiteral("Nothing to pin")), nullptr, record("again"));
    presenter.show(plain(QStringLiteral("Two pins are needed")), nullptr, record("other"));
    // Asked after another message was queued, and still it joins the alert that is up instead of
    // waiting behind it.
    presenter.show(plain(QStringLiteral("Nothing to pin")), nullptr, record("again"));

    QDialog* first = presenter.openAlert();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Nothing to pin"));
    EXPECT_EQ(presenter.waitingCount(), 1) << "one other message waits; the same one joined the alert up";
    // Counts real windows as well as the presenter's own figures: visible top-level widgets with
    // the alert's object name.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(QtAlertPresenter::kObjectName) && w->isVisible()) ++windows;
    EXPECT_EQ(windows, 1);

    buttonTitled(first, QStringLiteral("OK"))->click();
    // 1 first, 2000 from the loop and 1 asked late make 2002, all delivered inside the click.
    ASSERT_EQ(answered.size(), 2002u) << "every request of the merged alert has its answer";
    EXPECT_EQ(answered.front(), QStringLiteral("first"));
    QDialog* next = presenter.openAlert();
    ASSERT_NE(next, nullptr);
    // The first window is only marked for deletion, so its address cannot have been used again for
    // the next one.
    EXPECT_NE(next, first);
    EXPECT_EQ(next->windowTitle(), QStringLiteral("Two pins are needed"));
    // Return presses the default button, here the only one.
    QTest::keyClick(next, Qt::Key_Return);
    EXPECT_EQ(answered.back(), QStringLiteral("other"));
    EXPECT_EQ(presenter.openAlert(), nullptr);
}

TEST_F(QtAlertPresenterTest, AQuestionOfAWindowIsModalToThatWindowOnly) {
    QWidget asker;
    asker.resize(300, 200);
    asker.show();
    QWidget other;
    other.resize(300, 200);
    other.show();
    int response = 0;
    presenter.show(Alert::destructiveQuestion(QStringLiteral("Clear the note?"), {}, QStringLiteral("Clear")), &asker,
                   [&](int r) { response = r; });
    QDialog* box = presenter.openAlert();
    ASSERT_NE(box, nullptr);
    // Window modality blocks the parent and its ancestors, so the window named other stays usable;
    // the parent check below makes sure it is tied to asker.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &asker);
    EXPECT_EQ(box->windowFlags(), alertWindowFlags());
    buttonTitled(box, QStringLiteral("Clear"))->click();
    EXPECT_EQ(response, Alert::kFirstButton);
}

TEST_F(QtAlertPresenterTest, AnAlertWhoseWindowGoesIsAnsweredAsDismissed) {
    auto asker = std::make_unique<QWidget>();
    asker->show();
    int response = 0;
    presenter.show(plain(QStringLiteral("Restore?"), {QStringLiteral("Restore"), QStringLiteral("Cancel")}),
                   asker.get(), [&](int r) { response = r; });
    // An empty callback is allowed: nobody wants this answer.
    presenter.show(plain(QStringLiteral("Next")), nullptr, {});
    ASSERT_NE(presenter.openAlert(), nullptr);
    // The dialog is a child of asker and is destroyed with it, so no button can be pressed any
    // more. The caller still gets its one answer, the same as for Escape: kSecondButton, here
    // Cancel.
    asker.reset();
    EXPECT_EQ(response, Alert::kSecondButton);
    ASSERT_NE(presenter.openAlert(), nullptr) << "the next alert takes its turn";
    EXPECT_EQ(presenter.openAlert()->windowTitle(), QStringLiteral("Next"));
}

TEST_F(QtAlertPresenterTest, AFieldAlertHandsBackWhatWasTyped) {
    AlertTextField field;
    field.text = QStringLiteral("Capture Preset");
    struct Case {
        Qt::Key key;
        int response;
    };
    // The typed text comes back with either key, so a caller must look at the response to learn
    // whether to use it.
    for (const Case c : {Case{Qt::Key_Return, Alert::kFirstButton}, Case{Qt::Key_Escape, Alert::kSecondButton}}) {
        int response = 0;
        QString text;
        presenter.showWithTextField(plain(QStringLiteral("Save"), {QStringLiteral("Save"), QStringLiteral("Cancel")}),
                                    field, nullptr, [&](int r, const QString& t) {
                                        response = r;
                                        text = t;
                                    });
        QDialog* box = presenter.openAlert();
        ASSERT_NE(box, nullptr);
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // Replaces the starting text from field, so the text handed back must be read when the
        // alert closes.
        edit->setText(QStringLiteral("Left half"));
        // Sent to the field and not to the dialog: Return and Escape have to work while the user
        // is typing.
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(response, c.response);
        EXPECT_EQ(text, QStringLiteral("Left half"));
    }
}

// The waits of callers that need the answer at once never nest: a second
// one while the first waits is dismissed unseen instead of running its own
// loop inside the first.
TEST_F(QtAlertPresenterTest, WaitingCallersNeverNestTheirLoops) {
    int inner = 0;
    bool checked = false;
    // run blocks its caller, so the second call has to come from an event. This timer fires once
    // the outer run below is turning its loop.
    QTimer::singleShot(0, [&] {
        // Returns without showing anything; the checks that follow find "Outer" still up.
        inner = presenter.run(plain(QStringLiteral("Inner"), {QStringLiteral("Go"), QStringLiteral("Cancel")}));
        checked = true;
        QDialog* box = presenter.openAlert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Outer"));
        // Ends the outer wait; without this click the run below would not return.
        buttonTitled(box, QStringLiteral("Go"))->click();
    });
    const int outer = presenter.run(plain(QStringLiteral("Outer"), {QStringLiteral("Go"), QStringLiteral("Cancel")}));
    // Shows that the inner call did return while the outer one was waiting.
    EXPECT_TRUE(checked);
    EXPECT_EQ(inner, Alert::kSecondButton) << "the inner question is dismissed";
    EXPECT_EQ(outer, Alert::kFirstButton);
    EXPECT_EQ(presenter.openAlert(), nullptr);
}

// An alert up or waiting changes its text where it stands and keeps its
// answers; one answered cannot change any more.
TEST_F(QtAlertPresenterTest, AnAlertUpOrWaitingIsAmendedInPlace) {
    std::vector<int> answers;
    const Alert first = plain(QStringLiteral("Nothing to pin"));
    const Alert second = plain(QStringLiteral("Another"));
    presenter.show(first, nullptr, [&](int r) { answers.push_back(r); });
    // The added 10 keeps this alert's answers apart from the first one's in the shared vector.
    presenter.show(second, nullptr, [&](int r) { answers.push_back(r + 10); });
    Alert more = first;
    more.informativeText = QStringLiteral("Two files.");
    // amend finds the alert by its present content and replaces that with the second argument. No
    // window is reopened: the box fetched next is the same one that gets clicked later.
    ASSERT_TRUE(presenter.amend(first, more));
    auto* box = qobject_cast<QMessageBox*>(presenter.openAlert());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Two files."));
    Alert later = second;
    later.informativeText = QStringLiteral("Changed while waiting.");
    ASSERT_TRUE(presenter.amend(second, later));
    // The alert now holds the content of more, so nothing matches first any longer.
    EXPECT_FALSE(presenter.amend(first, more)) << "the first no longer says that";

    buttonTitled(box, QStringLiteral("OK"))->click();
    // One answer only: the click settled the first alert, and the second has just come up with its
    // amended text.
    EXPECT_EQ(answers, std::vector<int>{Alert::kFirstButton});
    box = qobject_cast<QMessageBox*>(presenter.openAlert());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Changed while waiting."));
    buttonTitled(box, QStringLiteral("OK"))->click();
    // later is exactly what that alert last said, so the refusal comes from its having been
    // answered and not from outdated content.
    EXPECT_FALSE(presenter.amend(later, second)) << "answered";
}

// Quitting closes every window: thousands of alerts waiting do not open
// one by one as each closes, and none is left open.
// Counts the alert windows that show.
class ShownAlerts final : public QObject {
public:
    // A filter on the application object sees the events of all objects in its thread; the QObject
    // destructor takes it off again.
    ShownAlerts() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Matching the object name leaves out the Show events of buttons and labels inside an
        // alert.
        if (event->type() == QEvent::Show &&
            watched->objectName() == QLatin1String(QtAlertPresenter::kObjectName))
            ++count;
        // False lets the event go on to its receiver, so counting changes nothing.
        return false;
    }
};

// Quitting closes every window: thousands of alerts waiting do not open
// one by one as each closes (which held a quit up for a minute).
TEST_F(QtAlertPresenterTest, AQuitOpensNoneOfTheAlertsWaiting) {
    // Each text is different, so none merge: one is up and 1999 wait.
    for (int i = 0; i < 2000; ++i) presenter.show(plain(QStringLiteral("Alert %1").arg(i)), nullptr, {});
    ASSERT_TRUE(presenter.openAlert());
    // Created once the first alert is up, so that alert is not counted.
    ShownAlerts shown;
    // quit has no effect before exec is running, so it is posted for the loop to carry out.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_FALSE(presenter.openAlert()) << "the alert up was closed by the quit";
    // The waiting alerts stay in the queue; closing the one that was up does not bring up the
    // next.
    EXPECT_EQ(presenter.waitingCount(), 1999);
    EXPECT_EQ(shown.count, 0) << "alerts opened during the quit";
}

}  // namespace
}  // namespace tolva
