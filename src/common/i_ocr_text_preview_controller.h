#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "core/display_geometry.h"

namespace tolva {

// The corner preview of copied text.
class IOcrTextPreviewController {
public:
    virtual ~IOcrTextPreviewController() = default;
    // Replaces any shown preview. `text` may be empty when only barcodes were
    // found; `autoDismissSeconds` of 0 or less keeps it until dismissed; the
    // preview sits in the corner of `display`, or of the primary display
    // when that is none or gone.
    virtual void show(const QString& text, const QStringList& barcodes, int autoDismissSeconds,
                      const std::optional<DisplayGeometry>& display) = 0;
    // Removes the shown preview at once; harmless when none is shown.
    virtual void dismissImmediately() = 0;
};

}  // namespace tolva
