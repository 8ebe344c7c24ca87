#pragma once

#include <optional>

#include <QString>

namespace tolva {

// One URL of the "tarnwick" scheme, read into the command it asks for. URLs
// come from other programs, so the reading is strict: the exact scheme, a
// known host, and nothing of the URL reaches a shell or a path.
struct DeepLink {
    enum class Command {
        showActions,
        mediaHide,
        mediaShow,
        mediaToggle,
        toggleDraw,
        toggleNotes,
        toggleCalendar,
        showTranslator,
        openVideo,
    };

    Command command;
    // openVideo: the value of the first query item named exactly "url", when
    // it has one (percent-decoded). Empty means: ask the user for a link.
    std::optional<QString> videoLink;

    // None for anything to ignore: another scheme, no host, an unknown host,
    // an unknown media path, or an overlong URL.
    static std::optional<DeepLink> parse(const QString& url);

    static constexpr int kMaxLength = 32 * 1024;
};

}  // namespace tolva
