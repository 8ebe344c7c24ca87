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

QStringList args(std::initializer_list<QVariant> list) {
    QStringList out;
    for (const QVariant& v : list) out << v.toString();
    return out;
}

}  // namespace tolva::test
