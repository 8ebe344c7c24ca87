#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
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
//
// What another program copies cannot hold the GUI thread: the clipboard is
// read without waiting (`IClipboard::read`, one deadline for all of it) and
// rich text is converted on a thread of its own. A conversion that takes
// longer than `kConversionLimit` is given up and the clipboard stays as it
// was; while a given-up conversion still runs, later copies are left alone.
class ClipboardTextService {
public:
    // Turns rich data into plain text; runs on a worker thread.
    using Converter = std::function<std::optional<QString>(const QString& mimeType, const QByteArray& data)>;

    // `enabled` reads the setting that turns the feature on; it is asked at
    // every key press and before every change. `convert` defaults to
    // textOfRichData.
    ClipboardTextService(std::function<bool()> enabled, IKeyDownMonitor& keys, IClipboard& clipboard,
                         IScheduler& scheduler, HUD& hud, Converter convert = {});
    ~ClipboardTextService();
    ClipboardTextService(const ClipboardTextService&) = delete;
    ClipboardTextService& operator=(const ClipboardTextService&) = delete;

    // Starts watching when the setting is on; otherwise the same as stop().
    void start();
    // Drops the pending check and stops watching.
    void stop();
    bool isWatching() const { return watching_; }
    // A read of the clipboard or a conversion is under way.
    bool isBusy() const;

    static constexpr double kCopyDelay = 0.14;
    // How long to wait for the copying application to take the clipboard
    // when it has not done so by the end of the delay.
    static constexpr double kOwnerChangeWait = 0.5;
    static constexpr double kToastDuration = 0.35;
    static constexpr double kToastFadeDuration = 1.0;
    // Rich data larger than this is not parsed.
    static constexpr qsizetype kMaxRichBytes = 4 * 1024 * 1024;
    // HTML whose elements nest deeper than this, or that has more elements
    // than this, is not parsed: the time the parser takes grows with the
    // square of the depth, and once it runs it cannot be stopped.
    static constexpr int kMaxHtmlDepth = 256;
    static constexpr int kMaxHtmlElements = 100000;
    // How long the owner of the clipboard has to hand over what is read.
    static constexpr int kReadDeadlineMs = 1000;
    // How long a conversion may take before the clipboard is left alone.
    static constexpr double kConversionLimit = 1.5;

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
    void contentsRead(const ClipboardSnapshot& snapshot);
    void replaceWithText(std::uint64_t changeCount, const QString& text);

    struct Conversion;

    std::function<bool()> enabled_;
    IKeyDownMonitor& keys_;
    IClipboard& clipboard_;
    HUD& hud_;
    ScheduledTask copyTask_;
    ScheduledTask ownerWait_;
    ScheduledTask conversionLimit_;
    Converter convert_;
    std::uint64_t changeAtPress_ = 0;
    bool watching_ = false;
    int readsPending_ = 0;
    // The conversion under way, shared with its worker thread.
    std::shared_ptr<Conversion> conversion_;
    // Receives the workers' answers on the GUI thread.
    std::unique_ptr<QObject> context_;
};

}  // namespace tolva
