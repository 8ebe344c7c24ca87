/*
 * Keeps a yes-or-no answer for each scheme by running `xdg-mime` as a child process and caching
 * whether it named a program. The first hasHandler() call sets up the file watches and starts one
 * query for each scheme; later file changes lead through the settle_ timer to askAll(). A change
 * that arrives during a query is noted in askAgain_ and repeats it afterwards. The end of a query,
 * by signal or by the give-up timer, counts only while running_ still holds that same process.
 */
#include "platform/linux/xdg_scheme_handlers.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <QLoggingCategory>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcLinks, "com.brellin.tarnwick.links", QtInfoMsg)

// A burst of changes (a package installing, a settings program saving)
// is asked about once.
constexpr double kSettleSeconds = 0.5;
constexpr int kGiveUpMs = 10'000;

}  // namespace

XdgSchemeHandlers::XdgSchemeHandlers(IScheduler& scheduler, QStringList schemes, QObject* parent)
    : QObject(parent), scheduler_(scheduler), schemes_(std::move(schemes)), settle_(scheduler_) {
    // Each start() replaces the pending wait, so the queries go out half a second after the last
    // change: changes at 0.0, 0.3 and 0.6 s give a single askAll() at 1.1 s.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        settle_.start(kSettleSeconds, [this] { askAll(); });
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        settle_.start(kSettleSeconds, [this] { askAll(); });
    });
}

XdgSchemeHandlers::~XdgSchemeHandlers() {
    for (auto& [scheme, process] : running_) {
        // Disconnected before the kill because waitForFinished() can emit finished(), whose
        // handler would erase from running_ while this loop walks it.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
        delete process;
    }
}

QStringList XdgSchemeHandlers::watchedPaths() {
    QStringList paths;
    // mimeapps.list in the user's and the system's configuration folders,
    // and the applications folders that list the programs.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        paths << dir;
        paths << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
    }
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        paths << dir;
        paths << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
        paths << QDir(dir).filePath(QStringLiteral("mimeinfo.cache"));
    }
    paths.removeDuplicates();
    return paths;
}

void XdgSchemeHandlers::startWatching() {
    QStringList existing;
    for (const QString& path : watchedPaths())
        if (QFileInfo::exists(path)) existing << path;
    // A folder that does not exist yet is noticed through its parent's
    // change only where that parent is watched; the user's own folders are.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (QFileInfo::exists(dataHome)) existing << dataHome;
    existing.removeDuplicates();
    if (!existing.isEmpty()) watcher_.addPaths(existing);
}

bool XdgSchemeHandlers::hasHandler(const QString& scheme) {
    if (!started_) {
        started_ = true;
        startWatching();
        askAll();
    }
    // A scheme outside schemes_ is never asked, so it stays true for good.
    const auto it = answers_.find(scheme);
    return it == answers_.end() || it->second;
}

bool XdgSchemeHandlers::isSettled() const {
    // Comparing the sizes works because answers_ gains keys only from schemes_, which therefore
    // must not list a scheme twice. A scheme whose first query timed out has no entry yet, so this
    // stays false until a later query answers.
    return running_.empty() && askAgain_.isEmpty() && !settle_.isPending() &&
           answers_.size() == std::size_t(schemes_.size());
}

void XdgSchemeHandlers::askAll() {
    // Files appear and go: watch the ones that exist now.
    const QStringList watched = watcher_.files() + watcher_.directories();
    // QFileSystemWatcher drops a file once it is removed or renamed over. Without adding it again,
    // later edits made in place in a replaced mimeapps.list would go unnoticed.
    for (const QString& path : watchedPaths())
        if (!watched.contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
    for (const QString& scheme : schemes_) ask(scheme);
}

void XdgSchemeHandlers::ask(const QString& scheme) {
    if (running_.count(scheme)) {
        // However many changes arrive during one query, they add one entry and so cause one
        // repeat.
        if (!askAgain_.contains(scheme)) askAgain_ << scheme;
        return;
    }
    auto* process = new QProcess(this);
    // Entered before start(), since finish() ignores a process that running_ does not hold.
    running_[scheme] = process;
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const auto finish = [this, scheme, process](bool handled) {
        const auto it = running_.find(scheme);
        if (it == running_.end() || it->second != process) return;
        // Erased before ask() below, which would otherwise take the scheme as still running and
        // only mark it again. The process is the sender of the signal being handled, hence
        // deleteLater().
        running_.erase(scheme);
        process->deleteLater();
        answers_[scheme] = handled;
        qCDebug(lcLinks, "Handler for %s links: %s", qUtf8Printable(scheme), handled ? "yes" : "none");
        // The answer just stored may predate the change, so answered() is held back until the
        // repeated query ends.
        if (askAgain_.removeAll(scheme) > 0) {
            ask(scheme);
            return;
        }
        emit answered();
    };
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        // A clean exit is not enough, the output must name something: "mail.desktop\n" counts as
        // handled, a lone newline does not.
        finish(status == QProcess::NormalExit && code == 0 &&
               !process->readAllStandardOutput().trimmed().isEmpty());
    });
    // finished() does not follow a failed start, so that error has to end the query here; a crash
    // still arrives through finished().
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        // No xdg-mime: nothing can be said for any scheme.
        if (error == QProcess::FailedToStart) finish(false);
    });
    process->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                 QStringLiteral("x-scheme-handler/") + scheme});
    // A query that hangs gives its slot back; the scheme keeps its answer.
    QPointer<QProcess> guard(process);
    QPointer<XdgSchemeHandlers> self(this);
    // The task id is not kept, so this call cannot be cancelled and may outlive the object: `self`
    // is tested before any member is touched. By then the scheme may also have a newer process,
    // which the comparison with `guard` spares.
    scheduler_.schedule(kGiveUpMs / 1000.0, [this, self, guard, scheme] {
        if (!self || !guard) return;
        const auto it = running_.find(scheme);
        if (it == running_.end() || it->second != guard) return;
        QProcess* stuck = guard;
        running_.erase(it);
        stuck->disconnect(this);
        stuck->kill();
        stuck->deleteLater();
        // A pending repeat is dropped too; the next file change asks afresh. answered() is still
        // emitted, as leaving running_ can turn isSettled() true.
        askAgain_.removeAll(scheme);
        emit answered();
    });
}

}  // namespace tolva
