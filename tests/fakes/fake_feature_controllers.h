/*
 * Stands in for the feature controllers so that a test can drive the shell and read back what it
 * asked for. Most calls add a text entry to a CallLog that the test owns and shares between the
 * fakes, which gives one order across features. State lives in public fields: some calls update
 * it, and elsewhere the test sets it by hand to steer what the shell sees. The log is held by
 * reference and has to outlive the fakes that use it.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "common/i_compare_window_controller.h"
#include "common/i_float_controller.h"
#include "common/i_launcher_controller.h"
#include "common/i_media_controller.h"
#include "common/i_mini_calendar_controller.h"
#include "common/i_notes_window_controller.h"
#include "common/i_ocr_region_coordinator.h"
#include "common/i_ocr_text_preview_controller.h"
#include "common/i_pin_state.h"
#include "common/i_placement_controller.h"
#include "common/i_radial_menu_controller.h"
#include "common/i_screen_draw_controller.h"
#include "common/i_screenshot_editor_controller.h"
#include "common/i_screenshot_watcher.h"
#include "common/i_scrolling_capture_controller.h"
#include "common/i_snip_coordinator.h"
#include "common/i_translator_controller.h"
#include "core/capture_preset.h"
#include "core/capture_region.h"
#include "fakes/call_log.h"

// Fakes of the features as the shell sees them. Each records its calls in a
// shared CallLog and keeps just enough state for the shell's decisions.
namespace tolva::test {

// Start and stop move `active`, so the shell sees the result of its own calls. Stopping leaves
// `clickThrough` as it was.
class FakeScreenDraw : public IScreenDrawController {
public:
    explicit FakeScreenDraw(CallLog& log) : log_(log) {}
    void start() override { log_.add("draw.start"); active = true; }
    void stop() override { log_.add("draw.stop"); active = false; }
    // Accepted whether or not drawing is active; the two flags do not affect each other.
    void setClickThrough(bool on) override {
        log_.add(on ? "draw.clickThrough(on)" : "draw.clickThrough(off)");
        clickThrough = on;
    }
    bool isActive() const override { return active; }
    bool isClickThrough() const override { return clickThrough; }
    void flushDrawing() override { log_.add("draw.flush"); }
    void applyPreferences() override { log_.add("draw.applyPreferences"); }
    // Writing a flag directly sets up a starting state without leaving an entry in the log.
    bool active = false;
    bool clickThrough = false;

private:
    CallLog& log_;
};

class FakeOcrRegion : public IOcrRegionCoordinator {
public:
    explicit FakeOcrRegion(CallLog& log) : log_(log) {}
    void begin() override { log_.add("ocr.begin"); }
    void cancel() override { log_.add("ocr.cancel"); }

private:
    CallLog& log_;
};

// The text and its placement are dropped; a test can see only that a preview was asked for and
// when.
class FakeOcrPreview : public IOcrTextPreviewController {
public:
    explicit FakeOcrPreview(CallLog& log) : log_(log) {}
    void show(const QString&, const QStringList&, int, const std::optional<DisplayGeometry>&) override {
        log_.add("ocrPreview.show");
    }
    void dismissImmediately() override { log_.add("ocrPreview.dismiss"); }

private:
    CallLog& log_;
};

class FakeScrolling : public IScrollingCaptureController {
public:
    explicit FakeScrolling(CallLog& log) : log_(log) {}
    void begin(const QImage&, const Rect&, const DisplayGeometry&) override { log_.add("scrolling.begin"); }
    // The two kinds of cancel get different entries, so a test can tell a silent one from one that
    // may report to the user.
    void cancel(bool silently) override { log_.add(silently ? "scrolling.cancel(silently)" : "scrolling.cancel"); }

private:
    CallLog& log_;
};

// Records requests and never takes a picture. A capture in progress is simulated by setting
// `capturing`, which neither begin nor cancel touches.
class FakeSnip : public ISnipCoordinator {
public:
    explicit FakeSnip(CallLog& log) : log_(log) {}
    void begin(Mode m) override {
        // Any mode other than snip and live is logged as scrolling.
        log_.add(m == Mode::snip ? "snip.begin(snip)" : m == Mode::live ? "snip.begin(live)" : "snip.begin(scrolling)");
    }
    // The delay is cut to whole seconds in the entry: 3.0 and 3.9 both read "(3)".
    void beginDelayed(double seconds) override { log_.add("snip.beginDelayed(" + std::to_string(int(seconds)) + ")"); }
    void capture(const CaptureRegion&) override { log_.add("snip.capture"); }
    void repeatLastSnip() override { log_.add("snip.repeat"); }
    void cancel() override { log_.add("snip.cancel"); }
    // Keeps the name as it was passed and returns a preset with the trimmed one: for " Desk "
    // presetNames gets " Desk " and the preset is called "Desk". The name is recorded even when no
    // preset is made.
    std::optional<CapturePreset> saveLastSnipAsPreset(const QString& name) override {
        log_.add("snip.savePreset");
        presetNames.push_back(name);
        if (!makesPreset) return std::nullopt;
        CapturePreset preset;
        preset.name = name.trimmed();
        return preset;
    }
    std::vector<QString> presetNames;
    // Set to false to act as if there were no last snip to save.
    bool makesPreset = true;
    bool isCapturing() const override { return capturing; }
    bool capturing = false;

private:
    CallLog& log_;
};

// Has no log. The two methods that do something count their calls instead, and the rest answer
// from fields the test sets.
class FakePin : public IPinState {
public:
    bool isClosed() const override { return closed; }
    bool isAnnotating() const override { return annotating; }
    bool clickThroughLocked() const override { return clickThrough; }
    bool hasUnsavedAnnotations() const override { return unsaved; }
    void commitTextEditing() override { ++commits; }
    void updateToolbarDocumentState() override { ++toolbarUpdates; }
    bool closed = false, annotating = false, clickThrough = false, unsaved = false;
    int commits = 0, toolbarUpdates = 0;
};

// Owns its pins, but only addPin creates them. Presenting and closing are merely logged, so after
// closeAll the list is as long as before, and a test that needs the pins gone has to clear pinList
// itself.
class FakeFloats : public IFloatController {
public:
    explicit FakeFloats(CallLog& log) : log_(log) {}
    void setDelegate(IFloatControllerDelegate* d) override { delegate = d; }
    // The pointers are borrowed, in the order of adding, and last only as long as pinList keeps
    // the pins.
    std::vector<IPinState*> pins() const override {
        std::vector<IPinState*> out;
        for (auto& p : pinList) out.push_back(p.get());
        return out;
    }
    // The pin added last counts as focused; without pins there is none.
    IPinState* focusedPin() const override { return pinList.empty() ? nullptr : pinList.back().get(); }
    // Keeps the image and the selection for the test to inspect. No pin appears, and whether a
    // live source was given is not recorded.
    void present(const QImage& image, const Rect& selection, const DisplayGeometry&, const LivePinSource*) override {
        log_.add("floats.present");
        presented.push_back({image, selection});
    }
    void requestClose(IPinState*) override { log_.add("floats.requestClose"); }
    void closeAll() override { log_.add("floats.closeAll"); }
    void toggleClickThroughForFocused() override { log_.add("floats.toggleClickThrough"); }
    void toggleAnnotationForFocused() override { log_.add("floats.toggleAnnotation"); }
    void makeAllInteractive() override { log_.add("floats.makeAllInteractive"); }
    void gatherPins() override { log_.add("floats.gather"); }
    std::vector<ComparisonItem> comparisonItems() const override { return items; }
    // The entry comes first, then the hook, and the count is read last, so the hook may still
    // change what is returned.
    int saveAnnotatedPinsForUpdate() override {
        log_.add("floats.saveForUpdate");
        if (onSaveForUpdate) onSaveForUpdate();
        return savedForUpdate;
    }
    // What the save does besides answering (records the recovery folder).
    std::function<void()> onSaveForUpdate;
    // The reference stays good when more pins are added, because the vector moves the owning
    // pointers and not the pins. Adding leaves no entry in the log.
    FakePin& addPin() {
        pinList.push_back(std::make_unique<FakePin>());
        return *pinList.back();
    }

    struct Presented {
        QImage image;
        Rect selection;
    };
    // Borrowed and never called from here; a test calls it to play the part of the pins.
    IFloatControllerDelegate* delegate = nullptr;
    std::vector<std::unique_ptr<FakePin>> pinList;
    std::vector<Presented> presented;
    std::vector<ComparisonItem> items;
    int savedForUpdate = 0;

private:
    CallLog& log_;
};

// Only setClickThrough changes state. Showing, hiding, closing and makeInteractive just leave
// entries, so a test that expects the window to be visible afterwards has to set the fields
// itself.
class FakeMedia : public IMediaController {
public:
    explicit FakeMedia(CallLog& log) : log_(log) {}
    void toggle() override { log_.add("media.toggle"); }
    void toggleVisibility() override { log_.add("media.toggleVisibility"); }
    // The address is part of the entry, so a test can check which one was opened.
    void open(const QUrl& url) override { log_.add("media.open(" + url.toString().toStdString() + ")"); }
    void openLast() override { log_.add("media.openLast"); }
    void promptForURL() override { log_.add("media.prompt"); }
    bool hasWindow() const override { return window; }
    bool isWindowVisible() const override { return visible; }
    bool isClickThrough() const override { return clickThrough; }
    bool isSlidOff() const override { return slidOff; }
    bool isWindowKey() const override { return key; }
    void show(bool activate) override { log_.add(activate ? "media.show(activate)" : "media.show"); }
    void setClickThrough(bool on) override {
        log_.add(on ? "media.clickThrough(on)" : "media.clickThrough(off)");
        clickThrough = on;
    }
    void hideTemporarily() override { log_.add("media.hideTemporarily"); }
    void reveal(bool activate) override { log_.add(activate ? "media.reveal(activate)" : "media.reveal"); }
    void makeInteractive() override { log_.add("media.makeInteractive"); }
    void closeWindow() override { log_.add("media.close"); }
    bool window = false, visible = false, clickThrough = false, slidOff = false, key = false;

private:
    CallLog& log_;
};

// Show and hide move `visible`, while flushing, saving and clearing are only logged: clearing
// leaves `text` as it is.
class FakeNotes : public INotesWindowController {
public:
    explicit FakeNotes(CallLog& log) : log_(log) {}
    void show() override { log_.add("notes.show"); visible = true; }
    void hide() override { log_.add("notes.hide"); visible = false; }
    void applyPreferences() override { log_.add("notes.applyPreferences"); }
    bool isPanelVisible() const override { return visible; }
    void flushNote() override { log_.add("notes.flush"); }
    void saveAs() override { log_.add("notes.saveAs"); }
    void clearWithConfirmation(bool focusEditor) override {
        log_.add(focusEditor ? "notes.clear(focus)" : "notes.clear");
    }
    QString noteText() const override { return text; }
    QString noteFilePath() const override { return path; }
    // Borrows the name change signal of a plain QObject as the "note changed" signal, which spares
    // the fake a signal of its own. The connection ends with `context`, or earlier through the
    // returned handle. The inner lambda drops the signal's argument.
    QMetaObject::Connection observeNote(QObject* context, std::function<void()> changed) override {
        return QObject::connect(&notifier, &QObject::objectNameChanged, context,
                                [changed = std::move(changed)] { changed(); });
    }
    // Sets the note and tells the observers.
    void setText(const QString& t) {
        // The text is set before the signal, so an observer that reads noteText at once gets the
        // new note. Assigning `text` directly tells nobody.
        text = t;
        // Qt emits the signal only when the name really changes. One more dot each time ("", ".",
        // "..") makes every call notify, even with the same text.
        notifier.setObjectName(notifier.objectName() + QLatin1Char('.'));
    }
    bool visible = false;
    QString text;
    // Only handed out as a string; the fake neither reads nor writes a file there.
    QString path = QStringLiteral("/home/user/.local/share/com.brellin.tarnwick/notes.txt");
    QObject notifier;

private:
    CallLog& log_;
};

// Follows its own calls: show makes it visible and hide does not, whether or not focus is to be
// restored.
class FakeCalendar : public IMiniCalendarController {
public:
    explicit FakeCalendar(CallLog& log) : log_(log) {}
    void show() override { log_.add("calendar.show"); visible = true; }
    void hide(bool restoreFocus) override {
        log_.add(restoreFocus ? "calendar.hide(restore)" : "calendar.hide");
        visible = false;
    }
    bool isPanelVisible() const override { return visible; }
    bool visible = false;

private:
    CallLog& log_;
};

// Unlike the notes and the calendar, show does not set `visible` here; the test decides whether
// the panel counts as open.
class FakeTranslator : public ITranslatorController {
public:
    explicit FakeTranslator(CallLog& log) : log_(log) {}
    void show() override { log_.add("translator.show"); }
    void applyDefaults() override { log_.add("translator.applyDefaults"); }
    bool isPanelVisible() const override { return visible; }
    bool visible = false;

private:
    CallLog& log_;
};

// Placing lasts from begin until cancel. Nothing here ends it by applying a placement, so a test
// does that by clearing `placing`.
class FakePlacement : public IPlacementController {
public:
    explicit FakePlacement(CallLog& log) : log_(log) {}
    void begin(bool holdToApply) override {
        log_.add(holdToApply ? "placement.begin(hold)" : "placement.begin(click)");
        placing = true;
    }
    void cancel() override {
        log_.add("placement.cancel");
        placing = false;
    }
    bool isPlacing() const override { return placing; }
    bool placing = false;

private:
    CallLog& log_;
};

// Tracks visibility through each way of opening and closing, and holds back the closures that wait
// for focus to return.
class FakeLauncher : public ILauncherController {
public:
    explicit FakeLauncher(CallLog& log) : log_(log) {}
    void show() override { log_.add("launcher.show"); visible = true; }
    // Logged as a toggle whichever way it goes, so the direction shows only in `visible`.
    void toggle() override { log_.add("launcher.toggle"); visible = !visible; }
    void hide() override { log_.add("launcher.hide"); visible = false; }
    void dismissForAction() override { log_.add("launcher.dismissForAction"); visible = false; }
    void dismissAndRestoreFocus(std::function<void()> then) override {
        log_.add("launcher.dismissAndRestoreFocus");
        visible = false;
        // The real palette runs the closure once the previous application is
        // frontmost; the test decides when.
        pending.push_back(std::move(then));
    }
    void refreshIfVisible() override { log_.add("launcher.refresh"); }
    bool isPanelVisible() const override { return visible; }
    // Plays the moment when focus is back. The closures run in the order they were queued.
    void runPending() {
        // Taken out first, because a closure may dismiss the launcher again and queue another one.
        // That one lands in `pending` for the next call instead of growing the vector being
        // walked.
        auto list = std::move(pending);
        // A vector that was moved from has no guaranteed content, so it is emptied explicitly.
        pending.clear();
        for (auto& f : list) f();
    }
    bool visible = false;
    std::vector<std::function<void()>> pending;

private:
    CallLog& log_;
};

// Has no state to ask for; the entries are all a test can check.
class FakeRadial : public IRadialMenuController {
public:
    explicit FakeRadial(CallLog& log) : log_(log) {}
    void start() override { log_.add("radial.start"); }
    void stop() override { log_.add("radial.stop"); }
    void cancelAll() override { log_.add("radial.cancelAll"); }

private:
    CallLog& log_;
};

class FakeCompare : public ICompareWindowController {
public:
    explicit FakeCompare(CallLog& log) : log_(log) {}
    // Logs how many items came, not which: two items read "compare.show(2)".
    void show(const std::vector<ComparisonItem>& items) override { log_.add("compare.show(" + std::to_string(items.size()) + ")"); }
    void close() override { log_.add("compare.close"); }

private:
    CallLog& log_;
};

// Start and stop decide `watching`; dismissing a thumbnail leaves it alone.
class FakeScreenshotWatcher : public IScreenshotWatcher {
public:
    explicit FakeScreenshotWatcher(CallLog& log) : log_(log) {}
    void start() override { log_.add("screenshots.start"); watching = true; }
    void stop() override { log_.add("screenshots.stop"); watching = false; }
    bool isWatching() const override { return watching; }
    void finishThumbnailDismiss() override { log_.add("screenshots.dismissThumbnail"); }
    bool watching = false;

private:
    CallLog& log_;
};

class FakeScreenshotEditor : public IScreenshotEditorController {
public:
    explicit FakeScreenshotEditor(CallLog& log) : log_(log) {}
    // The path goes into the entry unchanged, and no file is opened.
    void open(const QString& path) override { log_.add("editor.open(" + path.toStdString() + ")"); }
    void close() override { log_.add("editor.close"); }

private:
    CallLog& log_;
};

}  // namespace tolva::test
