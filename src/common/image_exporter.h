#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>

#include "common/export_error.h"
#include "core/annotation_document.h"
#include "core/atomic_file.h"

class QClipboard;
class QWidget;

namespace tolva {

class ISaveFilePrompt;

// Turns a pin's image into a PNG file or a clipboard image. No state of its
// own; main thread only.
class ImageExporter {
public:
    ImageExporter() = delete;

    // How a save ended when the user did not cancel: the written file, or why
    // nothing was written.
    struct SaveResult {
        QString filePath;
        std::optional<ExportError> error;
        bool succeeded() const { return !error.has_value(); }
    };
    // None: the user cancelled.
    using SaveCompletion = std::function<void(std::optional<SaveResult>)>;

    // Where a save or an open starts: the user's Pictures folder (the XDG
    // user folder, "~/Pictures" by default) when it exists, else the home
    // folder, never the working folder the program was started in.
    static QString picturesDirectory();
    // "Pin 2025-03-05 at 14.07.09.png" for that local time, whatever the
    // user's language or calendar.
    static QString defaultFileName(const QDateTime& when);

    // PNG bytes of the image; none for an image without pixels or when the
    // encoder fails. A point size with both sides above 0 is recorded as the
    // file's resolution (half as many points as pixels: 144 per inch);
    // otherwise one point per pixel (72 per inch).
    static std::optional<QByteArray> pngData(const QImage& image, std::optional<QSizeF> pointSize = std::nullopt);

    // Replaces the clipboard's contents with the image: "image/png" bytes and
    // Qt's own image data in one object. False, leaving the clipboard
    // untouched, for an image without pixels; false too when the clipboard
    // did not take it.
    static bool copyToClipboard(QClipboard* clipboard, const QImage& image,
                                std::optional<QSizeF> pointSize = std::nullopt);

    // Asks where to save (a sheet on `window` when it is visible) and returns
    // at once; on an answer, flattens the annotations into the image, encodes
    // it and writes it atomically, then calls `completion`.
    static void presentSavePanel(ISaveFilePrompt& prompt, const QImage& base, const AnnotationDocument& document,
                                 std::optional<QSizeF> pointSize, QWidget* window, SaveCompletion completion);

    // The end of a save once the user has answered with `path` (none:
    // cancelled).
    static std::optional<SaveResult> finishSave(const std::optional<QString>& path, const QImage& base,
                                                const AnnotationDocument& document, std::optional<QSizeF> pointSize);

    // Writes `bytes` to `path` through `AtomicFile`, so an existing file is
    // either fully replaced or left as it was (also on a full disk).
    static std::optional<ExportError> writeAtomically(const QString& path, const QByteArray& bytes,
                                                      AtomicFileAccess access = AtomicFileAccess::ordinary);
};

}  // namespace tolva
