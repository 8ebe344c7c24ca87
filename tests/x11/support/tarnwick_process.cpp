/*
 * Runs the tarnwick program as a child process and judges it by its output and exit. The
 * long-lived instance is process_; its two output channels are merged and gathered in output_, so
 * a wait also finds text that was printed earlier. The runOnce variants go through runToEnd with a
 * QProcess of their own, so they see neither output_ nor the changes made by setEnvironment().
 */
#include "x11/support/tarnwick_process.h"

#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>

#include "harness/test_environment.h"

namespace tolva::test {

namespace {
QProcessEnvironment environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.brellin.tarnwick.*=true"));
    return env;
}
// Makes `process` run the program with `arguments` as they are: QProcess
// would encode QString arguments, losing bytes that are no UTF-8 text, so
// the child runs the program itself before QProcess would.
void runWithBytes(QProcess& process, const QList<QByteArray>& arguments) {
    // The modifier runs in the child after this function's own variables may be gone, so it shares
    // ownership of the strings and of the pointer arrays. The pointers are taken only once the
    // strings are all in place. Building everything beforehand leaves just execve and _exit to do
    // between fork and exec.
    auto storage = std::make_shared<std::vector<QByteArray>>();
    storage->push_back(QFile::encodeName(TarnwickProcess::binaryPath()));
    for (const QByteArray& a : arguments) storage->push_back(a);
    auto argv = std::make_shared<std::vector<char*>>();
    for (QByteArray& a : *storage) argv->push_back(a.data());
    argv->push_back(nullptr);
    // The modifier runs before QProcess hands the child its environment.
    auto environment = std::make_shared<std::vector<QByteArray>>();
    // Copies the environment as it is now, so it must be set on `process` before this call.
    for (const QString& entry : process.processEnvironment().toStringList())
        environment->push_back(entry.toLocal8Bit());
    auto envp = std::make_shared<std::vector<char*>>();
    for (QByteArray& e : *environment) envp->push_back(e.data());
    envp->push_back(nullptr);
    // A successful execve does not return, so QProcess never gets to its own start of the program.
    // A failed one shows up as exit code 127.
    process.setChildProcessModifier([storage, argv, environment, envp] {
        ::execve(argv->front(), argv->data(), envp->data());
        ::_exit(127);
    });
    process.start(TarnwickProcess::binaryPath(), {});
}

// Runs a short-lived launch, started by `start`, to its end: its exit code,
// or -1 when it crashed or did not end within `timeoutMs` (it is killed
// then). What it wrote goes to `output` when one is given.
int runToEnd(const std::function<void(QProcess&)>& start, int timeoutMs, QString* output) {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setProcessChannelMode(QProcess::MergedChannels);
    start(p);
    // On this path `output` is left untouched, so a caller that gets -1 after a timeout has no
    // text to look at.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

TarnwickProcess::TarnwickProcess() {
    process_.setProcessEnvironment(environment());
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

// processEnvironment() returns a copy, so the changed set has to be stored back.
void TarnwickProcess::setEnvironment(const QString& name, const QString& value) {
    QProcessEnvironment env = process_.processEnvironment();
    env.insert(name, value);
    process_.setProcessEnvironment(env);
}

void TarnwickProcess::unsetEnvironment(const QString& name) {
    QProcessEnvironment env = process_.processEnvironment();
    env.remove(name);
    process_.setProcessEnvironment(env);
}

// Keeps a program that a failed test left running from outliving this object.
TarnwickProcess::~TarnwickProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

QString TarnwickProcess::binaryPath() {
    return qEnvironmentVariable("TOLVA_BUILD_DIR") + QStringLiteral("/src/tarnwick");
}

bool TarnwickProcess::start(const QStringList& arguments) {
    process_.start(binaryPath(), arguments);
    return process_.waitForStarted(5000);
}

bool TarnwickProcess::startWithBytes(const QList<QByteArray>& arguments) {
    runWithBytes(process_, arguments);
    return process_.waitForStarted(5000);
}

bool TarnwickProcess::startAndWaitUntilStarted(const QStringList& arguments, int timeoutMs) {
    return start(arguments) && waitForOutput(QStringLiteral("Started Tarnwick"), timeoutMs);
}

// readAll() empties QProcess's buffer, so the text is appended to output_; otherwise a later
// search would miss what an earlier call had read.
QString TarnwickProcess::output() {
    output_ += QString::fromUtf8(process_.readAll());
    return output_;
}

// Once the program has ended no more output can come, so the wait stops early after one last read.
// Qt events run between the 20 ms waits, which keeps the test's own windows responding.
bool TarnwickProcess::waitForOutput(const QString& text, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (output().contains(text)) return true;
        if (process_.state() == QProcess::NotRunning) return output().contains(text);
        process_.waitForReadyRead(20);
        QCoreApplication::processEvents();
    }
    return output().contains(text);
}

bool TarnwickProcess::terminate(int timeoutMs) {
    ::kill(pid_t(process_.processId()), SIGTERM);
    const bool ended = process_.waitForFinished(timeoutMs);
    // Collects what the program wrote while shutting down.
    output();
    return ended;
}

void TarnwickProcess::sendTerminate() { ::kill(pid_t(process_.processId()), SIGTERM); }

bool TarnwickProcess::waitForExit(int timeoutMs) {
    // It may have ended while the test ran events already.
    const bool ended = process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    output();
    return ended;
}

void TarnwickProcess::kill() {
    process_.kill();
    process_.waitForFinished(5000);
    output();
}

int TarnwickProcess::runOnce(const QStringList& arguments, int timeoutMs, QString* output) {
    // Capturing by reference works because runToEnd calls the function before it returns.
    return runToEnd([&](QProcess& p) { p.start(binaryPath(), arguments); }, timeoutMs, output);
}

int TarnwickProcess::runOnceWithBytes(const QList<QByteArray>& arguments, int timeoutMs, QString* output) {
    return runToEnd([&](QProcess& p) { runWithBytes(p, arguments); }, timeoutMs, output);
}

bool startWithAPinnedPicture(TarnwickProcess& app, QSize size, const QString& fileName) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString file = QDir(sandboxRoot()).filePath(fileName);
    // The order matters: the picture must exist and the first instance must have started before
    // the second launch passes the file on. The first step that fails ends the chain with false.
    // QImage picks the format from the suffix of `fileName`.
    return image.save(file) && app.start() && app.waitForOutput(QStringLiteral("Started Tarnwick"), 10000) &&
           TarnwickProcess::runOnce({file}) == 0 &&
           app.waitForOutput(QStringLiteral("Presented pin at"), 10000);
}

}  // namespace tolva::test
