/*
 * Pins how SettingsStore loads a record, announces changes, delays and retries saves, and sets
 * aside bytes it could not read. Many tests use Harness, which seeds a fake defaults store before
 * building the SettingsStore, because loading happens in the constructor; time then moves by
 * advancing a fake scheduler. The file tests put an IniDefaultsStore on disk and open the path
 * again to see what arrived. Expected bytes come from encoding an AppSettings. The
 * captured-message pointer is the one mutable global, set and cleared around the calls that log.
 */
#include <limits>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "harness/small_file_system.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

const QString kKey = QStringLiteral("Tarnwick.settings.v1");
const QString kUnreadableKey = QStringLiteral("Tarnwick.settings.v1.unreadable");

// Dereferences the result of encode() unchecked, so the record passed in must be one that can be
// encoded; a NaN gap, for instance, cannot.
QByteArray bytesOf(const AppSettings& s) { return *s.encode(); }

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives a marker instead of empty bytes, so it is not mistaken
    // for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Qt takes a plain function as message handler, which cannot capture, so the list reaches it
// through this pointer. It aims at a local of the running test and must be null again before that
// local goes away.
QStringList* capturedMessages = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (capturedMessages) capturedMessages->append(text);
}

// The store with its fakes, recording the callbacks in the order they came.
struct Harness {
    // Both fakes are declared before the store and so destroyed after it, which keeps them alive
    // while the store shuts down.
    FakeDefaultsStore defaults;
    FakeScheduler scheduler;
    std::unique_ptr<SettingsStore> store;
    std::vector<std::string> calls;
    std::vector<std::pair<AppSettings, AppSettings>> changes;

    // The stored value goes in first because the SettingsStore constructor reads it. The write
    // count is taken between the two steps, so seeding is left out of writesSinceLoad() while a
    // write-back during loading is included.
    explicit Harness(std::optional<QVariant> stored = std::nullopt) {
        if (stored) defaults.setValue(kKey, *stored);
        writesBeforeLoad = defaults.totalWrites();
        store = std::make_unique<SettingsStore>(defaults, scheduler);
        // The callbacks hold this, so a Harness has to stay at the address where it was built.
        store->setOnHotkeysChanged([this] { calls.push_back("hotkeys"); });
        store->setOnChange([this](const AppSettings& old, const AppSettings& now) {
            calls.push_back("change");
            changes.emplace_back(old, now);
        });
    }
    int writesSinceLoad() const { return defaults.totalWrites() - writesBeforeLoad; }
    QByteArray stored() const { return defaults.value(kKey).toByteArray(); }

    int writesBeforeLoad = 0;
};

// Varies one field that is no shortcut, which gives distinct records without setting off the
// hotkey callback.
AppSettings withGap(double gap) {
    AppSettings s = AppSettings::defaults();
    s.windowGap = gap;
    return s;
}

TEST(SettingsStoreTest, NothingStoredGivesTheDefaultsAndWritesNothingUntilAChange) {
    Harness h;
    EXPECT_EQ(h.store->settings(), AppSettings::defaults());
    EXPECT_TRUE(h.store->failedHotkeyActions().empty());
    // Ten seconds is far beyond the 0.35 s save delay, so a save scheduled by loading would show
    // up here.
    h.scheduler.advance(10);
    EXPECT_EQ(h.writesSinceLoad(), 0);
    EXPECT_TRUE(h.calls.empty());
}

TEST(SettingsStoreTest, AnEqualRecordIsAnnouncedButChangesNothing) {
    Harness h;
    int about = 0, after = 0;
    // The two signals surround an assignment even when the record is equal, whereas the callbacks
    // and the save depend on a real difference.
    QObject::connect(h.store.get(), &SettingsStore::aboutToChange, [&] { ++about; });
    QObject::connect(h.store.get(), &SettingsStore::changed, [&] { ++after; });
    AppSettings same = AppSettings::defaults();
    // Filled in another order and with a canonically equivalent text: equal.
    same.hotkeys.clear();
    for (auto it = HotkeyAction::allCases().rbegin(); it != HotkeyAction::allCases().rend(); ++it)
        same.setCombo(HotkeyAction::defaultCombos().at(*it), *it);
    h.store->setSettings(same);
    EXPECT_EQ(about, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(h.calls.empty());
    EXPECT_FALSE(h.store->isSavePending());
    h.scheduler.advance(1);
    EXPECT_EQ(h.writesSinceLoad(), 0);

    h.store->resetHotkeys();  // already at the defaults
    EXPECT_EQ(about, 2);
    EXPECT_TRUE(h.calls.empty());
    EXPECT_FALSE(h.store->isSavePending());
}

TEST(SettingsStoreTest, CallbacksFollowWhatChanged) {
    // The order of the expected calls is part of the check: when a binding changed, the hotkey
    // callback runs before the general one. Both run once per assignment, as the row that changes
    // two fields shows.
    const struct {
        const char* name;
        std::function<void(AppSettings&)> change;
        std::vector<std::string> calls;
    } cases[] = {
        {"other field", [](AppSettings& s) { s.capture.includeCursor = true; }, {"change"}},
        {"binding", [](AppSettings& s) { s.setCombo(KeyCombo(12, ModifierSet(3)), HotkeyAction::notes); },
         {"hotkeys", "change"}},
        {"clearing removes the binding too", [](AppSettings& s) { s.setCombo(std::nullopt, HotkeyAction::snip); },
         {"hotkeys", "change"}},
        {"binding and another field", [](AppSettings& s) {
             s.setCombo(KeyCombo(12, ModifierSet(3)), HotkeyAction::notes);
             s.launchAtLogin = true;
         },
         {"hotkeys", "change"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        AppSettings next = h.store->settings();
        c.change(next);
        h.store->setSettings(next);
        EXPECT_EQ(h.calls, c.calls);
        // Has to stop the test on failure, because the lines below index the first entry.
        ASSERT_EQ(h.changes.size(), 1u);
        EXPECT_EQ(h.changes[0].first, AppSettings::defaults());
        EXPECT_EQ(h.changes[0].second, next);
        EXPECT_EQ(h.store->settings(), next);
    }
}

// The hotkey callback follows the bindings in effect. Here snip has no binding before or after the
// last assignment, so adding it to the cleared set alters the record, and "change" comes alone.
TEST(SettingsStoreTest, AChangeOfTheClearedSetAloneIsNoShortcutChange) {
    AppSettings start = AppSettings::defaults();
    start.hotkeys.erase(QStringLiteral("snip"));  // in neither the table nor the cleared set
    Harness h(bytesOf(start));
    // Reading gives snip its default back; take it away again by assignment.
    h.store->setSettings(start);
    // Forgets the calls from taking snip away, which was itself a shortcut change.
    h.calls.clear();
    AppSettings next = start;
    next.clearedHotkeys.insert(QStringLiteral("snip"));
    h.store->setSettings(next);
    EXPECT_EQ(h.calls, std::vector<std::string>{"change"});
}

TEST(SettingsStoreTest, TenChangesWithinTheDebounceMakeOneWrite) {
    Harness h;
    for (int i = 1; i <= 10; ++i) {
        // A change restarts the delay. Were it counted from the first change at 0 s, a save would
        // fall at 0.35 s, in the middle of this loop.
        h.store->setSettings(withGap(i));
        h.scheduler.advance(0.1);
    }
    EXPECT_EQ(h.writesSinceLoad(), 0);
    EXPECT_EQ(h.calls.size(), 10u);
    // The tenth change came at 0.9 s and the clock now stands at 1.0 s, so the save is due at 1.25
    // s. This step stops at 1.249 s and the next reaches 1.251 s, which keeps rounding in the sums
    // away from the boundary.
    h.scheduler.advance(0.35 - 0.1 - 0.001);
    EXPECT_EQ(h.writesSinceLoad(), 0) << "still within 0.35 s of the tenth change";
    h.scheduler.advance(0.002);
    EXPECT_EQ(h.writesSinceLoad(), 1);
    EXPECT_EQ(h.stored(), bytesOf(withGap(10)));
    // Gives a leftover timer from one of the nine replaced saves time to fire.
    h.scheduler.advance(5);
    EXPECT_EQ(h.writesSinceLoad(), 1);
}

TEST(SettingsStoreTest, WriteSavesAtOnceAndThePendingSaveDoesNothing) {
    Harness h;
    h.store->setSettings(withGap(4));
    ASSERT_TRUE(h.store->isSavePending());
    h.store->write();
    EXPECT_EQ(h.writesSinceLoad(), 1);
    EXPECT_EQ(h.stored(), bytesOf(withGap(4)));
    EXPECT_FALSE(h.store->isSavePending());
    // Runs past the 0.35 s delay, where the save scheduled by setSettings() would have made a
    // second write had write() not settled it.
    h.scheduler.advance(1);
    EXPECT_EQ(h.writesSinceLoad(), 1);
    h.store->write();  // write() with nothing pending still writes
    EXPECT_EQ(h.writesSinceLoad(), 2);
}

TEST(SettingsStoreTest, AReleasedStoreWritesNothingForItsPendingSave) {
    Harness h;
    h.store->setSettings(withGap(4));
    h.store.reset();
    // The scheduler outlives the store here, so a task left behind would run against a destroyed
    // object once time advances.
    EXPECT_EQ(h.scheduler.pendingCount(), 0u);
    h.scheduler.advance(1);
    EXPECT_EQ(h.writesSinceLoad(), 0);
}

TEST(SettingsStoreTest, LoadingWritesBackOnlyWhatReadingRepaired) {
    // In these rows loading writes back when encoding what was read gives bytes other than the
    // stored ones. Key order alone is therefore enough for a write, even though the settings are
    // equal.
    const struct {
        const char* name;
        QByteArray stored;
        bool rewritten;
    } cases[] = {
        {"written by this version", bytesOf(withGap(3)), false},
        {"missing keys", R"({"windowGap":3})", true},
        {"old binding", R"({"hotkeys":{"livePin":{"keyCode":15,"modifiers":3}}})", true},
        {"key order of another writer", [] {
             auto doc = *withGap(3).toJson();
             // ordered_json keeps insertion order, so filling it from the back reverses the
             // top-level keys. The default nlohmann::json object would sort them again and undo
             // the difference.
             nlohmann::ordered_json reversed = nlohmann::ordered_json::object();
             for (auto it = doc.rbegin(); it != doc.rend(); ++it) reversed[it.key()] = it.value();
             return QByteArray::fromStdString(reversed.dump());
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.stored);
        EXPECT_EQ(h.writesSinceLoad(), c.rewritten ? 1 : 0);
        EXPECT_EQ(h.stored(), c.rewritten ? bytesOf(h.store->settings()) : c.stored);
        // Missing keys and an old binding count as repairs, not as damage, so no copy is set
        // aside.
        EXPECT_FALSE(h.defaults.contains(kUnreadableKey));
        EXPECT_TRUE(h.calls.empty()) << "loading tells nobody";
        EXPECT_FALSE(h.store->isSavePending());
    }
    // Reading migrates this binding: key 15 with modifiers 3 is stored, and key 1 with modifiers 7
    // comes out.
    Harness legacy(QByteArray(R"({"hotkeys":{"livePin":{"keyCode":15,"modifiers":3}}})"));
    EXPECT_EQ(legacy.store->settings().combo(HotkeyAction::livePin), KeyCombo(1, ModifierSet(7)));
}

// Stored bytes that cannot be read are kept beside the record before the
// first save replaces them, and only once.
TEST(SettingsStoreTest, UnreadableStoredValueIsKeptBeforeTheFirstSave) {
    // Three ways to be unreadable: bytes that do not parse, JSON whose top level is an array, and
    // a stored string where a byte array belongs. Comparing whole QVariants below checks that the
    // string is kept as it was found.
    const struct {
        const char* name;
        QVariant stored;
    } cases[] = {
        {"not JSON", QByteArray("{\"hotkeys\":")},
        {"not an object", QByteArray(R"([{"windowGap":7}])")},
        {"not data", QVariant(QStringLiteral("edited by hand"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.stored);
        EXPECT_EQ(h.store->settings(), AppSettings::defaults());
        EXPECT_EQ(h.writesSinceLoad(), 0) << "nothing changes at load";
        EXPECT_EQ(h.defaults.value(kKey), c.stored);

        h.store->setSettings(withGap(5));
        h.scheduler.advance(0.35);
        EXPECT_EQ(h.defaults.value(kUnreadableKey), c.stored);
        EXPECT_EQ(h.stored(), bytesOf(withGap(5)));

        // By now the main key holds a good record. Copying it aside again at this second save
        // would replace the original bytes, the very thing the copy is there to preserve.
        h.store->setSettings(withGap(6));
        h.store->write();
        EXPECT_EQ(h.defaults.writeCount(kUnreadableKey), 1);
        EXPECT_EQ(h.defaults.value(kUnreadableKey), c.stored);
    }
}

TEST(SettingsStoreTest, AFullDiskKeepsTheSettingsFileWholeIsToldOnceAndTheSaveIsRetried) {
    test::SmallFileSystem disk;
    if (!disk.isAvailable()) GTEST_SKIP() << "no small file system to fill: " << disk.unavailableReason().toStdString();
    const QString path = disk.root() + QStringLiteral("/config/defaults.ini");
    FakeScheduler scheduler;
    IniDefaultsStore defaults(path);
    SettingsStore store(defaults, scheduler);
    QStringList told;
    store.setOnSaveFailed([&](const QString& reason) { told << reason; });
    store.setSettings(withGap(3));
    ASSERT_TRUE(store.write());
    // Taken after a save that worked, so the comparisons below would notice a failed write that
    // truncated or half replaced the file.
    const QByteArray before = fileBytes(path);

    ASSERT_TRUE(disk.fill());
    store.setSettings(withGap(4));
    scheduler.advance(SettingsStore::saveDelaySeconds);
    EXPECT_EQ(told, QStringList{QStringLiteral("the disk is full")});
    EXPECT_EQ(fileBytes(path), before) << "the old file stays whole";
    store.setSettings(withGap(5));
    // Long enough for the save of the new change and for retries after it, so the single report
    // covers repeated attempts.
    scheduler.advance(SettingsStore::saveDelaySeconds + 2 * SettingsStore::saveRetrySeconds);
    EXPECT_EQ(told.size(), 1) << "told once for the run of failures";
    EXPECT_EQ(fileBytes(path), before);

    disk.release();
    // Freeing space does not wake the store; the retry timer does, so one interval has to pass.
    scheduler.advance(SettingsStore::saveRetrySeconds);
    EXPECT_FALSE(store.isSaveFailing()) << "retried without another change";
    // A fresh IniDefaultsStore reads the file itself rather than values held in memory. It finds
    // gap 5, the latest record, and not gap 4, whose save was the first to fail.
    EXPECT_EQ(IniDefaultsStore(path).value(kKey).toByteArray(), bytesOf(withGap(5)));

    // The successful retry ended the first run of failures, so filling the disk again starts a new
    // one.
    ASSERT_TRUE(disk.fill());
    store.setSettings(withGap(6));
    scheduler.advance(SettingsStore::saveDelaySeconds);
    EXPECT_EQ(told.size(), 2) << "a later failure is told again";
}

TEST(SettingsStoreTest, ADamagedValueTakesItsDefaultAloneAndTheStoredBytesAreKept) {
    // JSON has no NaN, yet the rest of the text must still be read: includeCursor and windowGap
    // survive, while the opacity and the preset that has just a name fall back to defaults.
    const QByteArray stored(
        R"({"capture":{"presets":[{"name":"A"}],"includeCursor":true},"float":{"defaultOpacity":NaN},"windowGap":7})");
    // The braces matter: with parentheses, Harness h(QVariant(stored)) would declare a function
    // named h instead of building an object.
    Harness h{QVariant(stored)};
    AppSettings expected = withGap(7);
    expected.capture.includeCursor = true;
    EXPECT_EQ(h.store->settings(), expected);
    EXPECT_EQ(h.defaults.value(kUnreadableKey).toByteArray(), stored);
    EXPECT_EQ(h.stored(), bytesOf(expected)) << "what reading repaired is written back at once";
}

TEST(SettingsStoreTest, LargeUnreadableBytesAreKeptApartOnceAndNeverRewritten) {
    // One byte over the inline limit even before the prefix is added. The run of x after the colon
    // is no JSON value, so the text cannot be parsed.
    QByteArray huge(SettingsStore::unreadableInlineBytes + 1, 'x');
    huge.prepend("{\"windowGap\":");
    {
        Harness h{QVariant(huge)};
        h.store->setSettings(withGap(5));
        h.scheduler.advance(SettingsStore::saveDelaySeconds);
        h.store->setSettings(withGap(6));
        h.store->write();
        ASSERT_EQ(h.defaults.keptAside().count(kUnreadableKey), 1u);
        // Two saves have run by now and the list still has one entry, so the second save did not
        // set the bytes aside again.
        EXPECT_EQ(h.defaults.keptAside().at(kUnreadableKey), std::vector<QByteArray>{huge});
        EXPECT_FALSE(h.defaults.contains(kUnreadableKey)) << "not among the values every save writes";
        EXPECT_EQ(h.stored(), bytesOf(withGap(6)));
    }
    {
        // Kept among the values by an earlier version: moved apart at load.
        FakeDefaultsStore defaults;
        defaults.setValue(kUnreadableKey, huge);
        // The main record is readable, so it is the old copy under the other key, and its size,
        // that makes loading move something.
        defaults.setValue(kKey, bytesOf(withGap(4)));
        FakeScheduler scheduler;
        SettingsStore store(defaults, scheduler);
        EXPECT_EQ(store.settings(), withGap(4));
        EXPECT_FALSE(defaults.contains(kUnreadableKey));
        EXPECT_EQ(defaults.keptAside().at(kUnreadableKey), std::vector<QByteArray>{huge});
        defaults.setValue(kUnreadableKey, QByteArray("small"));
        SettingsStore again(defaults, scheduler);
        EXPECT_EQ(defaults.value(kUnreadableKey).toByteArray(), QByteArray("small")) << "small ones stay";
    }
}

TEST(SettingsStoreTest, WriteAtShutdownKeepsUnreadableBytes) {
    const QByteArray damaged(R"({"launchAtLogin":"yes","capture":{"presets":[]}})");
    Harness h{QVariant(damaged)};
    // Follows the load directly, with no change in between. The copy must be the original damaged
    // bytes, not the repaired record that ends up under the main key.
    h.store->write();
    EXPECT_EQ(h.defaults.value(kUnreadableKey).toByteArray(), damaged);
    EXPECT_EQ(h.stored(), bytesOf(AppSettings::defaults()));
}

TEST(SettingsStoreTest, AFailedSaveIsToldOnceKeptInMemoryAndWrittenWhenWritingWorksAgain) {
    Harness h;
    QStringList told;
    h.store->setOnSaveFailed([&](const QString& reason) { told << reason; });
    h.defaults.failWrites(QStringLiteral("the disk is full"));

    h.store->setSettings(withGap(7));
    h.scheduler.advance(SettingsStore::saveDelaySeconds);
    EXPECT_EQ(told, QStringList{QStringLiteral("the disk is full")});
    EXPECT_TRUE(h.store->isSaveFailing());
    EXPECT_EQ(h.store->settings(), withGap(7)) << "the change stays in effect";
    // Nothing was stored beforehand, so an empty value shows that the failed save left no partial
    // record.
    EXPECT_TRUE(h.stored().isEmpty());

    // More changes and retries while it keeps failing: not told again.
    h.store->setSettings(withGap(8));
    h.scheduler.advance(SettingsStore::saveDelaySeconds);
    h.scheduler.advance(3 * SettingsStore::saveRetrySeconds);
    // An explicit write() reports failure through its return value, and still does not call the
    // save-failed callback again within the same run.
    EXPECT_FALSE(h.store->write());
    EXPECT_EQ(told.size(), 1);

    // Writing works again: the next retry writes the latest record, without
    // another change.
    h.defaults.failWrites({});
    h.scheduler.advance(SettingsStore::saveRetrySeconds);
    EXPECT_EQ(h.stored(), bytesOf(withGap(8)));
    EXPECT_FALSE(h.store->isSaveFailing());
    // Counted after the successful retry, so growth from here on would mean a retry timer that was
    // left running.
    const int writes = h.writesSinceLoad();
    h.scheduler.advance(5 * SettingsStore::saveRetrySeconds);
    EXPECT_EQ(h.writesSinceLoad(), writes) << "no retries once saved";

    // A new run of failures is told again.
    h.defaults.failWrites(QStringLiteral("/cfg is read-only"));
    h.store->setSettings(withGap(9));
    h.scheduler.advance(SettingsStore::saveDelaySeconds);
    // The reason reaches the callback word for word as the defaults store gave it.
    EXPECT_EQ(told, (QStringList{QStringLiteral("the disk is full"), QStringLiteral("/cfg is read-only")}));
}

TEST(SettingsStoreTest, TheSettingsFileWrittenAfterItsFolderWasBlockedHoldsTheLatestRecord) {
    // A file where the folder belongs fails every write, also for root.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("config"));
    const QString path = folder + QStringLiteral("/defaults.ini");
    {
        // The inner scope closes the blocking file, so it can be removed later without an open
        // handle.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    FakeScheduler scheduler;
    IniDefaultsStore defaults(path);
    SettingsStore store(defaults, scheduler);
    QStringList told;
    store.setOnSaveFailed([&](const QString& reason) { told << reason; });
    // Set while the path is blocked, so it has to wait in memory. Finding it in the file at the
    // end shows that the retry writes the other keys along with the settings record.
    defaults.setValue(QStringLiteral("other"), 5);  // another key of the same file

    store.setSettings(withGap(6));
    scheduler.advance(SettingsStore::saveDelaySeconds);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], folder + QStringLiteral(" is a file, not a folder"));
    EXPECT_EQ(defaults.lastError(), told[0]);

    // Removes just the blocking file; the folder itself does not exist yet, so the retry has to
    // create it before it can write.
    ASSERT_TRUE(QFile::remove(folder));
    scheduler.advance(SettingsStore::saveRetrySeconds);
    EXPECT_FALSE(store.isSaveFailing());
    EXPECT_TRUE(defaults.lastError().isEmpty());
    EXPECT_EQ(told.size(), 1);
    IniDefaultsStore reread(path);
    EXPECT_EQ(reread.value(kKey).toByteArray(), bytesOf(withGap(6)));
    EXPECT_EQ(reread.value(QStringLiteral("other")).toInt(), 5) << "the other keys are written too";
}

TEST(SettingsStoreTest, ASectionThatFellBackIsKeptBeforeTheLoadRewritesIt) {
    // Of the four members windowGap alone is readable; the damage under placement sits one level
    // down.
    const QByteArray stored(R"({"windowGap":3,"placement":{"zones":"damaged"},"notes":"x","clipboard":7})");
    QStringList messages;
    capturedMessages = &messages;
    // Installed just around the constructor, where loading logs. The previous handler and the null
    // pointer are back before the first ASSERT, which may leave the test early and end the life of
    // messages.
    const auto previous = qInstallMessageHandler(captureMessage);
    Harness h{QVariant(stored)};
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    // Said once, naming the sections and never their contents.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("Some settings could not be read and took their defaults:")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("clipboard"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("notes"))) << messages[0].toStdString();
    EXPECT_EQ(h.store->settings(), withGap(3));
    EXPECT_EQ(h.defaults.value(kUnreadableKey).toByteArray(), stored);
    EXPECT_EQ(h.stored(), bytesOf(withGap(3)));
}

TEST(SettingsStoreTest, ACallbackThatAssignsAgainRunsTheStepsNested) {
    Harness h;
    // The composition root puts the login flag back when the system refuses.
    h.store->setOnChange([&](const AppSettings& old, const AppSettings& now) {
        h.calls.push_back("change");
        // This condition ends the nesting: in the inner call the flag is already false, so nothing
        // is assigned a third time.
        if (now.launchAtLogin && !old.launchAtLogin) {
            AppSettings back = now;
            back.launchAtLogin = false;
            // Relies on the store holding the new record before it calls out. The record put back
            // equals the defaults, so with the old record still in place this assignment would
            // count as no change and the second "change" would be missing.
            h.store->setSettings(back);
        }
    });
    AppSettings next = AppSettings::defaults();
    next.launchAtLogin = true;
    h.store->setSettings(next);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"change", "change"}));
    EXPECT_FALSE(h.store->settings().launchAtLogin);
    h.scheduler.advance(0.35);
    // Both assignments share one delayed save. It still happens although the final record equals
    // the one the store started with.
    EXPECT_EQ(h.writesSinceLoad(), 1);
    EXPECT_EQ(h.stored(), bytesOf(AppSettings::defaults()));
}

TEST(SettingsStoreTest, ARecordThatCannotBeEncodedIsLoggedAndTheStoredValueStays) {
    Harness h;
    h.store->setSettings(withGap(2));
    h.store->write();
    const QByteArray before = h.stored();

    QStringList messages;
    capturedMessages = &messages;
    const auto previous = qInstallMessageHandler(captureMessage);
    // NaN has no JSON form. The assignment is accepted and counts as a change; the failure comes
    // in the delayed save, so the handler has to stay installed until time has advanced.
    h.store->setSettings(withGap(std::numeric_limits<double>::quiet_NaN()));
    h.scheduler.advance(0.35);
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;

    EXPECT_EQ(h.stored(), before);
    // Still the one write from before: the failed encoding stops the save before the defaults
    // store is touched.
    EXPECT_EQ(h.writesSinceLoad(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Failed to encode settings: "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("windowGap")));
}

TEST(SettingsStoreTest, FailedShortcutsAreAnnouncedAndNeverSaved) {
    Harness h;
    int about = 0;
    QObject::connect(h.store.get(), &SettingsStore::aboutToChange, [&] { ++about; });
    // The failed actions live beside the record, not in it, so setting them announces a change to
    // observers but runs neither callback and schedules no save.
    h.store->setFailedHotkeyActions({QStringLiteral("snip")});
    EXPECT_EQ(about, 1);
    EXPECT_EQ(h.store->failedHotkeyActions(), std::set<QString>{QStringLiteral("snip")});
    EXPECT_TRUE(h.calls.empty());
    EXPECT_FALSE(h.store->isSavePending());
    // Forces a save, so that the stored bytes can be shown to hold no trace of the failed action.
    h.store->write();
    EXPECT_EQ(h.stored(), bytesOf(AppSettings::defaults()));
}

// Counts the writes that reach a real store.
class CountingDefaults final : public IDefaultsStore {
public:
    explicit CountingDefaults(IDefaultsStore& inner) : inner_(inner) {}
    QVariant value(const QString& key) const override { return inner_.value(key); }
    bool contains(const QString& key) const override { return inner_.contains(key); }
    bool setValue(const QString& key, const QVariant& value) override {
        // Counted before forwarding, so an attempt that the inner store turns down counts as well.
        ++writes;
        return inner_.setValue(key, value);
    }
    bool remove(const QString& key) override {
        ++writes;
        return inner_.remove(key);
    }
    int writes = 0;

private:
    // Not owned; the wrapped store must outlive this object.
    IDefaultsStore& inner_;
};

// The record's bytes survive the INI file unchanged, so a later start finds
// them byte-identical and rewrites nothing.
TEST(SettingsStoreTest, RoundTripThroughTheUserDefaultsFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    AppSettings changed = AppSettings::defaults();
    // The preset name has quotes, an equals sign, a semicolon and brackets, characters with a
    // meaning in INI syntax, so it exercises the escaping in both directions.
    changed.capture.presets = {{QUuid::createUuid(), QStringLiteral("Ecke \"oben\" = links; [1]"),
                                CaptureRegion{1, Rect(0, 0, 10, 10)}}};
    changed.setCombo(std::nullopt, HotkeyAction::snip);
    FakeScheduler scheduler;
    {
        IniDefaultsStore defaults(path);
        SettingsStore store(defaults, scheduler);
        store.setSettings(changed);
        store.write();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    {
        // Hides the QFile of the same name until the block ends. That one is already closed and is
        // opened again below.
        IniDefaultsStore file(path);
        CountingDefaults defaults(file);
        SettingsStore store(defaults, scheduler);
        EXPECT_EQ(store.settings(), changed);
        EXPECT_EQ(defaults.writes, 0);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The count above covers what SettingsStore asked for; comparing the bytes also covers
    // anything IniDefaultsStore might write by itself.
    EXPECT_EQ(file.readAll(), before);
}

// A settings file edited by hand or by another program, as the next start
// finds it: a header the store cannot read costs only the keys under it,
// and a file far too large to be ours gives the defaults without being read;
// either way the file is kept whole beside the new one at the first save.
TEST(SettingsStoreTest, AHandEditedOrHugeSettingsFileKeepsWhatCanBeReadAndLosesNothing) {
    AppSettings changed = AppSettings::defaults();
    changed.hasCompletedOnboarding = true;
    changed.setCombo(std::nullopt, HotkeyAction::snip);
    // A resizeTo of 0 leaves the file at its size after the append; another value stretches it.
    // settingsKept tells whether the saved record must survive the next start or give way to the
    // defaults.
    struct Case {
        const char* name;
        QByteArray appended;
        qint64 resizeTo;
        bool settingsKept;
    };
    const Case cases[] = {
        {"a header read under another name", "[]General]\nTarnwick.radialMenu.enabled=false\n", 0, true},
        {"a line that is no setting", "[General]\nnot a setting\n", 0, true},
        {"a gigabyte", {}, 1024LL * 1024 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/defaults.ini");
        FakeScheduler scheduler;
        {
            IniDefaultsStore defaults(path);
            SettingsStore store(defaults, scheduler);
            store.setSettings(changed);
            ASSERT_TRUE(store.write());
        }
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(c.appended);
            if (c.resizeTo) {
                ASSERT_TRUE(file.resize(c.resizeTo));
            }
        }
        // The contents of the gigabyte file are not loaded into the test; its size is compared
        // later instead.
        const QByteArray found = c.resizeTo ? QByteArray() : fileBytes(path);
        IniDefaultsStore defaults(path);
        SettingsStore store(defaults, scheduler);
        // Compares two booleans so that one line serves both outcomes: in the gigabyte row the
        // loaded settings must differ from the saved ones.
        EXPECT_EQ(store.settings() == changed, c.settingsKept);
        EXPECT_EQ(store.settings().hasCompletedOnboarding, c.settingsKept)
            << "the welcome window would show again";

        AppSettings next = store.settings();
        next.screenDraw.penWidth = 11;
        store.setSettings(next);
        ASSERT_TRUE(store.write());
        // Asked for after write(), because the old file is put aside at the first save and not
        // when it is opened.
        const QString kept = defaults.keptUnreadablePath();
        ASSERT_FALSE(kept.isEmpty());
        if (c.resizeTo)
            EXPECT_EQ(QFile(kept).size(), c.resizeTo);
        else
            EXPECT_EQ(fileBytes(kept), found);
        // The new file must be readable by itself, so loading it again has to give the pen width
        // set above together with whatever was kept.
        IniDefaultsStore reread(path);
        SettingsStore again(reread, scheduler);
        EXPECT_EQ(again.settings(), next);
    }
}

}  // namespace
}  // namespace tolva
