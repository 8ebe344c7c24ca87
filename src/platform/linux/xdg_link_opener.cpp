/*
 * Hands a link to an external program and reports through a callback whether that program exited
 * with code 0. Each call runs a QProcess of its own and returns without waiting; the process's
 * signals later bring the answer and schedule its deletion.
 */
#include "platform/linux/xdg_link_opener.h"

#include <memory>

#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcOpen, "com.brellin.tarnwick.links", QtInfoMsg)

}  // namespace

XdgLinkOpener::XdgLinkOpener(QString program, QObject* parent) : QObject(parent), program_(std::move(program)) {}

void XdgLinkOpener::open(const QUrl& url, QObject* receiver, std::function<void(bool)> done) {
    auto* process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // The answer comes from a later signal, when the receiver may be gone: the guard is null by
    // then and done is not called.
    QPointer<QObject> guard(receiver);
    // Shared, since both connections below hold their own copy of the lambda and must see the same
    // flag.
    auto answered = std::make_shared<bool>(false);
    auto answer = [guard, answered, done = std::move(done)](bool opened) {
        if (*answered) return;
        *answered = true;
        if (guard && done) done(opened);
    };
    connect(process, &QProcess::finished, this, [process, answer](int code, QProcess::ExitStatus status) {
        const QByteArray said = process->readAllStandardError().trimmed();
        if (code != 0 || status != QProcess::NormalExit)
            qCDebug(lcOpen, "xdg-open failed (%d): %s", code, said.constData());
        answer(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, this, [process, answer](QProcess::ProcessError error) {
        // After a crash QProcess still emits finished, which answers; after a failed start it does
        // not, so that case is answered here.
        if (error != QProcess::FailedToStart) return;
        qCDebug(lcOpen, "xdg-open could not start");
        answer(false);
        process->deleteLater();
    });
    // The link is one argument of its own, fully encoded: never read by a shell.
    process->start(program_, {url.toString(QUrl::FullyEncoded)});
}

}  // namespace tolva
