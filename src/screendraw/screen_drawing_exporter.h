#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>

#include "common/display_snapshot.h"
#include "core/annotation_document.h"
#include "core/rect.h"

namespace tolva {

// The drawing screenshot: every display as it sits on the desktop with the
// ink drawn over them, and its file name. Pure functions.
class ScreenDrawingExporter {
public:
    ScreenDrawingExporter() = delete;

    struct Composition {
        QImage image;
        // The union of the displays in points.
        QSizeF pointSize;
    };

    // The union of the snapshots' frames (model space); none when there are
    // no snapshots or the union has no area.
    static std::optional<Rect> unionFrame(const std::vector<DisplaySnapshot>& snapshots);
    // Composed at the largest display scale, at least 2; parts of the union
    // no display covers are black. None when nothing can be composed.
    static std::optional<Composition> image(const std::vector<DisplaySnapshot>& snapshots,
                                            const AnnotationDocument& document);
    // "Tarnwick Drawing 2025-03-05 at 14.07.09.png" for that local time.
    static QString fileName(const QDateTime& when);
    // Claims a new file for the screenshot in `folder`: the name of `when`,
    // else the same name with " 2", " 3", … before ".png". The name is taken
    // by creating the file exclusively, so two saves never share one. None
    // when no name could be claimed.
    static std::optional<QString> claimScreenshotPath(const QString& folder, const QDateTime& when);
};

}  // namespace tolva
