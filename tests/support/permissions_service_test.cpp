/*
 * Checks PermissionsService against fakes: a probe that gives the system's answers and counts the
 * questions, a presenter that records alerts, and callbacks in place of starting a process and
 * quitting. A test sets the probe, builds the service with makeService, and changes the probe
 * again; the service reports the change after refresh. All services made in one test share the
 * fixture's probe and counters. The last test uses the real shell to run the relaunch script.
 */
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "fakes/fake_alert_presenter.h"
#include "platform/fake/fake_permission_probe.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/permissions_service.h"

namespace tolva {
namespace {

using Kind = PermissionsService::Kind;

class PermissionsServiceTest : public ::testing::Test {
protected:
    // The arguments fix the answers of the relaunch callbacks: whether the program counts as
    // installed, and whether the start works. The callbacks hold this, so a service must go before
    // the fixture does; the tests keep it in a local unique_ptr.
    std::unique_ptr<PermissionsService> makeService(bool installed = true, bool startSucceeds = true) {
        auto service = std::make_unique<PermissionsService>(
            probe, dialogs,
            PermissionsService::Relaunching{
                [installed] { return installed; }, QStringLiteral("/opt/tarnwick/bin/tarnwick"),
                [this, startSucceeds](const QString& program, const QStringList& args, QString* error) {
                    // The program goes in front of its arguments, so index 0 is what would be run.
                    started.push_back(QStringList{program} + args);
                    if (!startSucceeds) *error = QStringLiteral("No such file or directory");
                    return startSucceeds;
                },
                [this] { ++terminations; }});
        // Connected after construction, so signals from the constructor are not counted. The count
        // runs on across services, and tests set it to zero before the part they measure.
        QObject::connect(service.get(), &PermissionsService::willChange, [this] { ++changes; });
        return service;
    }

    FakePermissionProbe probe;
    FakeWindowSystem windowSystem;
    FakeAlertPresenter presenter;
    // Order matters from here: focus refers to windowSystem, and dialogs to presenter and focus,
    // so each comes after what it uses.
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{presenter, focus, [](const QUrl&) { return true; }};
    std::vector<QStringList> started;
    int terminations = 0;
    int changes = 0;
};

TEST_F(PermissionsServiceTest, ScreenRecordingGrantsAndTheRelaunchFlagFollowTheChecks) {
    struct Step {
        bool grantNow;
        bool granted;
        bool needsRelaunch;
    };
    // The flag rises only when a check finds a grant that the previous state lacked. In "withdrawn
    // after a new grant" the program starts without it, so check 1 raises the flag, check 2 finds
    // the grant gone and drops it, and check 3 raises it again. A grant present at launch never
    // raises it.
    const struct {
        const char* story;
        bool grantAtLaunch;
        std::vector<Step> checks;
    } cases[] = {
        {"granted before launch", true, {{true, true, false}, {true, true, false}, {true, true, false}}},
        {"granted while running", false, {{false, false, false}, {true, true, true}, {true, true, true}}},
        {"withdrawn after a new grant",
         false,
         {{true, true, true}, {false, false, false}, {true, true, true}}},
        {"withdrawn after a grant at launch", true, {{false, false, false}, {false, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        probe.screenRecording = c.grantAtLaunch;
        auto service = makeService();
        EXPECT_EQ(service->screenRecordingGranted(), c.grantAtLaunch);
        EXPECT_FALSE(service->screenRecordingNeedsRelaunch());
        int i = 0;
        for (const Step& s : c.checks) {
            SCOPED_TRACE(i++);
            probe.screenRecording = s.grantNow;
            service->refresh();
            EXPECT_EQ(service->screenRecordingGranted(), s.granted);
            EXPECT_EQ(service->screenRecordingNeedsRelaunch(), s.needsRelaunch);
        }
    }
}

TEST_F(PermissionsServiceTest, ASuccessfulCaptureClearsTheFlagForGood) {
    auto service = makeService();
    probe.screenRecording = true;
    service->refresh();
    ASSERT_TRUE(service->screenRecordingNeedsRelaunch());
    // The grant itself stays, so the two checks that follow see no change from missing to granted
    // and must leave the flag down.
    service->setScreenRecordingNeedsRelaunch(false);
    service->refresh();
    service->refresh();
    EXPECT_FALSE(service->screenRecordingNeedsRelaunch());
}

TEST_F(PermissionsServiceTest, AnUnchangedCheckAssignsOnlyTheFlagWhileScreenRecordingIsMissing) {
    const struct {
        bool screenRecording;
        bool accessibility;
        // How often one refresh signals willChange when nothing changed. While screen recording is
        // missing the flag is assigned false again, which makes 1; once it is granted there is
        // none, whatever accessibility says.
        int assignments;
    } cases[] = {{false, false, 1}, {false, true, 1}, {true, true, 0}, {true, false, 0}};
    for (const auto& c : cases) {
        probe.screenRecording = c.screenRecording;
        probe.accessibility = c.accessibility;
        auto service = makeService();
        changes = 0;
        service->refresh();
        EXPECT_EQ(changes, c.assignments) << c.screenRecording << c.accessibility;
    }
    // A change of trust is one assignment.
    auto service = makeService();
    // The loop left the probe at its last case, screen recording granted, where an unchanged check
    // signals nothing; the 1 below therefore comes from the accessibility change alone.
    changes = 0;
    probe.accessibility = !probe.accessibility;
    service->refresh();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(service->accessibilityGranted(), probe.accessibility);
}

TEST_F(PermissionsServiceTest, ACheckStartedByAnObserverDuringACheckIsIgnored) {
    auto service = makeService();
    // The signal comes from inside refresh, so this slot calls refresh while one is running. If
    // that call were not turned away, it would ask the probe a second time or recurse.
    QObject::connect(service.get(), &PermissionsService::willChange, [&] { service->refresh(); });
    // Zeroed here so that questions asked during construction do not count.
    probe.trustChecks = 0;
    probe.accessibility = true;
    service->refresh();
    EXPECT_EQ(probe.trustChecks, 1);
    EXPECT_TRUE(service->accessibilityGranted());
}

TEST_F(PermissionsServiceTest, RequestsAskOnlyWhatIsMissingAndAreRemembered) {
    probe.screenRecording = true;
    probe.accessibility = true;
    auto service = makeService();
    service->request(Kind::screenRecording);
    EXPECT_EQ(probe.screenRecordingRequests, 0);
    service->request(Kind::accessibility);
    EXPECT_EQ(probe.promptedTrustChecks, 1);  // asked even though already trusted
    // A kind is remembered even when the system was not asked: screenRecording is in the set after
    // 0 requests.
    EXPECT_EQ(service->requested(), (std::set<Kind>{Kind::screenRecording, Kind::accessibility}));

    probe.screenRecording = false;
    // A new service starts with nothing requested, so the set below holds one kind only.
    auto fresh = makeService();
    fresh->request(Kind::screenRecording);
    EXPECT_EQ(probe.screenRecordingRequests, 1);
    EXPECT_EQ(fresh->requested(), std::set<Kind>{Kind::screenRecording});
    // Asking is not a grant; the state still follows the probe.
    EXPECT_FALSE(fresh->screenRecordingGranted());
}

TEST_F(PermissionsServiceTest, TheKindsKeepTheirNames) {
    EXPECT_EQ(PermissionsService::allKinds(), (QList<Kind>{Kind::screenRecording, Kind::accessibility}));
    EXPECT_EQ(PermissionsService::rawValue(Kind::screenRecording), QStringLiteral("screenRecording"));
    EXPECT_EQ(PermissionsService::rawValue(Kind::accessibility), QStringLiteral("accessibility"));
    EXPECT_EQ(PermissionsService::title(Kind::screenRecording), QStringLiteral("Screen capture"));
    EXPECT_EQ(PermissionsService::title(Kind::accessibility), QStringLiteral("Window control"));
    EXPECT_FALSE(PermissionsService::settingsURL(Kind::screenRecording).isValid());
}

TEST_F(PermissionsServiceTest, RelaunchStartsTheHelperWithArgumentsThenQuits) {
    auto service = makeService();
    service->relaunch();
    ASSERT_EQ(started.size(), 1u);
    const QStringList& s = started[0];
    // With sh -c, the word after the script becomes $0, so s[3] is only a name; s[4] arrives as
    // $1, the process to wait for, and s[5] as $2, the program to start.
    ASSERT_EQ(s.size(), 6);
    EXPECT_EQ(s[0], QStringLiteral("/bin/sh"));
    EXPECT_EQ(s[1], QStringLiteral("-c"));
    EXPECT_EQ(s[2], PermissionsService::relaunchScript(150));
    EXPECT_EQ(s[4], QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(s[5], QStringLiteral("/opt/tarnwick/bin/tarnwick"));
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(PermissionsServiceTest, RelaunchFailuresKeepTheProgramRunningWithAnAlert) {
    auto notInstalled = makeService(false);
    notInstalled->relaunch();
    // The installed check comes before any start, so nothing was launched.
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].message, QStringLiteral("Relaunch needed"));
    EXPECT_EQ(presenter.shown[0].style, AlertStyle::informational);

    // The presenter keeps the first alert, so this service's alert is at index 1.
    auto failing = makeService(true, false);
    failing->relaunch();
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[1].style, AlertStyle::warning);
    EXPECT_EQ(presenter.shown[1].message, QStringLiteral("Could not reopen Tarnwick"));
    // The start callback's error text comes first, then an empty line and the advice.
    EXPECT_EQ(presenter.shown[1].informativeText,
              QStringLiteral("No such file or directory\n\nQuit the app manually and open it again."));
    EXPECT_EQ(presenter.shown[1].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(terminations, 0);
}

// The helper script run for real: it waits for the old process, then starts
// the program whatever characters its path holds; a process that does not end
// in time means nothing is started.
TEST_F(PermissionsServiceTest, TheRelaunchScriptStartsTheProgramOnlyAfterTheOldProcessEnded) {
    QTemporaryDir dir;
    // Quotes, a variable, backticks and spaces would end a string or be expanded if the path were
    // pasted into the script's text; as an argument it passes through untouched.
    const QString folder = dir.filePath(QStringLiteral("it's a \"$HOME\" `x` dir"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/tarn wick");
    // Kept outside that folder: this path goes between single quotes in the program below, and the
    // apostrophe would end them.
    const QString marker = dir.filePath(QStringLiteral("started"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    // Closed before it is run: this flushes the text, and Linux refuses to execute a file still
    // open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString live = QString::number(QCoreApplication::applicationPid());
    // The process waited for is this test, which cannot end while it sits in execute, so the wait
    // must run out. The script still exits with 0, and only the marker tells that nothing was
    // started.
    EXPECT_EQ(QProcess::execute(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), PermissionsService::relaunchScript(2),
                                 QStringLiteral("sh"), live, program}),
              0);
    EXPECT_FALSE(QFile::exists(marker)) << "started while the old process still ran";

    EXPECT_EQ(QProcess::execute(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), PermissionsService::relaunchScript(2),
                                 QStringLiteral("sh"), QStringLiteral("999999"), program}),
              0);
    EXPECT_TRUE(QFile::exists(marker));
}

}  // namespace
}  // namespace tolva
