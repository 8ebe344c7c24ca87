#include "x11/support/program_windows.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/annotation_document.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {

QString visibleWindow(const QString& title) {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"}).section('\n', 0, 0);
}

QRect windowGeometry(const QString& window) {
    const QString text = xdotoolOutput({"getwindowgeometry", window});
    const QString position = text.section(QStringLiteral("Position: "), 1).section(' ', 0, 0);
    const QString size = text.section(QStringLiteral("Geometry: "), 1).section('\n', 0, 0);
    return QRect(position.section(',', 0, 0).toInt(), position.section(',', 1, 1).toInt(),
                 size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt());
}

QString openWithLink(const QString& link, const QString& title) {
    if (TarnwickProcess::runOnce({link}) != 0) return {};
    QString window;
    if (!waitFor([&] { return !(window = visibleWindow(title)).isEmpty(); })) return {};
    if (!waitFor([&] { return xdotoolOutput({"getactivewindow"}) == window; })) return {};
    return window;
}

QString notesFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/com.brellin.tarnwick/notes.txt");
}

QByteArray noteBytes() {
    QFile f(notesFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString drawingFile() {
    return QDir(qEnvironmentVariable("XDG_DATA_HOME"))
        .filePath(QStringLiteral("com.brellin.tarnwick/screen-drawing.json"));
}

std::optional<std::size_t> storedStrokes() {
    QFile f(drawingFile());
    if (!f.exists()) return 0;
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto d = decodeAnnotationDocument(f.readAll());
    if (!d) return std::nullopt;
    return d->strokes.size();
}

}  // namespace tolva::test
