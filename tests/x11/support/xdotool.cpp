/*
 * Drives the X server's pointer and keyboard by running xdotool and xset as separate processes.
 * xdotool() keeps Qt events flowing while it waits, whereas xdotoolOutput blocks, so the latter
 * must not depend on this process answering events.
 */
#include "x11/support/xdotool.h"

#include <QProcess>
#include <QTest>

namespace tolva::test {

bool xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted()) return false;
    // Keep handling our own windows' events while xdotool works.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString xdotoolOutput(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool dragPointer(QPoint from, QPoint to, int steps) {
    bool ok = xdotool(args({"mousemove", from.x(), from.y()})) && xdotool(args({"mousedown", 1}));
    for (int i = 1; ok && i <= steps; ++i) {
        // Multiplying before dividing makes the last position exactly `to`: from (0, 0) to (100,
        // 50) in 2 steps passes (50, 25).
        const QPoint p = from + (to - from) * i / steps;
        ok = xdotool(args({"mousemove", p.x(), p.y()}));
    }
    // The release comes first in the condition so that it runs even after a failed step; otherwise
    // button 1 could stay held for whatever runs next.
    return xdotool(args({"mouseup", 1})) && ok;
}

void useDesktopKeyRepeat() {
    QProcess::execute(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate"),
                                               QStringLiteral("200"), QStringLiteral("30")});
}

QStringList args(std::initializer_list<QVariant> list) {
    QStringList out;
    for (const QVariant& v : list) out << v.toString();
    return out;
}

}  // namespace tolva::test
