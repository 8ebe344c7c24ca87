// The panes against the settings record, as a table: every control writes
// its one field in one assignment and nothing else, and every control shows
// the stored value when its pane opens. Then the edge cases of the rules
// each pane derives its texts and choices from.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include "common/i_settings_window_controller.h"
#include "fakes/call_log.h"
#include "fakes/fake_feature_controllers.h"
#include "fakes/fake_updater.h"
#include "support/no_feed_updater.h"
#include "support/updater_preferences.h"
#include "ui/capture_pane.h"
#include "ui/pins_pane.h"
#include "ui/screen_draw_pane.h"
#include "ui/settings_pane_chrome.h"
#include "ui/settings_view.h"
#include "ui/shortcut_recording_coordinator.h"
#include "ui/toggle_switch.h"
#include "ui/video_pane.h"
#include "ui/widgets_pane.h"
#include "ui_harness.h"

namespace tolva::test {
namespace {

using S = SettingsSection;

// Comparing the dumped record as a whole catches a control that also touches some other field,
// which comparing only the expected field would miss.
std::string json(const AppSettings& s) { return s.toJson()->dump(); }

// One settings window's content over the fakes, showing one section.
struct Panes {
    // Members are destroyed in reverse order, so the view goes first, while the harness, the
    // coordinator and the notes it was given still exist. The log has to stay above the notes,
    // which are built on it.
    UiHarness h;
    ShortcutRecordingCoordinator coordinator;
    CallLog log;
    FakeNotes notes{log};
    std::unique_ptr<SettingsView> view;

    explicit Panes(const AppSettings& seed = AppSettings::defaults()) {
        // The seed is stored and written before the view exists, so the panes open on it and no
        // spy a test creates later counts the seeding.
        h.settings.setSettings(seed);
        h.settings.write();
        SettingsWindowServices services = h.services();
        // The fake notes take the place of the harness's own, so a test can read from the log
        // which note actions a pane asked for.
        services.notes = &notes;
        view = std::make_unique<SettingsView>(services, coordinator);
        view->resize(940, 680);
        view->show();
    }
    // Selecting another section replaces the content, so a pane or control pointer from an earlier
    // call must not be used after the next one. Tests that come back to a section fetch the pane
    // again.
    QWidget* open(S section) {
        view->select(section);
        UiHarness::settle();
        return view->chrome().content();
    }
    // Controls are found by object name, which for many of them reads like the path of the
    // setting. The result is null when there is no pane or no child of that name and type, so the
    // table tests assert it before acting.
    template <class T>
    T* control(S section, const QString& name) {
        QWidget* pane = open(section);
        return pane ? pane->findChild<T*>(name) : nullptr;
    }
};

// What a user does to a control.
using Act = std::function<void(QWidget*)>;
// The cast is unchecked: a table row may use this only for a control that really is a button. The
// toggle switches are driven through it as well.
Act click() {
    return [](QWidget* w) { static_cast<QAbstractButton*>(w)->click(); };
}
// A slider emits valueChanged only when its value really changes, so the target has to differ from
// what the pane shows on opening. The number is in slider units: 40 stands for a stored opacity of
// 0.4, while the window gap is stored as it is.
Act slideTo(int v) {
    return [v](QWidget* w) { static_cast<QSlider*>(w)->setValue(v); };
}
// Setting the index from code does not emit activated, which Qt keeps for a choice made by the
// user, so it is emitted by hand. The index is set first, so a handler that reads the current item
// already sees the new choice.
Act choose(int index) {
    return [index](QWidget* w) {
        auto* box = static_cast<QComboBox*>(w);
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
}

// The name is both the object name to look up and the trace text. The field function applies the
// expected change to a copy of the record, and assignments is how often the store may signal a
// change for the one act.
struct Write {
    const char* name;
    S section;
    Act act;
    std::function<void(AppSettings&)> field;
    int assignments = 1;
};

// Every row acts on one control and compares the whole record with a copy in which only the
// expected field was changed. Choices are given by index: with refresh times of 0.5, 1, 2 and 5
// seconds, index 3 has to store 5. The swatch row alone allows two assignments, and even then the
// record may differ only in the colour index.
TEST(SettingsPanesTest, EveryControlWritesItsOneFieldInOneAssignment) {
    const Write table[] = {
        {"launchAtLogin", S::general, click(), [](AppSettings& s) { s.launchAtLogin = true; }},
        {"clipboard.stripFormattingOnCopy", S::general, click(),
         [](AppSettings& s) { s.clipboard.stripFormattingOnCopy = !s.clipboard.stripFormattingOnCopy; }},
        {"capture.copyToClipboardWhenSaving", S::capture, click(),
         [](AppSettings& s) { s.capture.copyToClipboardWhenSaving = true; }},
        {"capture.includeCursor", S::capture, click(),
         [](AppSettings& s) { s.capture.includeCursor = true; }},
        {"capture.livePinRefreshSeconds", S::capture, choose(3),
         [](AppSettings& s) { s.capture.livePinRefreshSeconds = 5; }},
        {"capture.ocrPreviewAutoDismissSeconds", S::capture, choose(4),
         [](AppSettings& s) { s.capture.ocrPreviewAutoDismissSeconds = 30; }},
        {"screenshots.persistentThumbnailsEnabled", S::capture, click(),
         [](AppSettings& s) { s.screenshots.persistentThumbnailsEnabled = false; }},
        {"capture.playShutterSound", S::sound, click(),
         [](AppSettings& s) { s.capture.playShutterSound = false; }},
        {"float.defaultOpacity", S::pins, slideTo(40),
         [](AppSettings& s) { s.floating.defaultOpacity = 0.4; }},
        {"float.clickThroughByDefault", S::pins, click(),
         [](AppSettings& s) { s.floating.clickThroughByDefault = true; }},
        {"float.confirmBeforeDiscardingAnnotations", S::pins, click(),
         [](AppSettings& s) { s.floating.confirmBeforeDiscardingAnnotations = false; }},
        {"float.placeInTopRight", S::pins, click(),
         [](AppSettings& s) { s.floating.placeInTopRight = false; }},
        {"float.openAtActualSize", S::pins, click(),
         [](AppSettings& s) { s.floating.openAtActualSize = false; }},
        {"swatch.4", S::draw, click(), [](AppSettings& s) { s.screenDraw.colorIndex = 4; }, 2},
        {"penWidth.11", S::draw, click(), [](AppSettings& s) { s.screenDraw.penWidth = 11; }},
        {"screenDraw.textFontSize", S::draw, choose(5),
         [](AppSettings& s) { s.screenDraw.textFontSize = 48; }},
        {"media.opacity", S::video, slideTo(55), [](AppSettings& s) { s.media.opacity = 0.55; }},
        {"notes.backgroundOpacity", S::widgets, slideTo(30),
         [](AppSettings& s) { s.notes.backgroundOpacity = 0.3; }},
        {"calendar.backgroundOpacity", S::widgets, slideTo(100),
         [](AppSettings& s) { s.calendar.backgroundOpacity = 1.0; }},
        {"translate.sourceLanguage", S::translate, choose(4),
         [](AppSettings& s) { s.translate.sourceLanguage = "de"; }},
        {"translate.targetLanguage", S::translate, choose(1),
         [](AppSettings& s) { s.translate.targetLanguage = "es"; }},
        {"translate.hasAcceptedNetworkTranslation", S::translate, click(),
         [](AppSettings& s) { s.translate.hasAcceptedNetworkTranslation = true; }},
        {"windowGap", S::windows, slideTo(12), [](AppSettings& s) { s.windowGap = 12; }},
    };
    for (const Write& row : table) {
        SCOPED_TRACE(row.name);
        // A new window for each row, so that every act starts from the default record and no row
        // depends on the ones above it.
        Panes p;
        QWidget* control = p.control<QWidget>(row.section, QString::fromLatin1(row.name));
        ASSERT_NE(control, nullptr);
        // The copy and the spy are both made after the pane has opened, so whatever opening does
        // is not counted against the control.
        const AppSettings before = p.h.settings.settings();
        QSignalSpy assignments(&p.h.settings, &SettingsStore::changed);
        row.act(control);
        AppSettings expected = before;
        row.field(expected);
        // Without this check, a row whose target equals the default would pass even if its control
        // did nothing.
        ASSERT_NE(json(expected), json(before)) << "the case changes something";
        EXPECT_EQ(json(p.h.settings.settings()), json(expected));
        // A control that stored the right value in two steps would still pass the comparison
        // above. Counting the signals catches it.
        EXPECT_EQ(assignments.size(), row.assignments);
        EXPECT_TRUE(p.h.settings.isSavePending()) << "saved after the store's delay";
    }
}

// A record where every field a pane edits differs from its default.
AppSettings everythingChanged() {
    // Starting from the defaults keeps the fields not set below at valid values, so the record can
    // also be compared as a whole after the panes have been opened.
    AppSettings s = AppSettings::defaults();
    s.launchAtLogin = true;
    // Flipped rather than set, so it differs from the default whichever way that is. The test
    // reads the expected value back from the seed for the same reason.
    s.clipboard.stripFormattingOnCopy = !s.clipboard.stripFormattingOnCopy;
    s.capture.copyToClipboardWhenSaving = true;
    s.capture.includeCursor = true;
    s.capture.livePinRefreshSeconds = 2;
    s.capture.ocrPreviewAutoDismissSeconds = 15;
    s.screenshots.persistentThumbnailsEnabled = false;
    s.capture.playShutterSound = false;
    s.floating.defaultOpacity = 0.55;
    s.floating.clickThroughByDefault = true;
    s.floating.confirmBeforeDiscardingAnnotations = false;
    s.floating.placeInTopRight = false;
    s.floating.openAtActualSize = false;
    s.screenDraw.penWidth = 7;
    s.screenDraw.textFontSize = 36;
    s.media.opacity = 0.5;
    s.notes.backgroundOpacity = 0.6;
    s.calendar.backgroundOpacity = 0.7;
    s.translate.sourceLanguage = "de";
    s.translate.targetLanguage = "fr";
    s.translate.hasAcceptedNetworkTranslation = true;
    s.windowGap = 12;
    return s;
}

// Reads a control the way its user sees it: the checked state of a switch or button, the position
// of a slider, the data behind the chosen item of a list. A list with nothing chosen gives an
// invalid QVariant, and so does a widget of another kind.
QVariant shown(QWidget* w) {
    if (auto* t = qobject_cast<ToggleSwitch*>(w)) return t->isChecked();
    if (auto* s = qobject_cast<QSlider*>(w)) return s->value();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentData();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked();
    return {};
}

// The reverse of the write table: the record is seeded first and each control must show it.
// Opacities appear in whole percent, so a stored 0.55 is expected as 55 on the slider.
TEST(SettingsPanesTest, EveryControlShowsTheStoredValueOnOpening) {
    const AppSettings seed = everythingChanged();
    const bool strip = seed.clipboard.stripFormattingOnCopy;
    const std::tuple<const char*, S, QVariant> table[] = {
        {"launchAtLogin", S::general, true},
        {"clipboard.stripFormattingOnCopy", S::general, strip},
        {"capture.copyToClipboardWhenSaving", S::capture, true},
        {"capture.includeCursor", S::capture, true},
        {"capture.livePinRefreshSeconds", S::capture, 2.0},
        {"capture.ocrPreviewAutoDismissSeconds", S::capture, qint64(15)},
        {"screenshots.persistentThumbnailsEnabled", S::capture, false},
        {"capture.playShutterSound", S::sound, false},
        {"float.defaultOpacity", S::pins, 55},
        {"float.clickThroughByDefault", S::pins, true},
        {"float.confirmBeforeDiscardingAnnotations", S::pins, false},
        {"float.placeInTopRight", S::pins, false},
        {"float.openAtActualSize", S::pins, false},
        {"penWidth.7", S::draw, true},
        {"penWidth.4", S::draw, false},
        {"screenDraw.textFontSize", S::draw, 36.0},
        {"media.opacity", S::video, 50},
        {"notes.backgroundOpacity", S::widgets, 60},
        {"calendar.backgroundOpacity", S::widgets, 70},
        {"translate.sourceLanguage", S::translate, QString("de")},
        {"translate.targetLanguage", S::translate, QString("fr")},
        {"translate.hasAcceptedNetworkTranslation", S::translate, true},
        {"windowGap", S::windows, 12},
    };
    // One window serves all the rows, since nothing here acts on a control. That also lets the
    // comparison after the loop cover every section opened on the way.
    Panes p(seed);
    for (const auto& [name, section, value] : table) {
        SCOPED_TRACE(name);
        QWidget* control = p.control<QWidget>(section, QString::fromLatin1(name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(shown(control), value);
    }
    // Filling a control from the record can make it signal as if the user had changed it. If a
    // pane passed that on to the store, the record could differ here.
    EXPECT_EQ(json(p.h.settings.settings()), json(seed)) << "looking writes nothing";

    // And the defaults show as defaults, where the fresh record says so.
    Panes fresh;
    // These are the values a fresh record must show, so a changed default has to be changed here
    // too. Pen width 4 is checked here but was not in the seeded window, where 7 was stored.
    EXPECT_EQ(shown(fresh.control<QWidget>(S::capture, "capture.livePinRefreshSeconds")), 1.0);
    EXPECT_EQ(shown(fresh.control<QWidget>(S::capture, "capture.ocrPreviewAutoDismissSeconds")), qint64(0));
    EXPECT_EQ(shown(fresh.control<QWidget>(S::pins, "float.defaultOpacity")), 100);
    EXPECT_EQ(shown(fresh.control<QWidget>(S::translate, "translate.sourceLanguage")), QString("auto"));
    EXPECT_EQ(shown(fresh.control<QWidget>(S::draw, "penWidth.4")), true);
}

TEST(SettingsPanesTest, AChangeMadeElsewhereShowsInTheOpenPane) {
    Panes p;
    auto* consent = p.control<ToggleSwitch>(S::translate, "translate.hasAcceptedNetworkTranslation");
    ASSERT_NE(consent, nullptr);
    // The whole record is copied, changed and put back, because the store takes complete records.
    // Both changes therefore reach the open pane in a single assignment.
    AppSettings s = p.h.settings.settings();
    s.translate.hasAcceptedNetworkTranslation = true;  // the preview's consent alert
    s.translate.targetLanguage = "ja";
    p.h.settings.setSettings(s);
    // The switch was looked up before the change, and there is no settle() in between. The pane
    // has to update the control it already has, at once, rather than build a new one later.
    EXPECT_TRUE(consent->isChecked());
    auto* to = p.view->chrome().content()->findChild<QComboBox*>("translate.targetLanguage");
    EXPECT_EQ(to->currentData(), QString("ja"));
}

TEST(SettingsPanesTest, ValuesOffTheListShowTheirNearestChoiceAndStayStored) {
    struct Case {
        const char* name;
        S section;
        std::function<void(AppSettings&)> seed;
        QVariant expected;
    };
    const Case cases[] = {
        {"capture.livePinRefreshSeconds", S::capture,
         [](AppSettings& s) { s.capture.livePinRefreshSeconds = 0.75; }, 0.5},
        {"capture.livePinRefreshSeconds", S::capture,
         [](AppSettings& s) { s.capture.livePinRefreshSeconds = 3.5; }, 2.0},
        {"capture.livePinRefreshSeconds", S::capture,
         [](AppSettings& s) { s.capture.livePinRefreshSeconds = 4; }, 5.0},
        // No option: no choice shown.
        {"capture.ocrPreviewAutoDismissSeconds", S::capture,
         [](AppSettings& s) { s.capture.ocrPreviewAutoDismissSeconds = 7; }, QVariant()},
        {"translate.sourceLanguage", S::translate, [](AppSettings& s) { s.translate.sourceLanguage = ""; },
         QString("auto")},
        {"translate.targetLanguage", S::translate,
         [](AppSettings& s) { s.translate.targetLanguage = "auto"; },
         TranslateLanguages::defaultTargetLanguage()},
        {"screenDraw.textFontSize", S::draw, [](AppSettings& s) { s.screenDraw.textFontSize = 100; }, 48.0},
        {"penWidth.4", S::draw, [](AppSettings& s) { s.screenDraw.penWidth = 5; }, true},
        {"float.defaultOpacity", S::pins, [](AppSettings& s) { s.floating.defaultOpacity = 0.3; }, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings seed = AppSettings::defaults();
        c.seed(seed);
        Panes p(seed);
        QWidget* control = p.control<QWidget>(c.section, QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(shown(control), c.expected);
        // Only the display is adjusted. Were the nearest choice written back, merely opening the
        // pane would change what the user had stored.
        EXPECT_EQ(json(p.h.settings.settings()), json(seed)) << "the stored value stays";
    }
    Panes p;
    // The source list is one entry longer than the target list: it offers "auto", which the case
    // above shows is no valid target.
    EXPECT_EQ(p.control<QComboBox>(S::translate, "translate.sourceLanguage")->count(), 69);
    EXPECT_EQ(p.control<QComboBox>(S::translate, "translate.targetLanguage")->count(), 68);
    // A fresh record already shows the first entry, so the index does not move and only the
    // activated signal reaches the pane. What gets stored has to be the code "auto", not the text
    // shown in the list.
    choose(0)(p.control<QComboBox>(S::translate, "translate.sourceLanguage"));
    EXPECT_EQ(p.h.settings.settings().translate.sourceLanguage, "auto");
}

TEST(SettingsPanesTest, PercentagesRoundHalvesAwayAndPanelsShowWhatTheyUse) {
    AppSettings seed = AppSettings::defaults();
    // 0.625 times 100 is exactly 62.5, which has to become 63. The value has an exact binary form,
    // so no floating-point error decides which way the half goes.
    seed.floating.defaultOpacity = 0.625;
    seed.media.opacity = 1.2;
    Panes p(seed);
    auto* pins = qobject_cast<PinsPane*>(p.open(S::pins));
    ASSERT_NE(pins, nullptr);
    EXPECT_EQ(pins->opacityText()->text(), "63%");
    auto* video = qobject_cast<VideoPane*>(p.open(S::video));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->opacityText()->text(), "120%") << "the video's value is shown unclamped";
    // The label and the slider differ for the same stored 1.2: the text says 120%, while the
    // slider cannot go beyond its maximum of 100.
    EXPECT_EQ(p.view->chrome().content()->findChild<QSlider*>("media.opacity")->value(), 100);

    // Each entry is the stored value, the fallback and the expected percent. Values are held
    // between 20 and 100, so 0.1 gives 20 and 1.5 gives 100. NaN takes the fallback, 0.88 or 0.94.
    // Rounding is to the nearest with halves going up: 87.5 becomes 88 and 62.49 becomes 62.
    const std::tuple<double, double, int> widgets[] = {
        {0.88, 0.88, 88},         {0.1, 0.88, 20},   {1.5, 0.88, 100},  {std::nan(""), 0.88, 88},
        {std::nan(""), 0.94, 94}, {0.875, 0.88, 88}, {0.6249, 0.88, 62}};
    for (auto [stored, fallback, percent] : widgets)
        EXPECT_EQ(WidgetsPane::resolvedPercent(stored, fallback), percent);
}

TEST(SettingsPanesTest, CapturePresetsListDeleteAndRun) {
    // The first and third presets share the id a, which is what the delete step below relies on.
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    AppSettings seed = AppSettings::defaults();
    seed.capture.presets = {CapturePreset{a, "Chart", CaptureRegion{1, Rect(10, 20, 300.7, 200.2)}},
                            CapturePreset{b, "Second", CaptureRegion{1, Rect(0, 0, 40, 30)}},
                            CapturePreset{a, "Chart again", CaptureRegion{1, Rect(0, 0, 50, 50)}}};
    // This window supplies only the settings store. The pane under test is a second one, built by
    // hand so that its callbacks can be observed.
    Panes p(seed);
    std::vector<QString> ran;
    int saves = 0;
    // The pane with callbacks, as the window builds it.
    CapturePane pane(
        p.h.settings, [&](const CapturePreset& preset) { ran.push_back(preset.name); }, [&] { ++saves; });
    pane.resize(700, 1200);
    pane.show();
    const auto rows = pane.findChildren<QWidget*>("presetRow");
    // Presets that share an id still get a row each: the list follows the stored vector, not the
    // distinct ids.
    ASSERT_EQ(rows.size(), 3);
    // The fractions are cut off, not rounded: a width of 300.7 shows as 300, where rounding would
    // give 301.
    EXPECT_EQ(CapturePane::sizeText(seed.capture.presets[0]), "300 × 200 pt");
    EXPECT_EQ(pane.findChildren<QPushButton*>("capturePreset").size(), 3);
    // Index 1 has to run "Second", so the buttons must come in the order of the stored presets.
    pane.findChildren<QPushButton*>("capturePreset")[1]->click();
    EXPECT_EQ(ran, std::vector<QString>{"Second"});
    pane.findChild<QPushButton*>("saveLastSnipAsPreset")->click();
    EXPECT_EQ(saves, 1);

    // Created only now, so the spy covers the deletion alone and not the run and save clicks
    // before it.
    QSignalSpy assignments(&p.h.settings, &SettingsStore::changed);
    // The third row has the id a, so deleting it removes the first preset as well, in one
    // assignment, and leaves only b.
    pane.findChildren<QToolButton*>("deletePreset")[2]->click();
    EXPECT_EQ(assignments.size(), 1);
    ASSERT_EQ(p.h.settings.settings().capture.presets.size(), 1u) << "both presets sharing the id go";
    EXPECT_EQ(p.h.settings.settings().capture.presets[0].id, b);
    // The store has changed at once, but the rows are counted only after the event loop has run,
    // when the old ones have gone.
    UiHarness::settle();
    EXPECT_EQ(pane.findChildren<QWidget*>("presetRow").size(), 1);

    // The buttons are looked up again because the earlier ones belonged to rows that have been
    // replaced. With the last preset gone, the list gives way to its message.
    pane.findChildren<QToolButton*>("deletePreset")[0]->click();
    UiHarness::settle();
    ASSERT_NE(pane.findChild<QLabel*>("noPresets"), nullptr);
    EXPECT_EQ(pane.findChild<QLabel*>("noPresets")->text(),
              "No saved presets yet. Take a snip, then save that region.");
}

TEST(SettingsPanesTest, ScreenDrawColoursFolderAndShortcuts) {
    AppSettings seed = AppSettings::defaults();
    // A picked colour takes precedence over the colour index, so no swatch may count as selected,
    // whatever index is stored.
    seed.screenDraw.usesCustomColor = true;
    seed.screenDraw.customColor = AnnotationColor{0.1, 0.2, 0.3, 1};
    // Without a key combination the usage note has to read "Not set" where the shortcut would
    // stand.
    seed.setCombo(std::nullopt, HotkeyAction::screenDraw);
    Panes p(seed);
    auto* pane = qobject_cast<ScreenDrawPane*>(p.open(S::draw));
    ASSERT_NE(pane, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(
            pane->findChild<QWidget*>(QStringLiteral("swatch.%1").arg(i))->accessibleDescription().isEmpty())
            << "no swatch is ringed while a picked colour is in use";
    EXPECT_TRUE(pane->usageNote(0)->text().startsWith("Press Not set to draw over every display"));
    // Object names count from 0, but the names read out to the user count from 1, so swatch.2 is
    // "Pen color 3".
    EXPECT_EQ(pane->findChild<QWidget*>("swatch.2")->accessibleName(), "Pen color 3");
    // One click has to do two things: store the index and switch the picked colour off. If the
    // flag stayed set, the swatch would not show as selected.
    pane->findChild<QAbstractButton*>("swatch.2")->click();
    EXPECT_EQ(p.h.settings.settings().screenDraw.colorIndex, 2);
    EXPECT_FALSE(p.h.settings.settings().screenDraw.usesCustomColor);
    EXPECT_EQ(pane->findChild<QWidget*>("swatch.2")->accessibleDescription(), "Selected");

    // The folder: the Desktop, then a chosen one, then the Desktop again.
    EXPECT_EQ(pane->folderName()->text(), "Desktop");
    EXPECT_FALSE(pane->useDesktopButton()->isVisibleTo(pane));
    // The pane hands back the dialog it opened, so the test can drive it without a user. Having no
    // parent, the dialog is not destroyed together with the pane.
    QFileDialog* chooser = pane->chooseScreenshotFolder();
    EXPECT_EQ(chooser->parent(), nullptr) << "free-standing";
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    chooser->reject();
    // Cancelling leaves the optional path unset, which is what the pane shows as the Desktop.
    EXPECT_FALSE(p.h.settings.settings().screenDraw.screenshotDirectoryPath);
    chooser = pane->chooseScreenshotFolder();
    p.open(S::general);  // the pane goes; the choice still lands
    // Emitted by hand in place of a user's choice. By now the pane that opened the dialog is gone,
    // so the result has to reach the store without passing through it.
    emit chooser->fileSelected("/home/user/Pictures/Ink");
    chooser->close();
    EXPECT_EQ(p.h.settings.settings().screenDraw.screenshotDirectoryPath, QString("/home/user/Pictures/Ink"));
    // A new pane, since the earlier pointer went stale with the switch to another section. It
    // shows only the last part of the path, "Ink", and keeps the full path as the accessible name.
    pane = qobject_cast<ScreenDrawPane*>(p.open(S::draw));
    EXPECT_EQ(pane->folderName()->text(), "Ink");
    EXPECT_EQ(pane->folderPath()->accessibleName(), "/home/user/Pictures/Ink");
    ASSERT_TRUE(pane->useDesktopButton()->isVisibleTo(pane));
    pane->useDesktopButton()->click();
    // Going back to the Desktop clears the path instead of storing the Desktop's own location.
    EXPECT_FALSE(p.h.settings.settings().screenDraw.screenshotDirectoryPath);
    EXPECT_EQ(pane->folderName()->text(), "Desktop");

    // The notes follow a changed shortcut.
    AppSettings s = p.h.settings.settings();
    s.setCombo(KeyCombo(2, ModifierSet::control | ModifierSet::option), HotkeyAction::screenDraw);
    p.h.settings.setSettings(s);
    // The same pane is still open and there is no settle() after the change, so the note has to be
    // rewritten as soon as the store signals.
    EXPECT_TRUE(pane->usageNote(0)->text().startsWith("Press Ctrl+Alt+D to draw"))
        << pane->usageNote(0)->text().toStdString();
}

TEST(SettingsPanesTest, VideoAndWidgetsActions) {
    AppSettings seed = AppSettings::defaults();
    seed.media.lastURL = "https://example.org/watch?v=abc";
    seed.setCombo(std::nullopt, HotkeyAction::openMedia);
    Panes p(seed);
    auto* video = qobject_cast<VideoPane*>(p.open(S::video));
    ASSERT_NE(video, nullptr);
    // The stored address is shown in full, with its query, so the user can see exactly what will
    // be forgotten.
    EXPECT_EQ(video->findChild<QLineEdit*>("lastVideo")->text(), "https://example.org/watch?v=abc");
    EXPECT_FALSE(video->findChild<QLabel*>("noVideo")->isVisibleTo(video));
    EXPECT_TRUE(video->footer()->text().startsWith("Press Not set for the last video"));
    video->findChild<QPushButton*>("forgetLastVideo")->click();
    // Forgetting clears the optional itself, and the label for having no video appears in the pane
    // that is already open.
    EXPECT_FALSE(p.h.settings.settings().media.lastURL);
    EXPECT_TRUE(video->findChild<QLabel*>("noVideo")->isVisibleTo(video));

    auto* widgets = qobject_cast<WidgetsPane*>(p.open(S::widgets));
    ASSERT_NE(widgets, nullptr);
    EXPECT_FALSE(widgets->clearButton()->isEnabled()) << "an empty note";
    // The note changes after the pane was built, so the button has to follow the notes while the
    // pane is open. A single space counts as content: the text is not trimmed first.
    p.notes.setText(" ");
    EXPECT_TRUE(widgets->clearButton()->isEnabled()) << "a note of one space";
    widgets->clearButton()->click();
    widgets->findChild<QPushButton*>("saveNoteCopy")->click();
    // The exact list also proves that each button makes one call and no other. Setting the text
    // above is not logged.
    EXPECT_EQ(p.log.calls, (std::vector<std::string>{"notes.clear", "notes.saveAs"}));
    EXPECT_EQ(widgets->findChild<QLineEdit*>("notePath")->text(), p.notes.path);
    // These are the default opacities, the same 0.88 and 0.94 that serve as fallbacks in the
    // percent table above.
    EXPECT_EQ(widgets->noteOpacityText()->text(), "88%");
    EXPECT_EQ(widgets->calendarOpacityText()->text(), "94%");
}

// Both directions run through the preferences object: the switch writes to it, and a change made
// there has to come back to the switch. No section is selected, because the view opens on the one
// holding the update card.
TEST(SettingsPanesTest, UpdatesSwitchFollowsThePreferenceBothWays) {
    UiHarness h;
    FakeUpdater updater;
    UpdaterPreferences preferences(updater, h.defaults, false);
    ShortcutRecordingCoordinator coordinator;
    SettingsShellStub shell(preferences);
    SettingsView view(h.services(), coordinator, &shell);
    auto* toggle = view.chrome().content()->findChild<ToggleSwitch*>("automaticallyUpdates");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    // Counted before the click, because building the preferences may already have passed a value
    // to the updater.
    const std::size_t applied = updater.automaticChecks.size();
    toggle->click();
    EXPECT_TRUE(preferences.automaticallyUpdates());
    ASSERT_EQ(updater.automaticChecks.size(), applied + 1) << "one flip, one write";
    EXPECT_TRUE(updater.automaticChecks.back());
    // The one preference drives two updater settings, so turning it on has to enable the checks
    // and the downloads together.
    EXPECT_TRUE(updater.automaticDownloads.back());
    preferences.setAutomaticallyUpdates(false);
    UiHarness::settle();
    // The switch was not clicked this time. It has to take its state from the preference without
    // writing it back as a new choice.
    EXPECT_FALSE(toggle->isChecked());
    view.chrome().content()->findChild<QPushButton*>("checkForUpdates")->click();
    EXPECT_EQ(updater.checks, 1) << "the check works with the switch off";
}

TEST(SettingsPanesTest, WithoutAnUpdateFeedTheCardSaysHowToUpdateAndHasNoSwitch) {
    UiHarness h;
    // The no-feed updater itself is used here instead of the fake, so the text on the card and in
    // the alert is the one it really produces.
    NoFeedUpdater updater(UpdateSource::sourceBuild, QStringLiteral("/src/tarnwick"), h.defaults, h.dialogs);
    UpdaterPreferences preferences(updater, h.defaults, true);
    ShortcutRecordingCoordinator coordinator;
    SettingsShellStub shell(preferences);
    SettingsView view(h.services(), coordinator, &shell);
    // The preference is built with true, yet the switch must be missing altogether, not merely off
    // or disabled.
    EXPECT_EQ(view.chrome().content()->findChild<ToggleSwitch*>("automaticallyUpdates"), nullptr);
    bool described = false;
    // The text is compared with the updater's own answer, so the wording can change without
    // touching this test. One matching label anywhere in the pane is enough.
    for (QLabel* label : view.chrome().content()->findChildren<QLabel*>())
        described = described || label->text() == updater.howUpdatesArrive();
    EXPECT_TRUE(described);
    // With no feed to ask, the button is still there, and pressing it shows a single alert with
    // the same explanation as the card.
    view.chrome().content()->findChild<QPushButton*>("checkForUpdates")->click();
    ASSERT_EQ(h.alerts.shown.size(), 1u);
    EXPECT_EQ(h.alerts.shown[0].informativeText, updater.howUpdatesArrive());
}

}  // namespace
}  // namespace tolva::test
