#pragma once

// The real program started from a benchmark as a user would start it: the
// binary of this build, in a private home of its own, read until it says it
// has started; and what /proc tells of its memory.
#include <unistd.h>

#include <functional>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "core/app_settings.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"

namespace bench {

// TOLVA_BUILD_DIR's binary, or else the one of the build folder this
// benchmark sits in (bench/<name> is one level below it).
inline QString programPath() {
    const QString dir = qEnvironmentVariable("TOLVA_BUILD_DIR");
    return (dir.isEmpty() ? QCoreApplication::applicationDirPath() + "/.." : dir) + "/src/tarnwick";
}

// A private home for every launch, so that no earlier instance or stored
// state is found; the program's own log on, so that its start can be read.
inline QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("QT_LOGGING_RULES", "com.brellin.tarnwick.app=true");
    return env;
}

// Reads the program's output (its channels merged) until it says it has
// started; false when it did not within `timeoutMs`.
inline bool waitUntilStarted(QProcess& program, int timeoutMs = 10000) {
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains("Started Tarnwick") && timer.elapsed() < timeoutMs) {
        program.waitForReadyRead(5);
        out += program.readAll();
    }
    return out.contains("Started Tarnwick");
}

// A field of /proc/<pid>/status given in kilobytes or as a number ("VmRSS:",
// "PPid:"); 0 when the process or the field is not there.
inline long statusField(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

// The settings a user has after the welcome tour (so that no window of the
// first start opens), in `home`, with whatever `adjust` changes.
inline void seedFinishedTour(const QTemporaryDir& home,
                             const std::function<void(tolva::AppSettings&)>& adjust = {}) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    {
        tolva::FakeScheduler clock;
        tolva::IniDefaultsStore defaults;
        tolva::SettingsStore store(defaults, clock);
        tolva::AppSettings settings = tolva::AppSettings::defaults();
        settings.hasCompletedOnboarding = true;
        if (adjust) adjust(settings);
        store.setSettings(settings);
        store.write();
    }
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

inline long residentKilobytes(qint64 pid) { return statusField(pid, "VmRSS:"); }

// The load averages over 1, 5 and 15 minutes, printed beside every figure.
inline QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// The CPU time `pid` has used, user and system together; -1 when unknown.
inline double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    // utime and stime are fields 14 and 15; after "pid (comm)" they are the
    // 12th and 13th.
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The minor page faults `pid` has taken; -1 when unknown.
inline long minorFaults(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    // minflt is field 10; after "pid (comm)" the 8th.
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    return fields.size() > 7 ? fields[7].toLong() : -1;
}

// The X server of the run: the Xvfb listening on this display's socket (other
// servers may run beside it, each started with -displayfd); 0 when it cannot
// be found.
inline qint64 xServerPid() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString number = display.mid(display.indexOf(QLatin1Char(':')) + 1).section(QLatin1Char('.'), 0, 0);
    const QByteArray socketPath = "/tmp/.X11-unix/X" + number.toLatin1();
    // The display's listening sockets, by inode ("@" is an abstract one).
    QList<QByteArray> inodes;
    QFile unixSockets(QStringLiteral("/proc/net/unix"));
    if (unixSockets.open(QIODevice::ReadOnly))
        for (const QByteArray& line : unixSockets.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() >= 8 && (f[7] == socketPath || f[7] == "@" + socketPath))
                inodes << "socket:[" + f[6] + "]";
        }
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmd.open(QIODevice::ReadOnly) || !cmd.readAll().split('\0').front().endsWith("Xvfb")) continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
            if (inodes.contains(QFile::symLinkTarget(fds.filePath(fd)).section(u'/', -1).toLatin1()))
                return pid.toLongLong();
    }
    return 0;
}

}  // namespace bench
