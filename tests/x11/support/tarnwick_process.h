#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tolva::test {

// The real tarnwick binary of this build, started as a user would start it,
// with our log categories on so tests can wait for what it says.
class TarnwickProcess {
public:
    TarnwickProcess();
    ~TarnwickProcess();

    static QString binaryPath();

    // Sets or removes a variable of the program's environment for the next
    // start.
    void setEnvironment(const QString& name, const QString& value);
    void unsetEnvironment(const QString& name);
    bool start(const QStringList& arguments = {});
    // The same with arguments as bytes, as a shell passes them: a file name
    // that is no UTF-8 text, which a QString argument cannot carry.
    bool startWithBytes(const QList<QByteArray>& arguments);
    // Starts it and waits until it says it has started (its shell built, its
    // shortcuts registered); false when it did not within `timeoutMs`.
    bool startAndWaitUntilStarted(const QStringList& arguments = {}, int timeoutMs = 10000);
    // Waits until the combined output contains `text`.
    bool waitForOutput(const QString& text, int timeoutMs = 5000);
    QString output();
    // Sends SIGTERM and waits for the exit; false when it did not end in time.
    bool terminate(int timeoutMs = 1000);
    // Sends SIGTERM and returns at once.
    void sendTerminate();
    // Waits until it ends by itself; false when it did not within `timeoutMs`.
    bool waitForExit(int timeoutMs);
    // Ends it at once with SIGKILL, as a crash or a power cut would.
    void kill();
    int exitCode() const { return process_.exitCode(); }
    qint64 processId() const { return process_.processId(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }

    // Runs a second, short-lived launch and returns its exit code (-1 when it
    // did not end within the timeout).
    static int runOnce(const QStringList& arguments, int timeoutMs = 5000, QString* output = nullptr);
    static int runOnceWithBytes(const QList<QByteArray>& arguments, int timeoutMs = 5000,
                                QString* output = nullptr);

private:
    QProcess process_;
    QString output_;
};

// Starts the program and pins a plain blue picture of `size`, saved as
// `fileName` in the test's sandbox, the way a second launch with the file
// would; true once the pin is presented.
bool startWithAPinnedPicture(TarnwickProcess& app, QSize size, const QString& fileName);

}  // namespace tolva::test
