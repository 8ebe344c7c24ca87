#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "screenshot/screenshot_editor_io_error.h"

namespace tolva {

// Writes the screenshot editor's picture in the format its file name names.
class ScreenshotEditorIO {
public:
    ScreenshotEditorIO() = delete;

    enum class Target {
        // Save As: the file may or may not exist yet.
        anyFile,
        // Save: writes over the opened file, which must still be there.
        existingFile,
    };

    // The image format the name's extension names ("png" without one);
    // none when it names nothing we can write.
    static std::optional<QByteArray> formatFor(const QString& path);
    // The file a path finally names, through every symbolic link (the path
    // itself when it is no link); none for a loop of links.
    static std::optional<QString> resolvedPath(const QString& path);

    // Encodes first and then replaces the file in one step (a temporary file
    // moved over it), through symbolic links, keeping the file's permissions:
    // on any failure the file on disk is exactly as it was.
    static std::optional<ScreenshotEditorIOError> write(const QImage& image, const QString& path,
                                                        Target target = Target::anyFile);
};

}  // namespace tolva
