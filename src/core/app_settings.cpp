/*
 * Reads, writes and compares the settings record as JSON. decode() bounds the nesting, parses the
 * bytes and hands the tree to fromJson(), which starts from the defaults and overlays each
 * section; an unreadable section either fails the whole read or keeps its default, depending on
 * the section. decodeSalvaging() calls fromJson() repeatedly and uses the section names it reports
 * to decide what to trim from the document. Shortcuts are merged from the defaults, the stored
 * table and the cleared names, so an action the file does not mention still gets its default.
 */
#include "core/app_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_fields.h"

namespace tolva {

using json_fields::Json;
using json_fields::present;

namespace {

// Our deepest value is seven levels down (capture → presets → preset → region
// → selection → point); anything nested far deeper is not a settings document,
// and refusing it up front keeps every later walk of the tree shallow.
constexpr int kMaxNesting = 128;

// Scans the raw bytes before any parsing, skipping strings so that brackets inside them do not
// count. With a limit of 128 the 129th open bracket is refused. Brackets are not matched by kind;
// malformed text is left to the parser.
bool nestingWithin(QByteArrayView bytes, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            // The character after a backslash is consumed here, so an escaped quote does not end
            // the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Bindings that were the defaults of earlier versions; a stored binding equal
// to one of them moves to the action's current default at every reading.
struct LegacyBinding {
    HotkeyAction action;
    KeyCombo old;
};
const LegacyBinding kLegacyBindings[] = {
    {HotkeyAction::livePin, KeyCombo(15, ModifierSet(3))},
    {HotkeyAction::repeatSnip, KeyCombo(1, ModifierSet(7))},
    {HotkeyAction::calendar, KeyCombo(8, ModifierSet(7))},
    {HotkeyAction::closePin, KeyCombo(7, ModifierSet(3))},
    {HotkeyAction::placementMode, KeyCombo(46, ModifierSet(3))},
};

bool isActionRawValue(const QString& raw) { return HotkeyAction::fromRawValue(raw).has_value(); }

// One unreadable entry fails the whole table. Names that match no action are still accepted here
// and are removed later by rebuildHotkeys().
std::optional<AppSettings::HotkeyMap> readStoredHotkeys(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    AppSettings::HotkeyMap stored;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const auto combo = keyComboFromJson(it.value());
        // A combination no keyboard can press is no shortcut: it cannot be
        // read, and the action takes its default alone.
        if (!combo || !combo->isPressable()) return std::nullopt;
        stored[QString::fromStdString(it.key())] = *combo;
    }
    return stored;
}

std::optional<std::set<QString>> readCleared(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::set<QString> cleared;
    for (const Json& member : v) {
        const auto text = json_fields::readString(member);
        if (!text) return std::nullopt;
        cleared.insert(*text);
    }
    return cleared;
}

// The order of steps decides the result: stored bindings override defaults, then cleared names
// remove their action even if it also has a stored binding, and only then are legacy bindings
// replaced. Starting from the defaults is what gives an action missing from both inputs its
// shortcut.
void rebuildHotkeys(const AppSettings::HotkeyMap& stored, const std::set<QString>& storedCleared, AppSettings& out) {
    AppSettings::HotkeyMap table = AppSettings::defaultHotkeys();
    for (const auto& [raw, combo] : stored) table[raw] = combo;
    for (const QString& raw : storedCleared) table.erase(raw);
    for (const LegacyBinding& legacy : kLegacyBindings) {
        // A cleared action has already left the table, so the legacy step cannot bring its
        // shortcut back.
        const auto it = table.find(legacy.action.rawValue());
        if (it != table.end() && it->second == legacy.old)
            it->second = HotkeyAction::defaultCombos().at(legacy.action);
    }
    // Unknown names leave both collections, so a record that is read and written again loses them.
    std::erase_if(table, [](const auto& entry) { return !isActionRawValue(entry.first); });
    std::set<QString> cleared = storedCleared;
    std::erase_if(cleared, [](const QString& raw) { return !isActionRawValue(raw); });
    out.hotkeys = std::move(table);
    out.clearedHotkeys = std::move(cleared);
}

// A section whose damage fails the whole document.
template <typename T, typename Reader>
bool readStrict(const Json& doc, const char* key, T& field, Reader reader, SettingsCodingError* error) {
    const Json* v = present(doc, key);
    // An absent section is a success and leaves the field as the caller set it, which in
    // fromJson() means the default.
    if (!v) return true;
    std::optional<T> read;
    try {
        read = reader(*v);
    } catch (const nlohmann::json::exception&) {
        read.reset();
    }
    if (read) {
        field = std::move(*read);
        return true;
    }
    // The reported place is the top-level key, not the inner field at fault; decodeSalvaging()
    // looks the section up by this name.
    if (error) *error = {SettingsCodingError::Kind::unreadableValue, key};
    return false;
}

// A section whose damage only puts that section back to its default (the
// field already holds it).
template <typename T, typename Reader>
void readLenient(const Json& doc, const char* key, T& field, Reader reader, std::vector<std::string>* absorbed) {
    const Json* v = present(doc, key);
    if (!v) return;
    std::optional<T> read;
    try {
        read = reader(*v);
    } catch (const nlohmann::json::exception&) {
        read.reset();
    }
    // The field is assigned only after a complete read, so a damaged section never leaves it half
    // changed. The name added to absorbed is how decodeSalvaging() learns which section fell back.
    if (read) field = std::move(*read);
    else if (absorbed) absorbed->push_back(key);
}

// The first number of the tree that is not finite, with its path.
bool findNonFinite(const Json& j, std::string& path) {
    if (j.is_number_float()) return !std::isfinite(j.get<double>());
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Each level extends a copy of the path, and only a hit moves it back, so branches
            // without a hit leave path unchanged. A NaN as the second element of array "b" in
            // object "a" is reported as "a.b[1]".
            std::string sub = path.empty() ? it.key() : path + "." + it.key();
            if (findNonFinite(it.value(), sub)) {
                path = std::move(sub);
                return true;
            }
        }
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::string sub = path + "[" + std::to_string(i) + "]";
            if (findNonFinite(j[i], sub)) {
                path = std::move(sub);
                return true;
            }
        }
    }
    return false;
}

template <typename Map>
Map normalizedKeys(const Map& m) {
    Map out;
    for (const auto& [k, v] : m) out.emplace(k.normalized(QString::NormalizationForm_C), v);
    return out;
}

std::set<QString> normalizedMembers(const std::set<QString>& s) {
    std::set<QString> out;
    for (const QString& m : s) out.insert(m.normalized(QString::NormalizationForm_C));
    return out;
}

bool sameMembers(const std::set<QString>& a, const std::set<QString>& b) {
    if (a == b) return true;
    // Sizes are compared before normalizing, so a set holding both the composed and the decomposed
    // form of a name differs from a set holding just one of them.
    if (a.size() != b.size()) return false;
    return normalizedMembers(a) == normalizedMembers(b);
}

}  // namespace

const AppSettings& AppSettings::defaults() {
    // Built on the first call and then shared; the language runs this initializer once even when
    // threads make that first call together.
    static const AppSettings record = [] {
        AppSettings s;
        s.hotkeys = defaultHotkeys();
        s.placement = PlacementPreferences();
        s.screenDraw = ScreenDrawPreferences();
        s.translate = TranslatePreferences();
        return s;
    }();
    return record;
}

AppSettings::HotkeyMap AppSettings::defaultHotkeys() {
    HotkeyMap map;
    for (const auto& [action, combo] : HotkeyAction::defaultCombos()) map[action.rawValue()] = combo;
    return map;
}

std::optional<KeyCombo> AppSettings::combo(HotkeyAction action) const {
    const auto it = hotkeys.find(action.rawValue());
    if (it == hotkeys.end()) return std::nullopt;
    return it->second;
}

// Keeps an action in at most one of the two collections. Erasing the binding alone would not last:
// rebuildHotkeys() starts from the defaults, so without the cleared mark the default would return
// at the next reading.
void AppSettings::setCombo(std::optional<KeyCombo> combo, HotkeyAction action) {
    const QString raw = action.rawValue();
    if (combo) {
        hotkeys[raw] = *combo;
        clearedHotkeys.erase(raw);
    } else {
        hotkeys.erase(raw);
        clearedHotkeys.insert(raw);
    }
}

void AppSettings::resetHotkeys() {
    hotkeys = defaultHotkeys();
    clearedHotkeys.clear();
}

// Groups actions by the text their shortcut displays, not by the combination itself, so two
// combinations shown alike count as a conflict. Actions without a shortcut join no group, and each
// action can appear in the result only once.
std::vector<HotkeyAction> AppSettings::conflictingActions() const {
    std::map<QString, std::vector<HotkeyAction>> byText;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        if (const auto c = combo(action)) byText[c->displayString()].push_back(action);
    }
    std::vector<HotkeyAction> result;
    for (const auto& [text, actions] : byText) {
        if (actions.size() >= 2) result.insert(result.end(), actions.begin(), actions.end());
    }
    // Raw values are ASCII letters: QString's order is character-code order.
    std::sort(result.begin(), result.end(),
              [](HotkeyAction a, HotkeyAction b) { return a.rawValue() < b.rawValue(); });
    return result;
}

std::optional<nlohmann::ordered_json> AppSettings::toJson(SettingsCodingError* error) const {
    Json doc = Json::object();

    // Bindings still at their default are written too. A stored binding overrides the default when
    // read, so a changed default reaches existing files only through kLegacyBindings.
    Json table = Json::object();
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        if (const auto c = combo(action)) table[action.rawValue().toStdString()] = keyComboToJson(*c);
    }
    // Entries that name no action appear only in records built in memory.
    for (const auto& [raw, c] : hotkeys) {
        if (!isActionRawValue(raw)) table[raw.toStdString()] = keyComboToJson(c);
    }
    doc["hotkeys"] = std::move(table);

    Json cleared = Json::array();
    for (const QString& raw : clearedHotkeys) cleared.push_back(raw.toStdString());
    doc["clearedHotkeys"] = std::move(cleared);

    doc["windowGap"] = windowGap;
    doc["launchAtLogin"] = launchAtLogin;
    doc["capture"] = capture.toJson();
    doc["float"] = floating.toJson();
    doc["media"] = media.toJson();
    doc["clipboard"] = clipboard.toJson();
    doc["placement"] = tolva::toJson(placement);
    doc["annotation"] = annotation.toJson();
    doc["screenDraw"] = tolva::toJson(screenDraw);
    doc["notes"] = tolva::toJson(notes);
    doc["calendar"] = tolva::toJson(calendar);
    doc["translate"] = tolva::toJson(translate);
    doc["screenshots"] = screenshots.toJson();
    doc["hasCompletedOnboarding"] = hasCompletedOnboarding;

    // The JSON library would write not-a-number as null; refuse instead.
    std::string path;
    if (findNonFinite(doc, path)) {
        if (error) *error = {SettingsCodingError::Kind::nonFiniteNumber, path};
        return std::nullopt;
    }
    return doc;
}

std::optional<QByteArray> AppSettings::encode(SettingsCodingError* error) const {
    const auto doc = toJson(error);
    if (!doc) return std::nullopt;
    // An indent of -1 gives compact output on one line. The replace handler substitutes U+FFFD for
    // invalid UTF-8, where the library's default handler would throw.
    const std::string text = doc->dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<AppSettings> AppSettings::fromJson(const Json& doc, SettingsCodingError* error,
                                                 std::vector<std::string>* absorbed) {
    if (!doc.is_object()) {
        if (error) *error = {SettingsCodingError::Kind::notAnObject, {}};
        return std::nullopt;
    }
    const AppSettings& defaults = AppSettings::defaults();
    AppSettings s = defaults;

    // Both parts go into locals because the final table depends on the two together; with neither
    // present, rebuildHotkeys() still yields the defaults.
    HotkeyMap stored;
    std::set<QString> cleared;
    if (!readStrict(doc, "hotkeys", stored, readStoredHotkeys, error)) return std::nullopt;
    if (!readStrict(doc, "clearedHotkeys", cleared, readCleared, error)) return std::nullopt;
    rebuildHotkeys(stored, cleared, s);

    // The chain stops at the first failure, so error names the first unreadable section in this
    // order.
    const bool strictOk =
        readStrict(doc, "windowGap", s.windowGap, json_fields::readDouble, error) &&
        readStrict(doc, "launchAtLogin", s.launchAtLogin, json_fields::readBool, error) &&
        readStrict(doc, "capture", s.capture, CapturePreferences::fromJson, error) &&
        readStrict(doc, "float", s.floating, FloatPreferences::fromJson, error) &&
        readStrict(doc, "media", s.media, MediaPreferences::fromJson, error);
    if (!strictOk) return std::nullopt;

    readLenient(doc, "clipboard", s.clipboard, ClipboardPreferences::fromJson, absorbed);
    readLenient(doc, "placement", s.placement, placementPreferencesFromJson, absorbed);

    // Strict and lenient sections alternate, so absorbed may already hold names when a later
    // strict section fails the read.
    if (!readStrict(doc, "annotation", s.annotation, AnnotationPreferences::fromJson, error)) return std::nullopt;

    readLenient(doc, "screenDraw", s.screenDraw, screenDrawPreferencesFromJson, absorbed);
    readLenient(doc, "notes", s.notes, notePreferencesFromJson, absorbed);
    readLenient(doc, "calendar", s.calendar, calendarPreferencesFromJson, absorbed);
    readLenient(doc, "translate", s.translate, translatePreferencesFromJson, absorbed);
    readLenient(doc, "screenshots", s.screenshots, ScreenshotPreferences::fromJson, absorbed);

    if (!readStrict(doc, "hasCompletedOnboarding", s.hasCompletedOnboarding, json_fields::readBool, error))
        return std::nullopt;
    return s;
}

namespace {

// Other encoders write numbers that are not finite as bare words, which are
// no JSON, and a number no double holds fails the whole parse.
QByteArray nonFiniteNumbersAsText(QByteArrayView bytes) {
    static constexpr std::string_view kWords[] = {"-Infinity", "Infinity", "NaN"};
    QByteArray out;
    out.reserve(bytes.size() + 16);
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            out += c;
            // Copies the escaped character along with its backslash, so an escaped quote does not
            // end the string.
            if (c == '\\' && i + 1 < bytes.size()) out += bytes[++i];
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        // A digit or sign right after a letter or digit belongs to a token already examined from
        // its start, such as the exponent of 1e5.
        if ((c == '-' || (c >= '0' && c <= '9')) && (i == 0 || !std::isalnum(static_cast<unsigned char>(bytes[i - 1])))) {
            qsizetype end = i + 1;
            while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == '.' ||
                                          bytes[end] == 'e' || bytes[end] == 'E' || bytes[end] == '+' ||
                                          bytes[end] == '-'))
                ++end;
            const std::string token(bytes.data() + i, std::size_t(end - i));
            // 1e999 overflows to infinity and is written as "1e999" in quotes. For -Infinity the
            // token is just the minus sign, which strtod reads as 0, so it falls through to the
            // word test below.
            if (!std::isfinite(std::strtod(token.c_str(), nullptr))) {
                out += '"' + QByteArray::fromStdString(token) + '"';
                i = end - 1;
                continue;
            }
        }
        bool replaced = false;
        for (std::string_view word : kWords) {
            if (bytes.size() - i >= qsizetype(word.size()) &&
                std::string_view(bytes.data() + i, word.size()) == word) {
                out += '"';
                out += QByteArray(word.data(), qsizetype(word.size()));
                out += '"';
                // Stops on the word's last character because the loop's own increment steps past
                // it.
                i += qsizetype(word.size()) - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += c;
    }
    return out;
}

// Whether `name` reads in `doc`: the record reads without naming it.
bool sectionReads(const nlohmann::ordered_json& doc, const std::string& name) {
    SettingsCodingError failure;
    std::vector<std::string> sections;
    if (AppSettings::fromJson(doc, &failure, &sections))
        return std::find(sections.begin(), sections.end(), name) == sections.end();
    // A failure in another section counts as this one reading. That holds because
    // decodeSalvaging() passes either the first strict section that fails, or a lenient one once
    // all strict sections read, so the reading always gets as far as name.
    return failure.where != name;
}

}  // namespace

std::optional<AppSettings> AppSettings::decodeSalvaging(QByteArrayView bytes, SettingsCodingError* error,
                                                        std::vector<std::string>* absorbed) {
    if (!nestingWithin(bytes, kMaxNesting)) {
        if (error) *error = {SettingsCodingError::Kind::notJson, {}};
        return std::nullopt;
    }
    nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        // As texts, the words fail their fields' readers, which name them.
        const QByteArray cleaned = nonFiniteNumbersAsText(bytes);
        parsed = nlohmann::json::parse(cleaned.begin(), cleaned.end(), nullptr, /*allow_exceptions=*/false);
    }
    if (parsed.is_discarded()) {
        if (error) *error = {SettingsCodingError::Kind::notJson, {}};
        return std::nullopt;
    }
    Json doc(parsed);
    std::vector<std::string> dropped;
    std::set<std::string> rebuilt;
    // Each round takes the section the reader names (failed, or fell back to
    // its default) and rebuilds it member by member, keeping each member
    // that reads; a section named again after that, or not an object, goes.
    for (std::size_t round = 0; round <= 2 * doc.size() + 1; ++round) {
        SettingsCodingError failure;
        std::vector<std::string> sections;
        std::optional<AppSettings> read = fromJson(doc, &failure, &sections);
        // Only a reading in which no section fell back is returned. The dropped names are handed
        // to the caller at this point alone, so a failed salvage leaves absorbed untouched.
        if (read && sections.empty()) {
            if (absorbed) absorbed->insert(absorbed->end(), dropped.begin(), dropped.end());
            return read;
        }
        // Only an unreadable value names a section to work on; any other failure ends the salvage.
        if (!read && failure.kind != SettingsCodingError::Kind::unreadableValue) {
            if (error) *error = failure;
            return std::nullopt;
        }
        // A strict failure yields no record, so lenient sections get their turn only after every
        // strict one reads.
        const std::string name = read ? sections.front() : failure.where;
        const auto it = doc.find(name);
        if (it == doc.end()) break;
        // Each member costs a reading of the whole record: a section far
        // larger than any we write goes whole.
        constexpr std::size_t kMaximumMembers = 256;
        if (!it->is_object() || it->size() > kMaximumMembers || rebuilt.count(name)) {
            dropped.push_back(name);
            doc.erase(name);
            continue;
        }
        // Marked before the rebuild, so a section that is still reported afterwards is removed
        // whole instead of being rebuilt again.
        rebuilt.insert(name);
        // A copy is needed because the loop below overwrites doc[name], the very object that it
        // points to.
        const Json section = *it;
        Json kept = Json::object();
        for (auto member = section.begin(); member != section.end(); ++member) {
            // Each member is tried together with those kept so far. For "annotation" holding a
            // text as penColorIndex and 2 as penWidthIndex, the first trial fails and
            // "annotation.penColorIndex" is recorded as dropped; the second passes, leaving a
            // section with penWidthIndex alone.
            Json trial = kept;
            trial[member.key()] = member.value();
            doc[name] = trial;
            if (sectionReads(doc, name)) kept = std::move(trial);
            else dropped.push_back(name + "." + member.key());
        }
        doc[name] = kept;
    }
    if (error) *error = {SettingsCodingError::Kind::notJson, {}};
    return std::nullopt;
}

std::optional<AppSettings> AppSettings::decode(QByteArrayView bytes, SettingsCodingError* error,
                                               std::vector<std::string>* absorbed) {
    if (!nestingWithin(bytes, kMaxNesting)) {
        if (error) *error = {SettingsCodingError::Kind::notJson, {}};
        return std::nullopt;
    }
    // Parsed into the sorted form first: its objects find keys in logarithmic
    // time, so a document with very many keys cannot make parsing quadratic.
    // Duplicate keys: the last value wins.
    const nlohmann::json parsed =
        nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        if (error) *error = {SettingsCodingError::Kind::notJson, {}};
        return std::nullopt;
    }
    // Converting the sorted tree loses the file's key order, which does not matter here because
    // fromJson() looks sections up by name and reads them in its own order.
    return fromJson(Json(parsed), error, absorbed);
}

bool sameHotkeys(const AppSettings::HotkeyMap& a, const AppSettings::HotkeyMap& b) {
    if (a == b) return true;
    if (a.size() != b.size()) return false;
    return normalizedKeys(a) == normalizedKeys(b);
}

// Shortcut names compare by canonical equivalence. windowGap compares exactly, so a record whose
// gap is NaN is not equal even to itself.
bool operator==(const AppSettings& a, const AppSettings& b) {
    return sameHotkeys(a.hotkeys, b.hotkeys) && sameMembers(a.clearedHotkeys, b.clearedHotkeys) &&
           a.windowGap == b.windowGap && a.launchAtLogin == b.launchAtLogin && a.capture == b.capture &&
           a.floating == b.floating && a.media == b.media && a.clipboard == b.clipboard &&
           a.placement == b.placement && a.annotation == b.annotation && a.screenDraw == b.screenDraw &&
           a.notes == b.notes && a.calendar == b.calendar && a.translate == b.translate &&
           a.screenshots == b.screenshots && a.hasCompletedOnboarding == b.hasCompletedOnboarding;
}

}  // namespace tolva
