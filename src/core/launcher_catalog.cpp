/*
 * Turns the application's live activity into the title and flags shown for each action. states()
 * walks HotkeyAction::allCases(), skips the omitted actions and asks state() for the others, so
 * one switch decides every entry. Results are fresh values built from the activity passed in, so a
 * change in the application shows only after another call.
 */
#include "core/launcher_catalog.h"

namespace tolva::LauncherCatalog {
namespace {

// The title follows `active` alone, so a disabled toggle still carries its idle or on wording.
LauncherActionState make(HotkeyAction action, bool active, const char* idle, const char* on, bool enabled) {
    return {action, QString::fromLatin1(active ? on : idle), active, enabled};
}

}  // namespace

const std::set<HotkeyAction>& omittedActions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::set<HotkeyAction> omitted = {HotkeyAction::commandLauncher};
    return omitted;
}

std::vector<LauncherActionState> states(const LauncherActivity& activity) {
    std::vector<LauncherActionState> out;
    for (HotkeyAction a : HotkeyAction::allCases()) {
        if (!omittedActions().contains(a)) out.push_back(state(a, activity));
    }
    return out;
}

LauncherActionState state(HotkeyAction action, const LauncherActivity& a) {
    const bool pins = a.hasPins();
    switch (action) {
        case HotkeyAction::snip:
        case HotkeyAction::livePin:
        case HotkeyAction::delayedSnip:
        case HotkeyAction::scrollingSnip:
        case HotkeyAction::repeatSnip:
        case HotkeyAction::pinClipboard:
        case HotkeyAction::ocrRegion:
            return {action, action.title(), false, true};
        case HotkeyAction::closePin:
        case HotkeyAction::closeAllPins:
            return {action, action.title(), false, pins};
        case HotkeyAction::toggleClickThrough:
            // One switch serves three kinds of target: with no pins and no video window, drawing
            // alone still enables it.
            return make(action, a.isClickThrough, "Enable Click-Through", "Disable Click-Through",
                        pins || a.isMediaOpen || a.isDrawing);
        case HotkeyAction::toggleAnnotation:
            return make(action, a.isAnnotating, "Annotate Focused Pin", "Hide Annotation Tools", pins);
        case HotkeyAction::openMedia:
            return make(action, a.isMediaOpen, "Watch Video", "Close Video Window", true);
        case HotkeyAction::hideMedia:
            // A window slid off the edge still counts as open, so "Show Video Window" can be
            // chosen to bring it back.
            return make(action, a.isMediaHidden, "Hide Video Window", "Show Video Window", a.isMediaOpen);
        case HotkeyAction::screenDraw:
            return make(action, a.isDrawing, "Start Screen Drawing", "Exit Screen Drawing", true);
        case HotkeyAction::notes:
            return make(action, a.isNotesOpen, "Show Notes", "Hide Notes", true);
        case HotkeyAction::calendar:
            return make(action, a.isCalendarOpen, "Show Mini Calendar", "Hide Mini Calendar", true);
        case HotkeyAction::placementMode:
            return make(action, a.isPlacing, "Place Window with Mouse", "Cancel Placement", true);
        // states() never asks for this one, but a direct caller of state() still gets a titled,
        // disabled answer.
        case HotkeyAction::commandLauncher:
            return {action, action.title(), false, false};
    }
    return {action, action.title(), false, false};
}

}  // namespace tolva::LauncherCatalog
