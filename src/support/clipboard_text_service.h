#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "platform/clipboard.h"
#include "platform/key_down_monitor.h"
#include "platform/scheduler.h"

namespace tolva {

class HUD;

// Removes formatting from what the user copies: shortly after Ctrl+C in any
// application, rich clipboard contents (HTML or RTF) are replaced by their
// plain text and the toast "Formatting removed" confirms it. Contents marked
// as concealed, transient, generated or as a password are never touched.
// Lives on the GUI thread.
class ClipboardTextService {
public:
    // `enabled` reads the setting that turns the feature on; it is asked at
    // every key press and before every change.
    ClipboardTextService(std::function<bool()> enabled, IKeyDownMonitor& keys, IClipboard& clipboard,
                         IScheduler& scheduler, HUD& hud);
    ~ClipboardTextService();
    ClipboardTextService(const ClipboardTextService&) = delete;
    ClipboardTextService& operator=(const ClipboardTextService&) = delete;

    // Starts watching when the setting is on; otherwise the same as stop().
    void start();
    // Drops the pending check and stops watching.
    void stop();
    bool isWatching() const { return watching_; }

    static constexpr double kCopyDelay = 0.14;
    // How long to wait for the copying application to take the clipboard
    // when it has not done so by the end of the delay.
    static constexpr double kOwnerChangeWait = 0.5;
    static constexpr double kToastDuration = 0.35;
    static constexpr double kToastFadeDuration = 1.0;
    // Rich data larger than this is not parsed.
    static constexpr qsizetype kMaxRichBytes = 8 * 1024 * 1024;

    // Whether a key press is Ctrl+C (exactly Control among Shift, Control,
    // Alt and Super; the C position or a key typing "c").
    static bool isCopyKey(const IKeyDownMonitor::KeyDown& key);
    // The plain text of rich clipboard data of `mimeType`, if it has any.
    static std::optional<QString> textOfRichData(const QString& mimeType, const QByteArray& data);

private:
    void handle(const IKeyDownMonitor::KeyDown& key);
    void afterDelay();
    void clipboardChanged();
    void stripFormattingIfNeeded();
    std::optional<QString> plainText() const;

    std::function<bool()> enabled_;
    IKeyDownMonitor& keys_;
    IClipboard& clipboard_;
    HUD& hud_;
    ScheduledTask copyTask_;
    ScheduledTask ownerWait_;
    std::uint64_t changeAtPress_ = 0;
    bool watching_ = false;
};

}  // namespace tolva
