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

    // Why the engine cannot run for this process, or an empty text. The
    // engine's sandbox does not start for the root user and the engine then
    // ends the whole process; a user who turned the sandbox off themselves
    // (QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox among the engine's
    // flags) has chosen so, and it is never turned off for them.
    static QString refusal();
    static QString refusalFor(unsigned effectiveUserId, const QByteArray& disableSandbox,
                              const QByteArray& engineFlags);

    // A factory that opens the first module of `paths` that loads; it makes
    // no page when none does.
    static FloatingMediaWindow::PageFactory factory(QStringList paths = candidatePaths());
};

}  // namespace tolva
