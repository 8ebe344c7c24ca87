/*
 * Checks which Qt log messages count as a broken X11 connection, first by passing type and text
 * straight to the classifier, then by logging real warnings while a saver is alive. The second
 * test counts callback runs, so its expectations depend on the warnings logged before them.
 */
#include "app/lost_display_saver.h"

#include <gtest/gtest.h>
#include <QThread>

namespace tolva {
namespace {

TEST(LostDisplaySaverTest, QtsWordsForABrokenConnection) {
    // Type and wording both decide: the same text counts as a warning but not as info, and the
    // phrase must open the message, so a leading "Note: " makes the result false.
    const struct {
        QtMsgType type;
        const char* message;
        bool broken;
    } cases[] = {
        {QtWarningMsg, "The X11 connection broke (error 1). Did the X11 server die?", true},
        {QtWarningMsg, "The X11 connection broke: I/O error (code 1)", true},
        {QtInfoMsg, "The X11 connection broke (error 1). Did the X11 server die?", false},
        {QtWarningMsg, "QXcbConnection: XCB error: 3 (BadWindow)", false},
        {QtWarningMsg, "Note: The X11 connection broke", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LostDisplaySaver::tellsOfABrokenConnection(c.type, QString::fromLatin1(c.message)),
                  c.broken)
            << c.message;
}

// Qt's warning comes just before its exit(): the save runs then, once, on the
// GUI thread only, and never once the saver is gone.
TEST(LostDisplaySaverTest, TheSaveRunsOnceOnQtsWarning) {
    int saves = 0;
    {
        const LostDisplaySaver saver([&saves] { ++saves; });
        qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
        EXPECT_EQ(saves, 0);
        QThread* other =
            QThread::create([] { qWarning("The X11 connection broke (error 1). Did the X11 server die?"); });
        other->start();
        // Waiting lets the other thread finish its warning before the thread object is deleted and
        // the count is read.
        other->wait();
        delete other;
        EXPECT_EQ(saves, 0) << "another thread's warning runs nothing beside the GUI thread";
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        EXPECT_EQ(saves, 1);
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        EXPECT_EQ(saves, 1);
    }
    int later = 0;
    {
        const LostDisplaySaver saver([&later] { ++later; });
    }
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace tolva
