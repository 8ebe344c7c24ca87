#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <nlohmann/json.hpp>

#include "core/annotation_preferences.h"
#include "core/calendar_preferences.h"
#include "core/capture_preferences.h"
#include "core/clipboard_preferences.h"
#include "core/float_preferences.h"
#include "core/hotkey_action.h"
#include "core/key_combo.h"
#include "core/media_preferences.h"
#include "core/note_preferences.h"
#include "core/placement_preferences.h"
#include "core/screen_draw_preferences.h"
#include "core/screenshot_preferences.h"
#include "core/settings_coding_error.h"
#include "core/translate_preferences.h"

namespace tolva {

// The one configuration record: every preference the user sets and the few
// values components remember across launches. A plain value; the settings
// store holds the live instance.
struct AppSettings {
    // Action raw value → its global shortcut.
    using HotkeyMap = std::map<QString, KeyCombo>;

    HotkeyMap hotkeys;
    // Actions whose shortcut the user removed although a default exists.
    std::set<QString> clearedHotkeys;
    // Gap between placed windows, in points.
    double windowGap = 0;
    bool launchAtLogin = false;
    CapturePreferences capture;
    // How new pins open; "float" in the document (a C++ keyword as a name).
    FloatPreferences floating;
    MediaPreferences media;
    ClipboardPreferences clipboard;
    PlacementPreferences placement;
    AnnotationPreferences annotation;
    ScreenDrawPreferences screenDraw;
    NotePreferences notes;
    CalendarPreferences calendar;
    TranslatePreferences translate;
    ScreenshotPreferences screenshots;
    bool hasCompletedOnboarding = false;

    // The default record, built once per run (so the default translation
    // target is taken once).
    static const AppSettings& defaults();
    // A new map of the 18 actions with their default bindings.
    static HotkeyMap defaultHotkeys();

    // The stored binding, or none; looks at neither the defaults nor the
    // cleared set.
    std::optional<KeyCombo> combo(HotkeyAction action) const;
    // With a combination: binds it and un-clears the action. Without: removes
    // the binding and marks the action cleared. Conflicts are not checked.
    void setCombo(std::optional<KeyCombo> combo, HotkeyAction action);
    // Every action back to its default binding, nothing cleared.
    void resetHotkeys();
    // The actions whose shortcut shows the same text as another's, sorted by
    // raw value in character-code order.
    std::vector<HotkeyAction> conflictingActions() const;

    // The settings document. Writing fails only when a number anywhere in the
    // record is not finite. Keys follow the field order; the shortcut table in
    // action order and the cleared set sorted, so equal records give equal
    // bytes.
    std::optional<nlohmann::ordered_json> toJson(SettingsCodingError* error = nullptr) const;
    std::optional<QByteArray> encode(SettingsCodingError* error = nullptr) const;
    // Reading: lenient about absence, strict or forgiving about damage by
    // section; the shortcut table is rebuilt from the defaults, the stored
    // bindings and the cleared list, with the old default bindings moved.
    // `absorbed` receives the keys of sections that were present but could
    // not be read and took their defaults.
    static std::optional<AppSettings> fromJson(const nlohmann::ordered_json& document,
                                               SettingsCodingError* error = nullptr,
                                               std::vector<std::string>* absorbed = nullptr);
    static std::optional<AppSettings> decode(QByteArrayView bytes, SettingsCodingError* error = nullptr,
                                             std::vector<std::string>* absorbed = nullptr);
    // As decode, but damage anywhere puts back only what is damaged: a
    // member of a section that cannot be read takes its default alone (its
    // path, "capture.delay", joins `absorbed`), and a number written as
    // NaN or Infinity reads as absent. Fails only when the bytes are no JSON
    // object at all.
    static std::optional<AppSettings> decodeSalvaging(QByteArrayView bytes, SettingsCodingError* error = nullptr,
                                                      std::vector<std::string>* absorbed = nullptr);

    // Field by field: maps and sets ignore order, texts compare by canonical
    // equivalence, doubles by value (not-a-number equals nothing).
    friend bool operator==(const AppSettings& a, const AppSettings& b);
};

// Whether two shortcut tables hold the same bindings (what re-registering the
// global shortcuts depends on).
bool sameHotkeys(const AppSettings::HotkeyMap& a, const AppSettings::HotkeyMap& b);

}  // namespace tolva
