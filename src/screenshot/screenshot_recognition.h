#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "screenshot/screenshot_name_rules.h"

namespace tolva {

// Whether a file in the screenshot folder is a screenshot: its screen-capture
// marker when it has one, else the desktop tool's own name, else the names
// screenshot tools give their files.
class ScreenshotRecognition {
public:
    ScreenshotRecognition() = delete;

    // The extended attribute that marks a screen capture, as macOS files
    // carry it onto Linux file systems.
    static constexpr const char* kMarkerAttribute = "user.com.apple.metadata:kMDItemIsScreenCapture";
    static constexpr int kMarkerByteCap = 64 * 1024;

    // Lower-case name prefixes of screenshot files, in the order tested.
    static const QStringList& prefixes();

    // True when the name (without its extension, in any case and Unicode
    // composition) starts with the custom name or one of the prefixes.
    static bool hasScreenshotName(const QString& fileName, const QString& customName = {});

    // The marker's answer: its Boolean or number; yes for anything else,
    // unreadable included; none without a marker.
    static std::optional<bool> markerAnswer(const std::optional<QByteArray>& markerBytes);
    // The marker of a file, read with a cap; none when it has none.
    static std::optional<QByteArray> readMarker(const QString& path);

    static bool isScreenshot(const QString& path, const QString& customName = {});
    // The marker's answer, else what the folder's name rules say.
    static bool isScreenshot(const QString& path, const ScreenshotNameRules& rules);

    // A name whose extension names an image type.
    static bool isImageFileName(const QString& fileName);
};

}  // namespace tolva
