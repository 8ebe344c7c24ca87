/*
 * Checks how the settings record is read from JSON, written to it, and repaired when parts are
 * damaged. Reading starts from the defaults and puts the stored values over them: strict sections
 * with a wrong type refuse the whole document, lenient ones fall back alone, and decodeSalvaging
 * drops just the damaged values. Writing must give equal bytes for equal records and refuses
 * numbers that JSON cannot hold. The expected records are built by changing a copy of the defaults
 * or of one fully customised record. Finally, a generated set of malformed documents checks that
 * whatever is read can be written and read again.
 */
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/app_settings.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

// The directory is compiled in, so the test finds the file from any working directory.
QString goldenPath() { return QStringLiteral(TOLVA_TESTS_SOURCE_DIR "/core/app_settings_default.golden.json"); }

std::optional<AppSettings> decodeText(const std::string& text, SettingsCodingError* error = nullptr) {
    // The length is passed on explicitly, so a text with a zero byte in the middle arrives whole.
    return AppSettings::decode(QByteArrayView(text.data(), qsizetype(text.size())), error);
}

// The numbers are those of the JSON form. Modifiers are a bit set: the labels of the old bindings
// below show 3 for ⌃⌥ and 7 for the same with ⇧.
KeyCombo combo(std::uint32_t code, std::uint32_t modifiers) { return KeyCombo(code, ModifierSet(modifiers)); }

// A record in which every field differs from the defaults.
AppSettings nonDefaultRecord() {
    AppSettings s = AppSettings::defaults();
    s.setCombo(combo(45, 11), HotkeyAction::notes);
    // Setting no combo moves the action out of the table of bindings and into the cleared set, so
    // the record covers both ways of storing an action.
    s.setCombo(std::nullopt, HotkeyAction::calendar);
    s.windowGap = 12;
    s.launchAtLogin = true;
    s.capture.playShutterSound = false;
    s.capture.copyToClipboardWhenSaving = true;
    s.capture.includeCursor = true;
    s.capture.ocrPreviewAutoDismissSeconds = 30;
    s.capture.livePinRefreshSeconds = 2;
    // A fixed id instead of a new one keeps the written text the same in every run, which the
    // generated documents further down build on.
    s.capture.presets = {{QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")),
                          QStringLiteral("Top strip"), CaptureRegion{3, Rect(0, 850, 1600, 50)}}};
    s.capture.lastRegion = CaptureRegion{3, Rect(100, 200, 640, 480)};
    s.floating = FloatPreferences{0.6, true, false, false, false};
    s.media = MediaPreferences{QStringLiteral("https://example.org/v"), 0.5};
    s.clipboard.stripFormattingOnCopy = false;
    s.placement.setZone(
        PlacementZone(PlacementSlot::center, QStringLiteral("Middle"), false, PlacementRect{0.25, 0.25, 0.5, 0.5}));
    s.annotation = AnnotationPreferences{5, 2};
    s.screenDraw.colorIndex = 3;
    s.screenDraw.penWidth = 8;
    s.notes.backgroundOpacity = 0.5;
    s.calendar.backgroundOpacity = 0.6;
    s.translate.targetLanguage = QStringLiteral("fr");
    s.translate.hasAcceptedNetworkTranslation = true;
    s.screenshots.persistentThumbnailsEnabled = false;
    s.hasCompletedOnboarding = true;
    return s;
}

// ---------------------------------------------------------------- reading

struct DecodeCase {
    const char* name;
    const char* json;
    // Empty: the whole document fails. Otherwise applied to the defaults to
    // give the expected record.
    std::function<void(AppSettings&)> expected;
};

// An empty function converts to false, which the test loop takes as the sign that reading must
// fail. It is not the same as unchanged, which expects a successful read equal to the defaults.
const auto kFails = std::function<void(AppSettings&)>();
void unchanged(AppSettings&) {}

TEST(AppSettingsJsonTest, DecodingRules) {
    // Capture, float, media, annotation and both shortcut keys are strict: a wrong type inside
    // refuses the document. Clipboard, placement, screenDraw, notes, calendar, translate and
    // screenshots are lenient and fall back to their defaults. Null counts as absent for a
    // section, but not for a single binding, where it is an error. Key names are compared with
    // their case, and unknown ones are ignored, even when their value would be wrong for a known
    // key.
    const DecodeCase cases[] = {
        {"empty object", R"({})", unchanged},
        {"onboarding only", R"({"hasCompletedOnboarding":true})",
         [](AppSettings& s) { s.hasCompletedOnboarding = true; }},
        {"nulls are absent", R"({"launchAtLogin":null,"capture":null,"hotkeys":null,"clearedHotkeys":null})",
         unchanged},
        {"fractional whole number", R"({"capture":{"ocrPreviewAutoDismissSeconds":5.5}})", kFails},
        {"preset without id", R"({"capture":{"presets":[{"name":"A"}]}})", kFails},
        {"last region without selection", R"({"capture":{"lastRegion":{"displayID":1}}})", kFails},
        {"lenient clipboard and screenshots", R"({"clipboard":{"stripFormattingOnCopy":1},"screenshots":7})",
         unchanged},
        {"null binding", R"({"hotkeys":{"snip":null}})", kFails},
        {"binding without modifiers", R"({"hotkeys":{"snip":{"keyCode":1}}})", kFails},
        {"binding with negative key code", R"({"hotkeys":{"snip":{"keyCode":-1,"modifiers":3}}})", kFails},
        {"empty table", R"({"hotkeys":{}})", unchanged},
        {"hotkeys not an object", R"({"hotkeys":[]})", kFails},
        {"cleared not an array", R"({"clearedHotkeys":"snip"})", kFails},
        {"cleared member not a string", R"({"clearedHotkeys":["snip",1]})", kFails},
        {"cleared twice", R"({"clearedHotkeys":["snip","snip"]})",
         [](AppSettings& s) { s.setCombo(std::nullopt, HotkeyAction::snip); }},
        {"cleared wins over a binding", R"({"hotkeys":{"snip":{"keyCode":2,"modifiers":8}},"clearedHotkeys":["snip"]})",
         [](AppSettings& s) { s.setCombo(std::nullopt, HotkeyAction::snip); }},
        {"stored binding replaces the default", R"({"hotkeys":{"snip":{"keyCode":2,"modifiers":8,"note":"x"}}})",
         [](AppSettings& s) { s.setCombo(combo(2, 8), HotkeyAction::snip); }},
        {"unknown action and unknown cleared member dropped",
         R"({"hotkeys":{"leftHalf":{"keyCode":123,"modifiers":3}},"clearedHotkeys":["leftHalf"]})", unchanged},
        {"capitalised key is unknown", R"({"Hotkeys":{"snip":null},"LaunchAtLogin":true})", unchanged},
        {"unknown keys everywhere", R"({"x":1,"capture":{"y":[]},"float":{"z":{}},"annotation":{"w":null}})",
         unchanged},
        {"window gap", R"({"windowGap":12.5})", [](AppSettings& s) { s.windowGap = 12.5; }},
        {"window gap integer", R"({"windowGap":40})", [](AppSettings& s) { s.windowGap = 40; }},
        {"window gap string", R"({"windowGap":"0"})", kFails},
        {"launch at login number", R"({"launchAtLogin":1})", kFails},
        {"capture wrong type", R"({"capture":[]})", kFails},
        {"float wrong type", R"({"float":{"defaultOpacity":"1"}})", kFails},
        {"media wrong type", R"({"media":{"lastURL":5}})", kFails},
        {"annotation read", R"({"annotation":{"penColorIndex":3}})",
         [](AppSettings& s) { s.annotation.penColorIndex = 3; }},
        {"annotation wrong type", R"({"annotation":{"penWidthIndex":true}})", kFails},
        {"onboarding wrong type", R"({"hasCompletedOnboarding":"yes"})", kFails},
        {"lenient sections fall back, the rest is read",
         R"({"placement":"x","screenDraw":5,"notes":"x","calendar":[],"translate":3,"screenshots":{"persistentThumbnailsEnabled":0},"launchAtLogin":true})",
         [](AppSettings& s) { s.launchAtLogin = true; }},
        {"lenient section with a wrong inner type", R"({"screenDraw":{"penWidth":"4"},"notes":{"backgroundOpacity":"x"}})",
         unchanged},
        {"not an object: array", R"([])", kFails},
        {"not an object: string", R"("settings")", kFails},
        {"not an object: null", R"(null)", kFails},
        {"not JSON", R"({"hotkeys":)", kFails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsCodingError error;
        const auto read = decodeText(c.json, &error);
        if (!c.expected) {
            EXPECT_FALSE(read) << c.json;
            // Without an expected record there is nothing to compare, and an empty function must
            // not be called.
            continue;
        }
        ASSERT_TRUE(read) << c.json << ": " << error.message().toStdString();
        // Starting from the defaults also checks that keys missing from the document were left at
        // their default values.
        AppSettings expected = AppSettings::defaults();
        c.expected(expected);
        EXPECT_EQ(*read, expected) << c.json;
    }
}

TEST(AppSettingsJsonTest, SalvagingPutsBackOnlyWhatIsDamaged) {
    struct Case {
        const char* name;
        const char* json;
        std::function<void(AppSettings&)> expected;  // empty: nothing reads
        // Dotted paths of the values that were put back to their defaults. They are compared as a
        // list, so their order counts as well.
        std::vector<std::string> absorbed;
    };
    // Only the smallest damaged part goes: one number in a section, one binding in the table, but
    // the whole section if it is no object. NaN and Infinity are no JSON, yet they are accepted
    // here as damaged values, except inside quoted texts, where they are ordinary words. Key codes
    // up to 127 stay and 128 goes, while unknown modifier bits are kept. A document that is no
    // object, or is cut off, still cannot be read.
    const Case cases[] = {
        {"a bare NaN in a strict section",
         R"({"windowGap":7,"float":{"defaultOpacity":NaN,"openAtActualSize":false},"launchAtLogin":true})",
         [](AppSettings& s) {
             s.windowGap = 7;
             s.floating.openAtActualSize = false;
             s.launchAtLogin = true;
         },
         {"float.defaultOpacity"}},
        {"infinities at the top and in a lenient section",
         R"({"windowGap":-Infinity,"screenDraw":{"penWidth":Infinity,"colorIndex":3},"hasCompletedOnboarding":true})",
         [](AppSettings& s) {
             // The lenient section keeps its other value: salvaging works on single values here
             // too, not on the section.
             s.screenDraw.colorIndex = 3;
             s.hasCompletedOnboarding = true;
         },
         {"windowGap", "screenDraw.penWidth"}},
        {"a number no double holds", R"({"windowGap":1e400,"launchAtLogin":true})",
         [](AppSettings& s) { s.launchAtLogin = true; }, {"windowGap"}},
        {"one bad binding keeps the others",
         R"({"hotkeys":{"snip":{"keyCode":-1,"modifiers":3},"notes":{"keyCode":45,"modifiers":11}}})",
         [](AppSettings& s) { s.setCombo(combo(45, 11), HotkeyAction::notes); }, {"hotkeys.snip"}},
        {"a key no keyboard has, with every modifier, keeps the rest",
         R"({"hotkeys":{"snip":{"keyCode":4294967295,"modifiers":4294967295},"notes":{"keyCode":45,"modifiers":11}},)"
         R"("windowGap":3})",
         [](AppSettings& s) {
             s.setCombo(combo(45, 11), HotkeyAction::notes);
             s.windowGap = 3;
         },
         {"hotkeys.snip"}},
        {"one past the highest key code", R"({"hotkeys":{"snip":{"keyCode":128,"modifiers":3}}})", [](AppSettings&) {},
         {"hotkeys.snip"}},
        {"the highest key code, a key this layout may lack and unknown modifier bits stay",
         R"({"hotkeys":{"snip":{"keyCode":127,"modifiers":3},"notes":{"keyCode":52,"modifiers":3},)"
         R"("calendar":{"keyCode":8,"modifiers":4294967295}}})",
         [](AppSettings& s) {
             // 127 is the last key code accepted, so this binding must survive and nothing may be
             // reported.
             s.setCombo(combo(127, 3), HotkeyAction::snip);
             s.setCombo(combo(52, 3), HotkeyAction::notes);
             s.setCombo(combo(8, 4294967295u), HotkeyAction::calendar);
         },
         {}},
        {"words inside texts are texts", R"({"media":{"lastURL":"NaN \" Infinity"},"windowGap":NaN})",
         [](AppSettings& s) { s.media.lastURL = QStringLiteral("NaN \" Infinity"); }, {"windowGap"}},
        {"a section that is no object goes whole", R"({"capture":[1],"windowGap":3})",
         [](AppSettings& s) { s.windowGap = 3; }, {"capture"}},
        {"a sound record reads as it is", R"({"windowGap":3})", [](AppSettings& s) { s.windowGap = 3; }, {}},
        {"not an object", R"([NaN])", {}, {}},
        {"not JSON", R"({"windowGap":)", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> absorbed;
        // The error is not wanted here, so null is passed for it.
        const auto read = AppSettings::decodeSalvaging(QByteArrayView(c.json, qsizetype(std::strlen(c.json))),
                                                       nullptr, &absorbed);
        if (!c.expected) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        AppSettings expected = AppSettings::defaults();
        c.expected(expected);
        EXPECT_EQ(*read, expected);
        // Without this check, a value silently replaced by its default would look like one that
        // was never stored.
        EXPECT_EQ(absorbed, c.absorbed);
    }
}

// A stored binding moves only if it equals the old default of that same action, in key and in
// modifiers. So calendar with modifiers 15 instead of 7 stays, and repeatSnip may keep 15/3
// although that was livePin's old binding. A cleared action stays cleared.
TEST(AppSettingsJsonTest, OldDefaultBindingsMoveToTheCurrentOnes) {
    const struct {
        const char* name;
        const char* hotkeys;
        const char* cleared;
        HotkeyAction action;
        std::optional<KeyCombo> expected;
    } cases[] = {
        {"livePin ⌃⌥R", R"({"livePin":{"keyCode":15,"modifiers":3}})", "[]", HotkeyAction::livePin, combo(1, 7)},
        {"repeatSnip ⌃⌥⇧S", R"({"repeatSnip":{"keyCode":1,"modifiers":7}})", "[]", HotkeyAction::repeatSnip,
         combo(15, 3)},
        {"calendar ⌃⌥⇧C", R"({"calendar":{"keyCode":8,"modifiers":7}})", "[]", HotkeyAction::calendar, combo(8, 3)},
        {"closePin ⌃⌥X", R"({"closePin":{"keyCode":7,"modifiers":3}})", "[]", HotkeyAction::closePin, combo(13, 3)},
        {"placementMode ⌃⌥M", R"({"placementMode":{"keyCode":46,"modifiers":3}})", "[]",
         HotkeyAction::placementMode, combo(7, 3)},
        {"repeatSnip on livePin's old binding stays", R"({"repeatSnip":{"keyCode":15,"modifiers":3}})", "[]",
         HotkeyAction::repeatSnip, combo(15, 3)},
        {"calendar with one modifier more stays", R"({"calendar":{"keyCode":8,"modifiers":15}})", "[]",
         HotkeyAction::calendar, combo(8, 15)},
        {"cleared livePin stays cleared", R"({"livePin":{"keyCode":15,"modifiers":3}})", R"(["livePin"])",
         HotkeyAction::livePin, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = std::string(R"({"hotkeys":)") + c.hotkeys + R"(,"clearedHotkeys":)" + c.cleared + "}";
        const auto read = decodeText(doc);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->combo(c.action), c.expected);
    }
    // Both old defaults stored: the two bindings swap.
    const auto swapped = decodeText(
        R"({"hotkeys":{"livePin":{"keyCode":15,"modifiers":3},"repeatSnip":{"keyCode":1,"modifiers":7}}})");
    ASSERT_TRUE(swapped);
    // Each action has to be judged by its own stored binding. Moves that looked at the combination
    // alone, one after the other, would take livePin from 15/3 to 1/7 and then back to 15/3.
    EXPECT_EQ(swapped->combo(HotkeyAction::livePin), combo(1, 7));
    EXPECT_EQ(swapped->combo(HotkeyAction::repeatSnip), combo(15, 3));
}

TEST(AppSettingsJsonTest, WorkedExample) {
    const auto read = decodeText(
        R"({"hotkeys":{"livePin":{"keyCode":15,"modifiers":3},"notes":{"keyCode":45,"modifiers":11},)"
        R"("leftHalf":{"keyCode":123,"modifiers":3}},"clearedHotkeys":["calendar","leftHalf"],)"
        R"("capture":{"playShutterSound":false,"presets":[]},"clipboard":{"stripFormattingOnCopy":1}})");
    ASSERT_TRUE(read);
    // livePin is not changed here: its stored binding is the old default, and moving it gives the
    // current default again.
    AppSettings expected = AppSettings::defaults();
    expected.setCombo(combo(45, 11), HotkeyAction::notes);
    expected.setCombo(std::nullopt, HotkeyAction::calendar);
    expected.capture.playShutterSound = false;
    EXPECT_EQ(*read, expected);
    // The unknown name is dropped from the cleared set as well as from the table, so it will not
    // be written back.
    EXPECT_EQ(read->clearedHotkeys, std::set<QString>{QStringLiteral("calendar")});
    EXPECT_EQ(read->hotkeys.count(QStringLiteral("leftHalf")), 0u);

    const auto written = read->toJson();
    ASSERT_TRUE(written);
    // There are 18 actions, and the cleared calendar is listed elsewhere, which leaves 17.
    EXPECT_EQ((*written)["hotkeys"].size(), 17u);
    EXPECT_FALSE((*written)["hotkeys"].contains("calendar"));
    EXPECT_EQ((*written)["clearedHotkeys"], Json::array({"calendar"}));
    // All top-level keys are written, also for sections that still hold their defaults.
    EXPECT_EQ(written->size(), 16u);
}

// Every key of the document and of this record's section objects may be
// missing; the field then has the default's value while the rest is read.
TEST(AppSettingsJsonTest, EveryMissingKeyTakesTheDefaultsValue) {
    const AppSettings full = nonDefaultRecord();
    const AppSettings& d = AppSettings::defaults();
    // A missing table of bindings gives the default table, but without calendar: that action is
    // still in the cleared set, and an action may not be in both.
    const struct {
        std::vector<const char*> path;
        std::function<void(AppSettings&)> takeDefault;
    } cases[] = {
        {{"hotkeys"}, [&](AppSettings& s) { s.hotkeys = d.hotkeys; s.hotkeys.erase(QStringLiteral("calendar")); }},
        {{"clearedHotkeys"}, [&](AppSettings& s) {
             // With the cleared set gone, calendar is in neither place, so it gets its default
             // binding back.
             s.clearedHotkeys.clear();
             s.setCombo(d.combo(HotkeyAction::calendar), HotkeyAction::calendar);
         }},
        {{"windowGap"}, [&](AppSettings& s) { s.windowGap = d.windowGap; }},
        {{"launchAtLogin"}, [&](AppSettings& s) { s.launchAtLogin = d.launchAtLogin; }},
        {{"capture"}, [&](AppSettings& s) { s.capture = d.capture; }},
        {{"float"}, [&](AppSettings& s) { s.floating = d.floating; }},
        {{"media"}, [&](AppSettings& s) { s.media = d.media; }},
        {{"clipboard"}, [&](AppSettings& s) { s.clipboard = d.clipboard; }},
        {{"placement"}, [&](AppSettings& s) { s.placement = d.placement; }},
        {{"annotation"}, [&](AppSettings& s) { s.annotation = d.annotation; }},
        {{"screenDraw"}, [&](AppSettings& s) { s.screenDraw = d.screenDraw; }},
        {{"notes"}, [&](AppSettings& s) { s.notes = d.notes; }},
        {{"calendar"}, [&](AppSettings& s) { s.calendar = d.calendar; }},
        {{"translate"}, [&](AppSettings& s) { s.translate = d.translate; }},
        {{"screenshots"}, [&](AppSettings& s) { s.screenshots = d.screenshots; }},
        {{"hasCompletedOnboarding"}, [&](AppSettings& s) { s.hasCompletedOnboarding = d.hasCompletedOnboarding; }},
        {{"capture", "playShutterSound"}, [&](AppSettings& s) { s.capture.playShutterSound = true; }},
        {{"capture", "copyToClipboardWhenSaving"}, [&](AppSettings& s) { s.capture.copyToClipboardWhenSaving = false; }},
        {{"capture", "includeCursor"}, [&](AppSettings& s) { s.capture.includeCursor = false; }},
        {{"capture", "ocrPreviewAutoDismissSeconds"}, [&](AppSettings& s) { s.capture.ocrPreviewAutoDismissSeconds = 0; }},
        {{"capture", "livePinRefreshSeconds"}, [&](AppSettings& s) { s.capture.livePinRefreshSeconds = 1.0; }},
        {{"capture", "presets"}, [&](AppSettings& s) { s.capture.presets.clear(); }},
        {{"capture", "lastRegion"}, [&](AppSettings& s) { s.capture.lastRegion.reset(); }},
        {{"float", "defaultOpacity"}, [&](AppSettings& s) { s.floating.defaultOpacity = 1.0; }},
        {{"float", "clickThroughByDefault"}, [&](AppSettings& s) { s.floating.clickThroughByDefault = false; }},
        {{"float", "confirmBeforeDiscardingAnnotations"},
         [&](AppSettings& s) { s.floating.confirmBeforeDiscardingAnnotations = true; }},
        {{"float", "openAtActualSize"}, [&](AppSettings& s) { s.floating.openAtActualSize = true; }},
        {{"float", "placeInTopRight"}, [&](AppSettings& s) { s.floating.placeInTopRight = true; }},
        {{"media", "lastURL"}, [&](AppSettings& s) { s.media.lastURL.reset(); }},
        {{"media", "opacity"}, [&](AppSettings& s) { s.media.opacity = 0.9; }},
        {{"clipboard", "stripFormattingOnCopy"}, [&](AppSettings& s) { s.clipboard.stripFormattingOnCopy = true; }},
        {{"annotation", "penColorIndex"}, [&](AppSettings& s) { s.annotation.penColorIndex = 0; }},
        {{"annotation", "penWidthIndex"}, [&](AppSettings& s) { s.annotation.penWidthIndex = 1; }},
        {{"screenshots", "persistentThumbnailsEnabled"},
         [&](AppSettings& s) { s.screenshots.persistentThumbnailsEnabled = true; }},
    };
    const auto fullJson = full.toJson();
    ASSERT_TRUE(fullJson);
    for (const auto& c : cases) {
        std::string name;
        for (const char* p : c.path) name += std::string("/") + p;
        SCOPED_TRACE(name);
        // A key set to null must be treated exactly like a key that is not there.
        for (const bool asNull : {false, true}) {
            Json doc = *fullJson;
            Json* parent = &doc;
            // Walks down to the object that holds the last key of the path. For a path of one key
            // the loop does not run and the parent is the document itself.
            for (std::size_t i = 0; i + 1 < c.path.size(); ++i) parent = &(*parent)[c.path[i]];
            if (asNull) (*parent)[c.path.back()] = nullptr;
            else parent->erase(c.path.back());
            const auto read = AppSettings::fromJson(doc);
            ASSERT_TRUE(read) << (asNull ? "null" : "absent");
            AppSettings expected = full;
            c.takeDefault(expected);
            EXPECT_EQ(*read, expected) << (asNull ? "null" : "absent");
            // If the full record already held the default in this field, removing the key would
            // change nothing and the check above would prove nothing.
            EXPECT_NE(*read, full) << "the case must change something";
        }
    }
}

// ---------------------------------------------------------------- writing

TEST(AppSettingsJsonTest, DefaultRecordMatchesTheGoldenFile) {
    QFile file(goldenPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
    // Trimming allows the file to end in a newline, which the written form does not have.
    const QByteArray golden = file.readAll().trimmed();
    const auto written = AppSettings::defaults().encode();
    ASSERT_TRUE(written);
    // The default translation target follows the user's languages; the golden
    // file holds the one of an English-speaking user.
    const std::string target = TranslateLanguages::defaultTargetLanguage().toStdString();
    std::string text = written->toStdString();
    // The key is part of the search text, so that no other value equal to the language code is
    // replaced.
    const std::string machineTarget = "\"targetLanguage\":\"" + target + "\"";
    const auto at = text.find(machineTarget);
    // This has to stop the test, since replace throws when it is given a position past the end.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, machineTarget.size(), "\"targetLanguage\":\"en\"");
    // The texts are compared byte for byte, so a changed key order or number format fails too, not
    // just a changed value.
    EXPECT_EQ(text, golden.toStdString());
    // Reading the written document gives the defaults again.
    EXPECT_EQ(AppSettings::decode(*written), AppSettings::defaults());
}

// Two records reach the same state by different routes, and the order in which they were filled
// must not show in the bytes.
TEST(AppSettingsJsonTest, EqualRecordsGiveEqualBytes) {
    // The same bindings and cleared set, filled in opposite orders.
    AppSettings a = AppSettings::defaults();
    AppSettings b = AppSettings::defaults();
    const HotkeyAction actions[] = {HotkeyAction::snip, HotkeyAction::notes, HotkeyAction::commandLauncher,
                                    HotkeyAction::calendar};
    a.hotkeys.clear();
    b.hotkeys.clear();
    for (const HotkeyAction action : actions) a.setCombo(std::nullopt, action);
    for (auto it = std::rbegin(actions); it != std::rend(actions); ++it) b.setCombo(std::nullopt, *it);
    // Binding all actions takes the four out of the cleared set again. The action converts to a
    // number that serves as key code, so each action gets a different one.
    for (const HotkeyAction action : HotkeyAction::allCases()) a.setCombo(combo(action, 3), action);
    for (auto it = HotkeyAction::allCases().rbegin(); it != HotkeyAction::allCases().rend(); ++it)
        b.setCombo(combo(*it, 3), *it);
    // Clearing the four once more gives both records the same content: 14 bindings and 4 cleared
    // actions.
    for (const HotkeyAction action : actions) {
        a.setCombo(std::nullopt, action);
        b.setCombo(std::nullopt, action);
    }
    // Equal bytes are required only of equal records, so this has to hold before the bytes are
    // compared.
    ASSERT_EQ(a, b);
    EXPECT_EQ(a.encode(), b.encode());
    // Shortcuts in action order, the cleared set sorted.
    const auto doc = a.toJson();
    ASSERT_TRUE(doc);
    std::vector<std::string> keys;
    // ordered_json iterates in the order of insertion, so these are the keys in the order in which
    // they were written.
    for (auto it = (*doc)["hotkeys"].begin(); it != (*doc)["hotkeys"].end(); ++it) keys.push_back(it.key());
    ASSERT_EQ(keys.size(), 14u);
    EXPECT_EQ(keys.front(), "livePin");
    EXPECT_EQ(keys.back(), "placementMode");
    EXPECT_EQ((*doc)["clearedHotkeys"], Json::parse(R"(["calendar","commandLauncher","notes","snip"])"));
}

TEST(AppSettingsJsonTest, WritingThenReadingGivesAnEqualRecord) {
    const AppSettings full = nonDefaultRecord();
    const auto bytes = full.encode();
    ASSERT_TRUE(bytes);
    const auto read = AppSettings::decode(*bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, full);
    // A second write gives the same bytes, so reading and saving settings without a change leaves
    // the stored form as it is.
    EXPECT_EQ(read->encode(), bytes);

    // The three documented exceptions.
    AppSettings odd = AppSettings::defaults();
    odd.setCombo(combo(15, 3), HotkeyAction::livePin);      // old default: moved
    odd.hotkeys.erase(QStringLiteral("notes"));              // in neither: default again
    odd.hotkeys[QStringLiteral("leftHalf")] = combo(123, 3);  // names no action: dropped
    odd.clearedHotkeys.insert(QStringLiteral("rightHalf"));
    // All four changes have to vanish on reading: the unknown names go, and both actions end with
    // their default bindings.
    const auto oddRead = AppSettings::decode(*odd.encode());
    ASSERT_TRUE(oddRead);
    EXPECT_EQ(*oddRead, AppSettings::defaults());
}

// JSON has no form for NaN or infinity, and the JSON library would write null. Reading takes null
// as absent, so the value would silently turn into the default; therefore the write is refused.
TEST(AppSettingsJsonTest, ANonFiniteNumberAnywhereRefusesTheWholeRecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        // The path of the number in the written document, not in the C++ record. A rectangle is
        // written as [[x, y], [width, height]], so the width is selection[1][0] and y is
        // selection[0][1].
        const char* where;
        std::function<void(AppSettings&)> spoil;
    } cases[] = {
        {"windowGap", [&](AppSettings& s) { s.windowGap = nan; }},
        {"capture.livePinRefreshSeconds", [&](AppSettings& s) { s.capture.livePinRefreshSeconds = inf; }},
        {"capture.presets[0].region.selection[1][0]", [&](AppSettings& s) { s.capture.presets[0].region.selection.size.width = -inf; }},
        {"capture.lastRegion.selection[0][1]", [&](AppSettings& s) { s.capture.lastRegion->selection.origin.y = nan; }},
        {"float.defaultOpacity", [&](AppSettings& s) { s.floating.defaultOpacity = nan; }},
        {"media.opacity", [&](AppSettings& s) { s.media.opacity = inf; }},
        {"screenDraw.penWidth", [&](AppSettings& s) { s.screenDraw.penWidth = nan; }},
        {"notes.backgroundOpacity", [&](AppSettings& s) { s.notes.backgroundOpacity = nan; }},
        {"calendar.backgroundOpacity", [&](AppSettings& s) { s.calendar.backgroundOpacity = inf; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The defaults would not do: the cases need a first preset and a last region to spoil.
        AppSettings s = nonDefaultRecord();
        c.spoil(s);
        SettingsCodingError error;
        EXPECT_FALSE(s.encode(&error));
        EXPECT_EQ(error.kind, SettingsCodingError::Kind::nonFiniteNumber);
        EXPECT_EQ(error.where, c.where);
    }
}

// ---------------------------------------------------------------- malformed input

// Checks what every successfully read record must satisfy: each action in
// exactly one of the table and the cleared set, nothing else in either, and
// the record writes and reads back to itself.
void expectSoundRecord(const AppSettings& s) {
    std::size_t accounted = 0;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        const bool bound = s.hotkeys.count(action.rawValue()) != 0;
        const bool cleared = s.clearedHotkeys.count(action.rawValue()) != 0;
        // Comparing the two flags for inequality means exactly one must be set: an action in both
        // places fails, and so does an action in neither.
        EXPECT_NE(bound, cleared) << action.rawValue().toStdString();
        accounted += 1;
    }
    // With each action found in one place, equal totals leave no room for names that belong to no
    // action.
    EXPECT_EQ(s.hotkeys.size() + s.clearedHotkeys.size(), accounted);
    const auto bytes = s.encode();
    // In a helper, ASSERT returns from the helper only; the calling test goes on with the next
    // document.
    ASSERT_TRUE(bytes) << "a read record can always be written";
    const auto again = AppSettings::decode(*bytes);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, s);
}

// A deterministic generator of malformed documents: mutations of a valid
// document (values replaced by other types, keys duplicated, bytes cut or
// flipped) plus hand-made hostile shapes.
std::vector<std::string> malformedCorpus() {
    std::vector<std::string> corpus;
    const std::string valid = nonDefaultRecord().encode()->toStdString();
    const Json validJson = Json::parse(valid);

    // Hostile shapes.
    corpus.push_back(std::string(200000, '['));
    corpus.push_back(std::string(100000, '[') + std::string(100000, ']'));
    corpus.push_back(R"({"capture":)" + std::string(5000, '{') + "}");
    std::string deepValid = "1";
    // Wraps the value in 120 objects under an unknown key, deep but properly closed, unlike the
    // unclosed brackets above.
    for (int i = 0; i < 120; ++i) deepValid = R"({"a":)" + deepValid + "}";
    corpus.push_back(R"({"unknown":)" + deepValid + "}");
    corpus.push_back(R"({"windowGap":1e400})");
    corpus.push_back(R"({"windowGap":-1e400})");
    corpus.push_back(R"({"windowGap":123456789012345678901234567890})");
    corpus.push_back(R"({"capture":{"ocrPreviewAutoDismissSeconds":99999999999999999999}})");
    corpus.push_back(R"({"capture":{"ocrPreviewAutoDismissSeconds":-9223372036854775809}})");
    // The largest signed 64-bit integer is about 9.22e18, so this whole number written as a
    // floating-point one does not fit.
    corpus.push_back(R"({"capture":{"ocrPreviewAutoDismissSeconds":9.3e18}})");
    // Each number is finite, but origin plus size is 2e308, which overflows to infinity when an
    // edge is computed.
    corpus.push_back(R"({"capture":{"lastRegion":{"displayID":1,"selection":[[1e308,1e308],[1e308,1e308]]}}})");
    // One more than an unsigned 32-bit value holds; cut to 32 bits it would become key code 0.
    corpus.push_back(R"({"hotkeys":{"snip":{"keyCode":4294967296,"modifiers":3}}})");
    corpus.push_back(R"({"hotkeys":{"snip":{"keyCode":1.5,"modifiers":3}}})");
    corpus.push_back("{\"media\":{\"lastURL\":\"\xff\xfe\"}}");
    corpus.push_back("{\"capture\":{\"presets\":[{\"id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\",\"name\":\"\xc3\x28\",\"region\":{\"displayID\":1,\"selection\":[[0,0],[1,1]]}}]}}");
    corpus.push_back("{\"x\":\"\xed\xa0\x80\"}");
    corpus.push_back(R"({"launchAtLogin":true,"launchAtLogin":"no"})");
    corpus.push_back(R"({"launchAtLogin":"no","launchAtLogin":true})");
    corpus.push_back(R"({"hotkeys":{"snip":{"keyCode":1,"modifiers":3},"snip":null}})");
    corpus.push_back(R"({"media":{"lastURL":"\ud800"}})");
    corpus.push_back(std::string("\xef\xbb\xbf") + "{}");
    // The explicit length of 5 keeps the zero byte and what follows it; without it the string
    // would end after the first two characters.
    corpus.push_back(std::string("{}\0{}", 5));
    corpus.push_back("");
    corpus.push_back("   ");
    std::string manyKeys = "{";
    // ordered_json searches its keys one after the other, so an object with this many keys is also
    // a test of the time that reading takes.
    for (int i = 0; i < 50000; ++i) manyKeys += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    manyKeys += "\"windowGap\":3}";
    corpus.push_back(manyKeys);

    // The seed is fixed, and the standard defines this generator's output exactly. Taking
    // remainders instead of using a distribution, whose results may differ between libraries,
    // keeps the draws the same everywhere.
    std::mt19937 random(20261216);
    const Json replacements[] = {nullptr, true, 0, -1, 1.5, "text", Json::array(), Json::object(),
                                 Json::array({1, 2}), Json::parse(R"([[0,0],[1]])"), 4294967296ull};
    // Every value of the document, replaced by each kind of wrong value.
    std::vector<Json::json_pointer> pointers;
    // Flattening gives a pointer to each leaf value; the sections and lists above the leaves are
    // reached by the loop below.
    const Json flat = validJson.flatten();
    for (auto it = flat.begin(); it != flat.end(); ++it) {
        Json::json_pointer p(it.key());
        // Climbs from the leaf to just below the root, so whole sections are replaced as well. A
        // section comes up once for each leaf under it and can get a different wrong value each
        // time.
        while (!p.empty()) {
            pointers.push_back(p);
            p = p.parent_pointer();
        }
    }
    for (const auto& p : pointers) {
        // One replacement is drawn for each pointer, which keeps the number of documents equal to
        // the number of pointers.
        const Json& r = replacements[random() % std::size(replacements)];
        Json doc = validJson;
        doc[p] = r;
        corpus.push_back(doc.dump());
    }
    // Cut at many places and flipped bytes.
    for (std::size_t cut = 0; cut < valid.size(); cut += 7) corpus.push_back(valid.substr(0, cut));
    for (int i = 0; i < 400; ++i) {
        std::string s = valid;
        // Overwrites one to four bytes at random places; the result may be broken JSON, a changed
        // value or even a document that still reads well.
        for (int flips = 1 + int(random() % 4); flips > 0; --flips) s[random() % s.size()] = char(random() % 256);
        corpus.push_back(s);
    }
    return corpus;
}

TEST(AppSettingsJsonTest, MalformedDocumentsNeverCrashAndReadsStaySound) {
    int readable = 0;
    for (const std::string& doc : malformedCorpus()) {
        SettingsCodingError error;
        const auto read = decodeText(doc, &error);
        if (!read) {
            // A refusal must also say why, whatever the kind of damage.
            EXPECT_FALSE(error.message().isEmpty());
            continue;
        }
        ++readable;
        expectSoundRecord(*read);
    }
    // If everything were refused, the checks on read records would not run and the test would pass
    // without testing them.
    EXPECT_GT(readable, 10) << "the corpus should also hold documents that read";
}

TEST(AppSettingsJsonTest, HostileDocumentsAreRefusedOrAbsorbedAsDocumented) {
    EXPECT_FALSE(decodeText(std::string(200000, '['))) << "nesting far deeper than any settings value";
    EXPECT_FALSE(decodeText(R"({"windowGap":1e400})")) << "a number no double holds";
    EXPECT_FALSE(decodeText("{\"media\":{\"lastURL\":\"\xff\xfe\"}}")) << "invalid UTF-8";
    // The wrong type in the first value does no harm, because the last one replaces it before
    // types are checked. With the order reversed, the text comes last and the document is refused.
    const auto lastWins = decodeText(R"({"launchAtLogin":"no","launchAtLogin":true})");
    ASSERT_TRUE(lastWins) << "of a duplicated key the last value counts";
    EXPECT_TRUE(lastWins->launchAtLogin);
    EXPECT_FALSE(decodeText(R"({"launchAtLogin":true,"launchAtLogin":"no"})"));
    // Brackets and escaped quotes inside texts are no nesting.
    AppSettings bracketed = AppSettings::defaults();
    // The name starts with a quote, which is written escaped. A nesting count that took it for the
    // end of the text would count the 300 brackets and refuse the document.
    bracketed.capture.presets = {{QUuid::createUuid(), QStringLiteral("\"") + QString(300, QLatin1Char('[')),
                                  CaptureRegion{1, Rect(0, 0, 10, 10)}}};
    EXPECT_EQ(AppSettings::decode(*bracketed.encode()), bracketed);
    const auto deepUnknown = decodeText(R"({"unknown":[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]],"windowGap":2})");
    ASSERT_TRUE(deepUnknown);
    // The nested value under an unknown key is skipped, and the key after it is still read.
    EXPECT_EQ(deepUnknown->windowGap, 2);
}

}  // namespace
}  // namespace tolva
