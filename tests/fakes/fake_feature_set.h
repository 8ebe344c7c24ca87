/*
 * Builds a complete FeatureSet out of fakes. The constructor creates each fake over the shared
 * log, keeps its concrete pointer here and hands the same object to `set`. Because there is one
 * log, a test can check the order of calls across features.
 */
#pragma once

#include "app/feature_set.h"
#include "fakes/fake_feature_controllers.h"

namespace tolva::test {

// A FeatureSet made of fakes that all write to one CallLog, with typed access
// to each fake for setting up state.
struct FakeFeatureSet {
    // Declared before `set`: members are destroyed in reverse order, so the log still exists while
    // the fakes are destroyed.
    CallLog log;
    FeatureSet set;
    // These pointers only borrow. `set` owns the objects, so each pointer is good until `set` is
    // destroyed or its member is reset.
    FakeCompare* compare;
    FakeRadial* radial;
    FakeScrolling* scrolling;
    FakeFloats* floats;
    FakeMedia* media;
    FakePlacement* placement;
    FakeScreenDraw* draw;
    FakeNotes* notes;
    FakeCalendar* calendar;
    FakeTranslator* translator;
    FakeLauncher* launcher;
    FakeScreenshotWatcher* screenshotWatcher;
    FakeScreenshotEditor* screenshotEditor;
    FakeSnip* snip;
    FakeOcrPreview* ocrPreview;
    FakeOcrRegion* ocrRegion;

    FakeFeatureSet() {
        // The inner assignment keeps the concrete type before `reset` takes the object over.
        set.compare.reset(compare = new FakeCompare(log));
        set.radial.reset(radial = new FakeRadial(log));
        set.scrolling.reset(scrolling = new FakeScrolling(log));
        set.floats.reset(floats = new FakeFloats(log));
        set.media.reset(media = new FakeMedia(log));
        set.placement.reset(placement = new FakePlacement(log));
        set.draw.reset(draw = new FakeScreenDraw(log));
        set.notes.reset(notes = new FakeNotes(log));
        set.calendar.reset(calendar = new FakeCalendar(log));
        set.translator.reset(translator = new FakeTranslator(log));
        set.launcher.reset(launcher = new FakeLauncher(log));
        set.screenshotWatcher.reset(screenshotWatcher = new FakeScreenshotWatcher(log));
        set.screenshotEditor.reset(screenshotEditor = new FakeScreenshotEditor(log));
        set.snip.reset(snip = new FakeSnip(log));
        set.ocrPreview.reset(ocrPreview = new FakeOcrPreview(log));
        set.ocrRegion.reset(ocrRegion = new FakeOcrRegion(log));
    }
};

}  // namespace tolva::test
