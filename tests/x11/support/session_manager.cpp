/*
 * Plays the manager's side of XSMP with libSM and libICE, as far as a logout needs it. The
 * constructor opens the listeners and composes their addresses for clients. From then on process()
 * accepts connections and has ICE read their messages, which end up in the static callbacks that
 * newClient installs. Two lists carry the state: connections holds the ICE links to poll, clients
 * the registered sessions that beginLogout() addresses. waitFor() repeats process() and runs Qt
 * events in between.
 */
#include "x11/support/session_manager.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Qt's headers first: the X11 ones define Bool and Status as macros.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace tolva::test {

struct SessionManager::Impl {
    IceListenObj* listeners = nullptr;
    int listenerCount = 0;
    QString networkIds;
    std::vector<SmsConn> clients;
    std::vector<IceConn> connections;
    int savesDone = 0;
    int nextId = 1;
    bool initialized = false;

    static Bool acceptAnyHost(char*) { return True; }

    // A client that names an earlier id keeps it; otherwise it gets a generated one. Only now does
    // it join `clients`, so a connection that never registers is not asked to save. A nonzero
    // return accepts the registration.
    static Status registerClient(SmsConn conn, SmPointer data, char* previousId) {
        auto* self = static_cast<Impl*>(data);
        char* id = previousId ? previousId : SmsGenerateClientID(conn);
        if (!id) {
            // A made-up id serves as well for a session that is never restored.
            static char fallback[64];
            std::snprintf(fallback, sizeof(fallback), "1tarnwicktest%d", self->nextId++);
            id = fallback;
        }
        SmsRegisterClientReply(conn, id);
        self->clients.push_back(conn);
        return 1;
    }
    static void interactRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
    static void interactDone(SmsConn, SmPointer, Bool) {}
    // Answers a client's own request with a local save, without shutdown or interaction. Its
    // completion raises savesDone just like one from a logout.
    static void saveYourselfRequest(SmsConn conn, SmPointer, int, Bool, int, Bool, Bool) {
        SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    }
    static void phase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }
    static void saveYourselfDone(SmsConn, SmPointer data, Bool) { ++static_cast<Impl*>(data)->savesDone; }
    // The ICE connection has to be fetched before SmsCleanUp frees conn. Both lists drop their
    // pointers, so that neither beginLogout() nor the next poll touches a closed connection. With
    // shutdown negotiation off, the close does not wait for the other side to agree.
    static void closeConnection(SmsConn conn, SmPointer data, int count, char** reasons) {
        auto* self = static_cast<Impl*>(data);
        SmFreeReasons(count, reasons);
        std::erase(self->clients, conn);
        IceConn ice = SmsGetIceConnection(conn);
        SmsCleanUp(conn);
        std::erase(self->connections, ice);
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
    // The callback owns the properties and the array around them, so both are freed here. Nothing
    // is kept, which is why getProperties returns an empty list.
    static void setProperties(SmsConn, SmPointer, int count, SmProp** props) {
        for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
        std::free(props);
    }
    static void deleteProperties(SmsConn, SmPointer, int count, char** names) {
        for (int i = 0; i < count; ++i) std::free(names[i]);
        std::free(names);
    }
    static void getProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

    // The mask tells libSM which callbacks are filled in, so a bit and its entry must be added or
    // removed together. Each callback gets the same Impl pointer as its data.
    static Status newClient(SmsConn, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char**) {
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
                SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
                SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
        cb->register_client = {registerClient, data};
        cb->interact_request = {interactRequest, data};
        cb->interact_done = {interactDone, data};
        cb->save_yourself_request = {saveYourselfRequest, data};
        cb->save_yourself_phase2_request = {phase2Request, data};
        cb->save_yourself_done = {saveYourselfDone, data};
        cb->close_connection = {closeConnection, data};
        cb->set_properties = {setProperties, data};
        cb->delete_properties = {deleteProperties, data};
        cb->get_properties = {getProperties, data};
        return 1;
    }
};

SessionManager::SessionManager() : d(std::make_unique<Impl>()) {
    char error[256] = {};
    // libSM keeps the Impl pointer and hands it to newClient for each new client, so it must stay
    // valid while messages are processed. A failure here or in the next step returns early and
    // leaves ok() false.
    if (!SmsInitialize("tarnwick-tests", "1.0", Impl::newClient, d.get(), Impl::acceptAnyHost, sizeof(error),
                       error))
        return;
    if (!IceListenForConnections(&d->listenerCount, &d->listeners, sizeof(error), error)) return;
    for (int i = 0; i < d->listenerCount; ++i) IceSetHostBasedAuthProc(d->listeners[i], Impl::acceptAnyHost);
    char* ids = IceComposeNetworkIdList(d->listenerCount, d->listeners);
    d->networkIds = QString::fromLocal8Bit(ids);
    std::free(ids);
    d->initialized = true;
}

SessionManager::~SessionManager() {
    // Nobody calls process() any more at this point, so the connections are closed without
    // negotiating.
    for (IceConn ice : d->connections) {
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
    if (d->listeners) IceFreeListenObjs(d->listenerCount, d->listeners);
}

bool SessionManager::ok() const { return d->initialized && !d->networkIds.isEmpty(); }

QString SessionManager::environmentValue() const { return d->networkIds; }

// The poll list holds the listeners first and then the connections. With two listeners and three
// connections, fds[2] to fds[4] belong to known[0] to known[2].
void SessionManager::process() {
    std::vector<pollfd> fds;
    for (int i = 0; i < d->listenerCount; ++i)
        fds.push_back({IceGetListenConnectionNumber(d->listeners[i]), POLLIN, 0});
    for (IceConn ice : d->connections) fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 0) <= 0) return;
    // Works on a copy because d->connections changes below: accepting appends connections that
    // have no poll entry, and closeConnection may erase one while its messages are being handled.
    const std::vector<IceConn> known = d->connections;
    for (int i = 0; i < d->listenerCount; ++i) {
        if (!(fds[std::size_t(i)].revents & POLLIN)) continue;
        IceAcceptStatus status;
        IceConn ice = IceAcceptConnection(d->listeners[i], &status);
        if (!ice) continue;
        // The connection setup is a few messages of its own.
        IceConnectStatus connectStatus;
        QElapsedTimer t;
        t.start();
        // Setup is finished here, so only accepted connections enter the list. The time limit is
        // checked between messages.
        while ((connectStatus = IceConnectionStatus(ice)) == IceConnectPending && t.elapsed() < 5000)
            IceProcessMessages(ice, nullptr, nullptr);
        if (connectStatus == IceConnectAccepted)
            d->connections.push_back(ice);
        else
            IceCloseConnection(ice);
    }
    for (std::size_t k = 0; k < known.size(); ++k) {
        // A hang-up counts as readable too, so that the read fails and the connection is dropped
        // from the list.
        if (!(fds[std::size_t(d->listenerCount) + k].revents & (POLLIN | POLLHUP))) continue;
        IceConn ice = known[k];
        if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
            std::erase(d->connections, ice);
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
        }
    }
}

bool SessionManager::waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        process();
        if (done()) return true;
        QCoreApplication::processEvents();
        // Built afresh each round, since process() may have added or dropped connections. The poll
        // wakes early for a client's message, and Qt events wait for it at most 20 ms.
        std::vector<pollfd> fds;
        for (int i = 0; i < d->listenerCount; ++i)
            fds.push_back({IceGetListenConnectionNumber(d->listeners[i]), POLLIN, 0});
        for (IceConn ice : d->connections) fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 20);
    }
    // One last round picks up what arrived during the final poll; it also means that a timeout of
    // 0 still checks once.
    process();
    return done();
}

int SessionManager::registeredClients() const { return int(d->clients.size()); }

// Returns without waiting for answers; they are counted when process() or waitFor() runs next.
void SessionManager::beginLogout() {
    for (SmsConn conn : d->clients) SmsSaveYourself(conn, SmSaveBoth, True, SmInteractStyleAny, False);
    for (IceConn ice : d->connections) IceFlush(ice);
}

// A running total that beginLogout() does not reset, so a second logout has to be compared with
// the earlier value.
int SessionManager::savesDone() const { return d->savesDone; }

}  // namespace tolva::test
