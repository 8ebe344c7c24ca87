#include "platform/linux/external_opener.h"

#include <memory>

#include <QProcess>
#include <QTimer>

namespace tolva {

namespace {

// How long a hand-over may take before it counts as done: a browser that
// runs in the foreground keeps the opener waiting for as long as it runs.
constexpr int kSettleMilliseconds = 10000;

}  // namespace

void ExternalOpener::open(const QUrl& url, std::function<void(bool opened)> done, const QString& program) {
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto reply = [answer](bool opened) {
        if (!*answer) return;
        auto once = std::move(*answer);
        *answer = nullptr;
        once(opened);
    };
    // Never parented: a process object that goes stops its process, and the
    // browser it started must outlive us. It deletes itself when it ends.
    auto* process = new QProcess;
    process->setProgram(program);
    // The address is one argument, never read by a shell.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, reply](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        reply(false);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, reply](int code, QProcess::ExitStatus s) {
        reply(s == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QTimer::singleShot(kSettleMilliseconds, process, [reply] { reply(true); });
    process->start();
}

}  // namespace tolva
