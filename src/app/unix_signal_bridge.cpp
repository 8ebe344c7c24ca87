/*
 * Hands Unix signals to the GUI thread: the handler writes the signal number into a socket pair,
 * and a notifier at the other end reads it in the event loop and runs the callback. The handler
 * can't carry an object, so the descriptors are global and only one bridge may exist at a time.
 */
#include "app/unix_signal_bridge.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace tolva {

namespace {
int g_pipe[2] = {-1, -1};

void writeSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Only async-signal-safe calls here.
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
}  // namespace

UnixSignalBridge::UnixSignalBridge(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // On failure no handler is installed and `notifier_` stays null.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UnixSignalBridge::readSignal);
    struct sigaction sa {};
    sa.sa_handler = writeSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

UnixSignalBridge::~UnixSignalBridge() {
    // Handlers go first, so that none writes to a closed descriptor.
    for (int s : kSignals) ::signal(s, SIG_DFL);
    delete notifier_;
    if (g_pipe[0] >= 0) ::close(g_pipe[0]);
    if (g_pipe[1] >= 0) ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void UnixSignalBridge::readSignal() {
    unsigned char byte = 0;
    // Takes one byte per activation; the notifier fires again while more wait.
    if (::read(g_pipe[0], &byte, 1) == 1 && onSignal_) onSignal_(byte);
}

}  // namespace tolva
