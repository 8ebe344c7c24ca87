#pragma once

#include <QString>
#include <QStringList>

#include "media/floating_media_window.h"

namespace tolva {

// Opens the browser-engine module the first time a page is made. It is
// looked for only beside the program and in the program's own lib/tarnwick
// folder, never on a path from the environment.
class MediaWebModule {
public:
    static constexpr const char* kFileName = "tarnwick-media-web.so";

    // The places the running program looks, in order.
    static QStringList candidatePaths();

    // A factory that opens the first module of `paths` that loads; it makes
    // no page when none does.
    static FloatingMediaWindow::PageFactory factory(QStringList paths = candidatePaths());
};

}  // namespace tolva
