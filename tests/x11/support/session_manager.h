#pragma once

#include <functional>
#include <memory>

#include <QString>

namespace tolva::test {

// A small X session manager (XSMP over ICE) that a program started with
// environmentValue() in SESSION_MANAGER registers with, so that a test can
// log the session out the way a desktop does. Its messages are handled only
// inside process() and waitFor(), on the calling thread.
class SessionManager {
public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    bool ok() const;
    // The value of SESSION_MANAGER for a client.
    QString environmentValue() const;

    // Handles what has arrived, without waiting.
    void process();
    // Handles messages until `done` holds; false when it did not within the
    // time.
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

    int registeredClients() const;
    // Sends every registered client the save-yourself of a logout (global,
    // shutdown, interaction allowed) and counts the answers.
    void beginLogout();
    int savesDone() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tolva::test
