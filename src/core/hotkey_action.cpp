/*
 * Answers questions about shortcut actions and their groups from two constant tables, one row per
 * enum value. The enum value doubles as the row index, so a property is a plain array access,
 * while going from text to a value scans the raw names. Reading JSON passes through that same
 * scan, and writing emits the raw name, so the two round-trip. The list of actions and the map of
 * default combinations are built on first use and then shared for the life of the program.
 */
#include "core/hotkey_action.h"

#include <nlohmann/json.hpp>

namespace tolva {
namespace {

// Both strings are turned into QString as Latin-1, so a character outside that set would come out
// garbled.
struct CategoryRow {
    const char* raw;
    const char* title;
};

// Indexed by Category::Value, so the rows must follow the enum: pins, media, screen, notes,
// window, app. A surplus row does not compile, but a forgotten one does and leaves null strings at
// the end.
constexpr CategoryRow kCategories[HotkeyAction::Category::count] = {
    {"pins", "Pins & Capture"},      {"media", "Video"},
    {"screen", "Screen Drawing"},    {"notes", "Notes & Calendar"},
    {"window", "Window Management"}, {"app", "App"},
};

// One action's fixed data. The raw name is also the stored JSON form, so changing it makes
// documents written earlier unreadable for that action, while title and detail can change freely.
struct ActionRow {
    const char* raw;
    const char* title;
    HotkeyAction::Category::Value category;
    // A Mac virtual key code as listed in KeyCodeNames. Zero is a real key there (A, used by
    // toggleAnnotation), so it cannot serve as a mark for "no key".
    std::uint32_t defaultKeyCode;
    // The raw bits of a ModifierSet. Several actions share a key and differ only here: snip is key
    // 1 with 3, livePin is key 1 with 7.
    std::uint32_t defaultModifiers;
    const char* symbolName;
    const char* detail;
};

using C = HotkeyAction::Category;

// In the order of HotkeyAction::Value; every action exactly once.
constexpr ActionRow kActions[HotkeyAction::count] = {
    {"snip", "Snip and Pin", C::pins, 1, 3, "viewfinder",
     "Dim the screen and drag to pin a region on top of every window."},
    {"livePin", "Live Pin", C::pins, 1, 7, "dot.radiowaves.left.and.right",
     "Drag a region or click a window to pin a copy that refreshes about once a second."},
    {"delayedSnip", "Snip in 3 Seconds", C::pins, 2, 7, "timer",
     "Wait three seconds before showing the snip selection overlay."},
    {"scrollingSnip", "Scrolling Screenshot", C::pins, 5, 7, "scroll",
     "Select a region, scroll the content, and add frames to stitch a tall screenshot."},
    {"repeatSnip", "Repeat Last Snip", C::pins, 15, 3, "arrow.clockwise",
     "Capture the same region as your last snip without dragging it again."},
    {"pinClipboard", "Pin from Clipboard", C::pins, 9, 7, "doc.on.clipboard",
     "Pin an image, image file, or text copied to the clipboard."},
    {"ocrRegion", "Copy Text from Screen", C::pins, 31, 3, "text.viewfinder",
     "Select part of the screen, copy its recognized text, and show a preview you can dismiss."},
    {"closePin", "Close Focused Pin", C::pins, 13, 3, "xmark.rectangle",
     "Close the key pin, or the most recently used pin if none is focused."},
    {"closeAllPins", "Close All Pins", C::pins, 7, 7, "rectangle.stack.badge.minus",
     "Dismiss and discard every pin."},
    {"toggleClickThrough", "Toggle Click-Through", C::pins, 35, 3, "cursorarrow.click",
     "Let clicks pass through the focused pin."},
    {"toggleAnnotation", "Toggle Annotation", C::pins, 0, 3, "pencil.tip",
     "Show the pen and text tools for the focused pin."},
    {"openMedia", "Watch Video", C::media, 9, 3, "play.rectangle",
     "Open or close the resizable, transparent video window above other apps."},
    {"hideMedia", "Hide/Show Video", C::media, 4, 3, "eye.slash",
     "Slide the floating video off the right edge; press again to bring it back to its previous position."},
    {"screenDraw", "Screen Drawing", C::screen, 2, 3, "pencil.and.outline",
     "Draw over every display. Click-through keeps the ink visible while clicks reach apps behind it."},
    {"notes", "Floating Notes", C::notes, 45, 3, "note.text",
     "Show a floating notepad that keeps your text between sessions."},
    {"calendar", "Mini Calendar", C::notes, 8, 3, "calendar",
     "Look up dates and weekdays in a small month calendar. It does not store events."},
    {"placementMode", "Place Window with Mouse", C::window, 7, 3, "rectangle.dashed",
     "Hold the shortcut, move slightly in the small wheel that appears at the pointer, and release to place "
     "the focused window."},
    {"commandLauncher", "Show All Actions", C::app, 37, 3, "square.grid.2x2",
     "Open a clickable grid of every action, with live on/off state."},
};

// Counts from the top of kActions, so position decides membership: calendar at index 15 is the
// last one in, placementMode at 16 and commandLauncher at 17 stay out. Inserting an action earlier
// pushes calendar off the wheel.
constexpr std::size_t kWheelActionCount = 16;

// The index is not checked; it holds for the named enum values, which run from 0 to count - 1.
const ActionRow& row(HotkeyAction a) { return kActions[static_cast<HotkeyAction::Value>(a)]; }

// A template because the ordered and the plain JSON type are distinct and both readers need the
// same body.
template <typename Json>
std::optional<HotkeyAction> readAction(const Json& j) {
    // Must come before get<std::string>(), which throws on a value of another type.
    if (!j.is_string()) return std::nullopt;
    return HotkeyAction::fromRawValue(QString::fromStdString(j.template get<std::string>()));
}

}  // namespace

// An exact, case-sensitive comparison against the six raw names; text that matches no row gives
// nothing.
std::optional<HotkeyAction::Category> HotkeyAction::Category::fromRawValue(QStringView raw) {
    for (std::size_t i = 0; i < count; ++i) {
        // The row index is the enum value, so the cast is valid for every i below count.
        if (raw == QLatin1String(kCategories[i].raw)) return Category(static_cast<Value>(i));
    }
    return std::nullopt;
}

const std::array<HotkeyAction::Category, HotkeyAction::Category::count>& HotkeyAction::Category::allCases() {
    // Written out by hand in enum order; a new category has to be added here as well as to the
    // table.
    static const std::array<Category, count> cases = {pins, media, screen, notes, window, app};
    return cases;
}

QString HotkeyAction::Category::rawValue() const { return QString::fromLatin1(kCategories[value_].raw); }
QString HotkeyAction::Category::title() const { return QString::fromLatin1(kCategories[value_].title); }

// Searches the action table only. The text "notes" names both an action (index 14) and a category
// (index 3), and the function called decides which one is meant.
std::optional<HotkeyAction> HotkeyAction::fromRawValue(QStringView raw) {
    for (std::size_t i = 0; i < count; ++i) {
        if (raw == QLatin1String(kActions[i].raw)) return HotkeyAction(static_cast<Value>(i));
    }
    return std::nullopt;
}

const std::array<HotkeyAction, HotkeyAction::count>& HotkeyAction::allCases() {
    static const std::array<HotkeyAction, count> cases = [] {
        // HotkeyAction has no default constructor, so the array needs a value for each element
        // before the loop can assign the real ones. When count grows, this list must grow with it
        // or the code stops compiling.
        std::array<HotkeyAction, count> a{snip, snip, snip, snip, snip, snip, snip, snip, snip,
                                          snip, snip, snip, snip, snip, snip, snip, snip, snip};
        for (std::size_t i = 0; i < count; ++i) a[i] = HotkeyAction(static_cast<Value>(i));
        return a;
    }();
    return cases;
}

const std::unordered_map<HotkeyAction, KeyCombo>& HotkeyAction::defaultCombos() {
    // Built once, on the first call; initialization of a local static is thread-safe, and the map
    // is only read afterwards.
    static const std::unordered_map<HotkeyAction, KeyCombo> combos = [] {
        std::unordered_map<HotkeyAction, KeyCombo> m;
        for (HotkeyAction a : allCases()) {
            // The actions are distinct keys, so each emplace inserts and the map ends with count
            // entries.
            m.emplace(a, KeyCombo(row(a).defaultKeyCode, ModifierSet(row(a).defaultModifiers)));
        }
        return m;
    }();
    return combos;
}

QString HotkeyAction::rawValue() const { return QString::fromLatin1(row(*this).raw); }
QString HotkeyAction::title() const { return QString::fromLatin1(row(*this).title); }
QString HotkeyAction::detail() const { return QString::fromLatin1(row(*this).detail); }
QString HotkeyAction::symbolName() const { return QString::fromLatin1(row(*this).symbolName); }
HotkeyAction::Category HotkeyAction::category() const { return row(*this).category; }
bool HotkeyAction::appearsInRadialMenu() const {
    // Compares the enum value itself, which is also the row position.
    return static_cast<std::size_t>(value_) < kWheelActionCount;
}

// The std::string converts implicitly to a JSON string value.
nlohmann::ordered_json hotkeyActionToJson(HotkeyAction action) { return action.rawValue().toStdString(); }
std::optional<HotkeyAction> hotkeyActionFromJson(const nlohmann::ordered_json& j) { return readAction(j); }
std::optional<HotkeyAction> hotkeyActionFromJson(const nlohmann::json& j) { return readAction(j); }

}  // namespace tolva
