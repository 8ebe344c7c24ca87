#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace tolva {

// The plain-text copy.
struct ClipboardPreferences {
    // After a copy in another application, rich text on the clipboard is
    // replaced by plain text.
    bool stripFormattingOnCopy = true;

    nlohmann::ordered_json toJson() const;
    static std::optional<ClipboardPreferences> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const ClipboardPreferences&, const ClipboardPreferences&) = default;
};

}  // namespace tolva
