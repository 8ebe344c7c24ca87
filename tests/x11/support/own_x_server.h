#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>

namespace tolva::test {

// An X server of the test's own, with openbox on it, beside the harness's:
// for a test that kills the server under the program. While one is
// started, DISPLAY names it, so the program, its second launches and xdotool
// go to it; the harness's display comes back when it is destroyed.
class OwnXServer {
public:
    OwnXServer() = default;
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // Starts Xvfb (one monitor of `size`) and the window manager; false when
    // either did not come up.
    bool start(QSize size = QSize(1600, 900));
    QString display() const { return display_; }
    // Ends the server at once with SIGKILL, as a crash of it would, and waits
    // until it is gone.
    void kill();

private:
    QProcess server_;
    QProcess windowManager_;
    QString display_;
    QByteArray harnessDisplay_;
};

}  // namespace tolva::test
