/*
 * Exercises the update code with fakes and a temporary folder. The tests follow how
 * UpdateCoordinator tracks an announced install and starts its relaunch helper, how
 * UpdaterPreferences picks the automatic setting and passes it on, how updateSourceOf() classifies
 * a copy by its path and build folder, and what NoFeedUpdater then tells the user. Calls are
 * recorded in vectors, so a test can compare a whole history and catch a repeated or missing call
 * as well as a wrong value.
 */
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fakes/fake_alert_presenter.h"
#include "fakes/fake_updater.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/no_feed_updater.h"
#include "support/update_coordinator.h"
#include "support/updater_preferences.h"

namespace tolva {
namespace {

// Either announcement sets the state, a cycle that ends well leaves it as it is, and one that ends
// with an error clears it. So an error followed by a good finish still reads false, and an install
// announced after an error reads true. Each case needs a fresh coordinator, since the state
// carries over from event to event.
TEST(UpdateCoordinatorTest, AnAnnouncedInstallStaysAnnouncedUntilACycleFails) {
    enum Event { willInstall, willRelaunch, finishedOk, finishedWithError };
    const struct {
        std::vector<Event> events;
        bool installing;
    } cases[] = {
        {{}, false},
        {{willInstall}, true},
        {{willRelaunch}, true},
        {{willInstall, finishedOk}, true},
        {{willInstall, finishedWithError}, false},
        {{willRelaunch, finishedWithError, finishedOk}, false},
        {{finishedWithError, willInstall}, true},
    };
    for (const auto& c : cases) {
        UpdateCoordinator coordinator;
        for (Event e : c.events) {
            if (e == willInstall) coordinator.willInstallUpdate(QStringLiteral("1.2.0"));
            if (e == willRelaunch) coordinator.willRelaunchApplication();
            if (e == finishedOk) coordinator.didFinishUpdateCycle(std::nullopt);
            if (e == finishedWithError)
                coordinator.didFinishUpdateCycle(QStringLiteral("The feed is unreachable."));
        }
        EXPECT_EQ(coordinator.isInstallingUpdate(), c.installing) << c.events.size();
    }
}

TEST(UpdateCoordinatorTest, StartsOneRelaunchHelperPerRunAndRetriesOneThatFailed) {
    std::vector<QString> starts;
    bool succeed = false;
    // The callback takes the place of starting the helper: it returns whether that worked and
    // fills in the error text on failure. It captures by reference, so changing succeed between
    // calls changes the next result.
    UpdateCoordinator coordinator([&](const QString& version, QString* error) {
        starts.push_back(version);
        if (!succeed) *error = QStringLiteral("fork failed");
        return succeed;
    });
    coordinator.willInstallUpdate(QStringLiteral("it's 1.2"));
    EXPECT_FALSE(coordinator.hasRelaunchGuard());
    succeed = true;
    coordinator.willInstallUpdate(QStringLiteral("1.3"));
    coordinator.willInstallUpdate(QStringLiteral("1.4"));
    // Failed attempts are recorded too: the first call fails, the second tries again and succeeds,
    // and the third finds a helper already started and adds nothing. The apostrophe in the version
    // reaches the callback unchanged.
    EXPECT_EQ(starts, (std::vector<QString>{QStringLiteral("it's 1.2"), QStringLiteral("1.3")}));
    EXPECT_TRUE(coordinator.hasRelaunchGuard());
}

TEST(UpdaterPreferencesTest, StartsFromTheStoredChoiceThenTheShippedDefaultThenOn) {
    const struct {
        std::optional<QVariant> stored;
        std::optional<bool> shipped;
        bool expected;
    } cases[] = {
        {std::nullopt, std::nullopt, true},
        {std::nullopt, false, false},
        {QVariant(false), true, false},
        {QVariant(true), false, true},
        {QVariant(QStringLiteral("false")), std::nullopt, false},
    };
    for (const auto& c : cases) {
        FakeUpdater updater;
        FakeDefaultsStore defaults;
        // The choice has to be stored before UpdaterPreferences is built, because construction is
        // what reads it and sets the updater.
        if (c.stored) defaults.setValue(updater.automaticChecksKey(), *c.stored);
        UpdaterPreferences prefs(updater, defaults, c.shipped);
        EXPECT_EQ(prefs.automaticallyUpdates(), c.expected);
        // A single entry in each list: construction sets both switches exactly once, even when the
        // value is only the fallback.
        EXPECT_EQ(updater.automaticChecks, std::vector<bool>{c.expected});
        EXPECT_EQ(updater.automaticDownloads, std::vector<bool>{c.expected});
    }
}

TEST(UpdaterPreferencesTest, EachWriteSetsBothSwitchesOnce) {
    FakeUpdater updater;
    FakeDefaultsStore defaults;
    UpdaterPreferences prefs(updater, defaults, std::nullopt);
    int changes = 0;
    // Connected after construction, so the constructor's own write is not counted. A count of two
    // shows that setting the same value again is still announced and written.
    QObject::connect(&prefs, &UpdaterPreferences::willChange, [&] { ++changes; });
    prefs.setAutomaticallyUpdates(false);
    prefs.setAutomaticallyUpdates(false);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(updater.automaticChecks, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(updater.automaticDownloads, (std::vector<bool>{true, false, false}));
}

// The path is judged with its dot segments resolved: the last case begins with /usr/bin/ but lies
// in /usr/local/bin, so it is no system package.
TEST(NoFeedUpdaterTest, TheSourceOfACopyFollowsWhereItsProgramLies) {
    struct Case {
        const char* path;
        UpdateSource source;
    };
    for (const Case& c : {Case{"/usr/bin/tarnwick", UpdateSource::systemPackage},
                          Case{"/bin/tarnwick", UpdateSource::systemPackage},
                          Case{"/usr/local/bin/tarnwick", UpdateSource::sourceBuild},
                          Case{"/home/ada/.local/bin/tarnwick", UpdateSource::sourceBuild},
                          Case{"/home/ada/src/tarnwick/build/release/src/tarnwick", UpdateSource::sourceBuild},
                          Case{"/usr/bin/../local/bin/tarnwick", UpdateSource::sourceBuild}})
        EXPECT_EQ(updateSourceOf(QString::fromUtf8(c.path)), c.source) << c.path;
}

TEST(NoFeedUpdaterTest, ACheckSaysHowThisCopyIsUpdatedAndOffersNoSwitch) {
    struct Case {
        UpdateSource source;
        const char* title;
        const char* says;
    };
    for (const Case& c :
         {Case{UpdateSource::systemPackage, "Updates come with your system’s packages", "software updater"},
          Case{UpdateSource::gitCheckout, "Tarnwick does not update itself", "git pull in /src/tarnwick"}}) {
        FakeWindowSystem windowSystem;
        FakeAlertPresenter presenter;
        FocusRestorer focus(windowSystem);
        Dialogs dialogs(presenter, focus, [](const QUrl&) { return true; });
        FakeDefaultsStore defaults;
        NoFeedUpdater updater(c.source, QStringLiteral("/src/tarnwick"), defaults, dialogs);

        EXPECT_FALSE(updater.offersAutomaticUpdates());
        EXPECT_TRUE(updater.howUpdatesArrive().contains(QString::fromUtf8(c.says))) << c.title;
        EXPECT_TRUE(updater.howUpdatesArrive().contains(QStringLiteral("does not update itself"))) << c.title;
        updater.checkForUpdates();
        // Stops before shown[0] is read if no alert came. The presenter is new in each case, so
        // one entry means one alert for one check.
        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown[0].message, QString::fromUtf8(c.title));
        EXPECT_EQ(presenter.shown[0].informativeText, updater.howUpdatesArrive());
        EXPECT_EQ(presenter.shown[0].buttons, QStringList{QStringLiteral("OK")});
    }
}

// "git pull" is said only where it works: the folder the copy was built
// from is a git work tree now (a checkout, or a linked work tree whose .git
// is a file); an unpacked release or a folder since removed is said as such.
TEST(NoFeedUpdaterTest, GitPullIsSaidOnlyForACopyBuiltFromAGitWorkTree) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    // An empty .git folder is enough to count as a checkout, so the test needs no git command and
    // no real repository.
    ASSERT_TRUE(dir.mkpath("checkout/.git"));
    ASSERT_TRUE(dir.mkpath("worktree"));
    QFile gitFile(dir.filePath("worktree/.git"));
    ASSERT_TRUE(gitFile.open(QIODevice::WriteOnly));
    gitFile.write("gitdir: /elsewhere/.git/worktrees/w\n");
    // Closing flushes the text to disk before the folder is looked at.
    gitFile.close();
    ASSERT_TRUE(dir.mkpath("release"));
    struct Case {
        const char* folder;
        UpdateSource source;
        const char* says;
    };
    const QString exe = QStringLiteral("/home/ada/.local/bin/tarnwick");
    // The last two cases share a source but differ in wording, so the text depends on the folder
    // as well as on the source. The folder named "removed" is deliberately not created above.
    for (const Case& c : {Case{"checkout", UpdateSource::gitCheckout, "run git pull in"},
                          Case{"worktree", UpdateSource::gitCheckout, "run git pull in"},
                          Case{"release", UpdateSource::sourceBuild, "which is not a git checkout"},
                          Case{"removed", UpdateSource::sourceBuild, "is no longer there"}}) {
        const QString folder = dir.filePath(QString::fromUtf8(c.folder));
        EXPECT_EQ(updateSourceOf(exe, folder), c.source) << c.folder;
        // A program in the system's folder counts as a package even when its build folder is a git
        // checkout.
        EXPECT_EQ(updateSourceOf(QStringLiteral("/usr/bin/tarnwick"), folder), UpdateSource::systemPackage);
        FakeWindowSystem windowSystem;
        FakeAlertPresenter presenter;
        FocusRestorer focus(windowSystem);
        Dialogs dialogs(presenter, focus, [](const QUrl&) { return true; });
        FakeDefaultsStore defaults;
        const QString text =
            NoFeedUpdater(updateSourceOf(exe, folder), folder, defaults, dialogs).howUpdatesArrive();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        // Checked both ways: the words must appear for a checkout and be absent otherwise.
        EXPECT_EQ(text.contains(QStringLiteral("git pull")), c.source == UpdateSource::gitCheckout)
            << c.folder;
        EXPECT_TRUE(text.contains(QStringLiteral("does not update itself"))) << c.folder;
    }
    EXPECT_EQ(updateSourceOf(exe, QString()), UpdateSource::sourceBuild);
}

}  // namespace
}  // namespace tolva
