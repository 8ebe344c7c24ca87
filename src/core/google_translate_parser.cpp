/*
 * Pulls the translated text and the detected language out of a reply shaped like
 * [[["Hello","Hola"]],null,"es"]. The JSON parser drives ReplyReader with events: a value gets its
 * role from its parent's role and its place there, then is counted, and an array with a role is
 * pushed as a level that gives roles to its own children. parse asks for the result only after the
 * whole body has been read.
 */
#include "core/google_translate_parser.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

using Json = nlohmann::json;

// Follows the parse events and keeps only the segments' first strings and the
// third top-level element. Nesting is tracked on a small explicit stack, so no
// part of the reply is built as a tree.
class ReplyReader : public nlohmann::json_sax<Json> {
public:
    // Values without a use must still be counted: in the reply above the null at place 1 is what
    // puts the language at place 2.
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }

    bool string(string_t& s) override {
        // The role has to be read before value() raises the count, since a segment's text is known
        // by count 0.
        const Role role = roleOfNextValue();
        value();
        // Pieces are joined in the order they arrive, with nothing put between them.
        if (role == Role::SegmentText) text_ += s;
        if (role == Role::DetectedLanguage) detected_ = std::move(s);
        return true;
    }

    bool start_object(std::size_t) override { return open(false); }
    // Keys are not counted; values inside an object have no role wherever they stand.
    bool key(string_t&) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        failed_ = true;
        return false;
    }

    std::optional<TranslationResult> result() const {
        // A reply such as {} or [null] has no segments array and fails here; one whose segments
        // hold only blanks fails at the empty check below.
        if (failed_ || !hasSegments_) return std::nullopt;
        const QString text = QString::fromStdString(text_).trimmed();
        if (text.isEmpty()) return std::nullopt;
        TranslationResult result{text, std::nullopt};
        if (detected_) result.detectedSourceLanguage = QString::fromStdString(*detected_);
        return result;
    }

private:
    enum class Role { None, TopLevel, Segments, Segment, SegmentText, DetectedLanguage };

    struct Level {
        bool isArray;
        Role role;
        std::size_t count = 0;  // values seen so far inside this level
    };

    // What the next value means, from where it stands.
    Role roleOfNextValue() const {
        if (stack_.empty()) return Role::TopLevel;
        const Level& parent = stack_.back();
        if (!parent.isArray) return Role::None;
        switch (parent.role) {
            case Role::TopLevel:
                if (parent.count == 0) return Role::Segments;
                if (parent.count == 2) return Role::DetectedLanguage;
                return Role::None;
            case Role::Segments:
                return Role::Segment;
            case Role::Segment:
                return parent.count == 0 ? Role::SegmentText : Role::None;
            default:
                return Role::None;
        }
    }

    bool value() {
        if (!stack_.empty()) ++stack_.back().count;
        return true;
    }

    bool open(bool isArray) {
        Role role = roleOfNextValue();
        value();
        // Only arrays can play the roles of the reply's structure.
        if (!isArray || role == Role::SegmentText || role == Role::DetectedLanguage) role = Role::None;
        if (role == Role::Segments) hasSegments_ = true;
        // The first level without a role still gets an entry, so that its children find None;
        // arrays and objects below it are only counted. In [[["a",[[1]]]]] the array after "a" is
        // pushed and the one inside it raises ignoredDepth_ to 1.
        if (role == Role::None && !stack_.empty() && stack_.back().role == Role::None) {
            ++ignoredDepth_;  // deep, uninteresting nesting costs no stack entry
            return true;
        }
        stack_.push_back({isArray, role});
        return true;
    }

    bool close() {
        // Ignored levels lie inside the last stack entry, so they close first; popping while one
        // is open would end that entry too early. The parser sends matching opens and closes, so
        // an entry is left to pop below.
        if (ignoredDepth_ > 0) {
            --ignoredDepth_;
            return true;
        }
        stack_.pop_back();
        return true;
    }

    std::vector<Level> stack_;
    std::size_t ignoredDepth_ = 0;
    bool hasSegments_ = false;
    bool failed_ = false;
    std::string text_;
    std::optional<std::string> detected_;
};

}  // namespace

std::optional<TranslationResult> GoogleTranslateParser::parse(const QByteArray& body) {
    ReplyReader reader;
    // Strict mode also refuses text after the closing bracket. Whatever was collected before an
    // error is dropped with the reader.
    const bool ok = Json::sax_parse(body.cbegin(), body.cend(), &reader, nlohmann::json::input_format_t::json,
                                    /*strict=*/true);
    if (!ok) return std::nullopt;
    return reader.result();
}

}  // namespace tolva
