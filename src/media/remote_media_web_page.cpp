/*
 * Runs the video page in a child process and stands in for it here, turning calls into frames on a
 * socket pair and incoming frames into host callbacks. A holder widget marks where the page's
 * native window goes; its moves and focus changes drive embedding, placement and keyboard focus.
 * The address, history, HTML and look settings are kept on this side, so they outlive a process. A
 * later start sends the settings again, and a pending restore brings the page back. The socket
 * pointer tells whether a process is in use: frames sent without one are dropped.
 */
#include "media/remote_media_web_page.h"

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCborArray>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "common/pin_geometry.h"
#include "platform/linux/install_location.h"
#include "platform/linux/unix_stream.h"
#include "platform/x11/x11_embedded_window.h"
#include "platform/x11/x11_window_hints.h"
#include "support/log.h"

namespace tolva {

// Where the page process's window goes: a plain widget of the window's
// layout that tells the page when it moves, shows, hides or takes the focus.
class RemotePageHolder final : public QWidget {
public:
    // Carries no geometry: the listener reads the holder's current position, size and visibility
    // itself.
    std::function<void()> onPlacementChanged;
    std::function<void(bool in, Qt::FocusReason reason)> onFocusChanged;

    RemotePageHolder() {
        setFocusPolicy(Qt::StrongFocus);
        // Together with the empty paintEvent this leaves the area undrawn, since the page's own
        // window covers it.
        setAttribute(Qt::WA_NoSystemBackground);
        setAccessibleName(QStringLiteral("Video page"));
    }

protected:
    // Qt calls this for the holder's own events. A new parent or a show is when the chain of
    // ancestors may have changed, so the filters are installed again then. Installing a filter
    // twice on one widget does not double it: Qt just moves it to the front.
    bool event(QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::ParentChange || type == QEvent::Show) {
            // Its ancestors move it too (the window's layout moves the frame
            // it sits in), so they are watched as well.
            for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
                w->installEventFilter(this);
                // The top-level window is the last one that matters, as positions are worked out
                // relative to it.
                if (w->isWindow()) break;
            }
        }
        if (type == QEvent::ParentChange || placementEvent(type)) changed();
        return QWidget::event(event);
    }
    // Sees the events of the watched ancestors. It only takes note and passes the event on, so
    // their own handling goes ahead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (placementEvent(event->type())) changed();
        return QWidget::eventFilter(watched, event);
    }
    void focusInEvent(QFocusEvent* event) override {
        if (onFocusChanged) onFocusChanged(true, event->reason());
    }
    void focusOutEvent(QFocusEvent* event) override {
        if (onFocusChanged) onFocusChanged(false, event->reason());
    }
    void paintEvent(QPaintEvent*) override {}

private:
    static bool placementEvent(QEvent::Type type) {
        return type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize;
    }
    void changed() {
        if (onPlacementChanged) onPlacementChanged();
    }
};

namespace {

// Starts a frame with its type under "t", the key that handle() reads to choose what to do with a
// frame from the other side.
QCborMap frameOf(const char* type) {
    QCborMap frame;
    frame[QLatin1String("t")] = QLatin1String(type);
    return frame;
}

// A missing key or a value that is not a string gives an empty string, so callers need no check of
// their own.
QString textOf(const QCborMap& frame, const char* key) { return frame.value(QLatin1String(key)).toString(); }

}  // namespace

QStringList RemoteMediaWebPage::candidatePaths() {
    return InstallLocation::helperPaths(QString::fromLatin1(kProgramName));
}

// The list is copied into the returned function, and the files are looked for when a page is made,
// not when the factory is. A null page tells the caller that no program was found.
FloatingMediaWindow::PageFactory RemoteMediaWebPage::factory(QStringList programs) {
    return [programs](const Config& config, const Host& host) -> std::unique_ptr<IMediaWebPage> {
        for (const QString& program : programs) {
            if (QFile::exists(program)) return std::make_unique<RemoteMediaWebPage>(program, config, host);
        }
        qCWarning(Log::app, "The video window's page program is missing");
        return nullptr;
    };
}

// No process starts here; that waits for the first load, HTML, reload or change to the active
// state. Until a layout takes the holder it has no parent, and this object must delete it.
RemoteMediaWebPage::RemoteMediaWebPage(QString program, const Config& config, const Host& host)
    : program_(std::move(program)), config_(config), host_(host), holder_(new RemotePageHolder) {
    // One change serves both stages: before the page's window is known embed() may ask for it, and
    // place() does nothing; afterwards embed() returns early and place() moves the window.
    holder_->onPlacementChanged = [this] {
        embed();
        place();
    };
    holder_->onFocusChanged = [this](bool in, Qt::FocusReason reason) { holderFocusChanged(in, reason); };
}

RemoteMediaWebPage::~RemoteMediaWebPage() {
    // The program is ending: the page process is given a moment to save its
    // profile, then ended, so nothing of it outlives us.
    QProcess* process = process_;
    // With process_ cleared, end() closes only the socket and leaves the process to the code
    // below. Its own way of ending a process relies on a timer and deleteLater, which need an
    // event loop that may no longer run.
    process_ = nullptr;
    end();
    if (process) {
        process->disconnect(this);
        // The closed socket is the request to exit. The wait blocks for up to 2000 ms, and again
        // for as long after a kill, so destruction can take about 4 seconds at worst.
        if (!process->waitForFinished(kExitWaitMs)) {
            process->kill();
            process->waitForFinished(kExitWaitMs);
        }
        delete process;
    }
    // The holder belongs to the window's layout once it was put there, and
    // may outlive this object.
    if (holder_) {
        // Both callbacks capture this object, so a holder that lives on in the layout must not
        // call them any more.
        holder_->onPlacementChanged = nullptr;
        holder_->onFocusChanged = nullptr;
        if (!holder_->parent()) delete holder_.data();
    }
}

QWidget* RemoteMediaWebPage::widget() { return holder_; }

qint64 RemoteMediaWebPage::processId() const { return process_ ? process_->processId() : 0; }

// MARK: The page process

void RemoteMediaWebPage::start() {
    // Callers may call this before every request: it does nothing while a process is in use.
    if (socket_) return;
    // fds[0] stays here and fds[1] goes to the child. Both are close-on-exec, so the child does
    // not inherit our end; holding a copy of it, the child would not see the socket close.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        qCWarning(Log::app, "Could not make the video page's socket");
        return;
    }
    const int childEnd = fds[1];
    auto* process = new QProcess;
    process->setProgram(program_);
    process->setArguments({QStringLiteral("--socket-fd"), QStringLiteral("3")});
    // What it prints goes where ours does (the engine is quiet there).
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs in the child between fork and exec. dup2 makes a copy without the close-on-exec flag;
    // if the descriptor already is 3, dup2 would leave the flag set, so it is cleared by hand.
    process->setChildProcessModifier([childEnd] {
        // The child's end becomes its descriptor 3 (kept across exec); and
        // the page process ends with us, however we end.
        if (childEnd == 3) {
            ::fcntl(3, F_SETFD, 0);
        } else {
            ::dup2(childEnd, 3);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    // The child has its own copy of its end once this returns, so ours is closed straight after.
    // Kept open here, it would hide the child's closing from us.
    process->start();
    ::close(childEnd);
    process->closeWriteChannel();
    // Blocks for up to 5 seconds. On failure neither process_ nor socket_ has been set, so the
    // object stays as it was and a later call can try again.
    if (!process->waitForStarted(5000)) {
        qCWarning(Log::app, "Could not start the video page: %s", qUtf8Printable(process->errorString()));
        ::close(fds[0]);
        delete process;
        return;
    }
    process_ = process;
    // The captured pointer is compared with the current one, so news of an earlier process cannot
    // end its successor. The socket's handler below does the same.
    connect(process_, &QProcess::finished, this, [this, process] {
        if (process == process_) processGone();
    });

    socket_ = new UnixStream(fds[0], this);
    connect(socket_, &UnixStream::readyRead, this, &RemoteMediaWebPage::readFrames);
    connect(socket_, &UnixStream::disconnected, this, [this, socket = socket_] {
        if (socket == socket_) processGone();
    });
    // Bytes of a half-read frame from the last process must not be joined to the first ones of
    // this one, and the new process has not been asked to embed yet.
    reader_ = {};
    embedAsked_ = false;
    rendererPid_ = 0;
    qCDebug(Log::app, "Video page process %lld started", qlonglong(process_->processId()));

    // The configuration goes first, ahead of anything that concerns the page. The setters after it
    // are called with their own stored values, only to send them to the new process.
    QCborMap config = frameOf("config");
    config[QLatin1String("storage")] = config_.storagePath;
    config[QLatin1String("profile")] = config_.profileName;
    config[QLatin1String("scripts")] = QCborArray::fromStringList(config_.pageScripts);
    send(config);
    setSeeThrough(seeThrough_);
    setDragsWindow(dragsWindow_);
    setBackdrop(backdrop_);
    setOpacity(opacity_, blended_);
    embed();
}

// May be called with nothing running. The address, history and HTML are left alone, because
// restoreIfPending() needs them for the next process.
void RemoteMediaWebPage::end() {
    embedded_.reset();
    drag_.reset();
    if (socket_) {
        // Disconnected before closing, so that our own close is not reported as the process dying.
        socket_->disconnect(this);
        // The page process ends when its socket closes.
        socket_->close();
        // Deleted later because this can run inside one of the socket's own signals, by way of
        // readFrames() or processGone().
        socket_->deleteLater();
        socket_ = nullptr;
    }
    if (process_) {
        QProcess* process = process_;
        process_ = nullptr;
        process->disconnect(this);
        // A process that has already finished sends no further signal to delete it on, so it is
        // deleted from here.
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        } else {
            // From here the process object looks after itself. It is also the timer's context, so
            // if it finishes and is deleted within the 2000 ms, the kill does not happen.
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            // One that does not go by itself is ended.
            QTimer::singleShot(kExitWaitMs, process, [process] { process->kill(); });
        }
    }
    rendererPid_ = 0;
}

// Reached from the process finishing, the socket closing or a broken stream. end() cuts the other
// connections, so one death is reported once. It runs before the callback, so a host that answers
// with reload() finds no socket and gets a new process.
void RemoteMediaWebPage::processGone() {
    qCWarning(Log::app, "The video page process ended");
    end();
    if (host_.onRendererGone) host_.onRendererGone();
}

// Without a process the frame is dropped, not queued. What must survive is stored by the callers
// before they send.
void RemoteMediaWebPage::send(QCborMap frame) {
    if (!socket_) return;
    socket_->write(MediaPageWire::encode(frame));
}

void RemoteMediaWebPage::readFrames() {
    const QPointer<UnixStream> socket = socket_;
    if (!socket) return;
    reader_.append(socket->readAll());
    // A frame's callback may end this process or start another, so the socket is compared before
    // each further frame. An incomplete frame stays in the reader until more bytes come.
    while (socket == socket_) {
        const std::optional<QCborMap> frame = reader_.next();
        if (!frame) break;
        handle(*frame);
    }
    if (socket == socket_ && reader_.broken()) {
        qCWarning(Log::app, "The video page process sent what it should not; ending it");
        processGone();
    }
}

void RemoteMediaWebPage::handle(const QCborMap& frame) {
    // Any frame may carry the page's state under "s". It is taken in before the type is looked at,
    // so a callback such as onUrlChanged already sees the new address from url().
    const QCborValue state = frame.value(QLatin1String("s"));
    if (state.isMap()) {
        const QCborMap s = state.toMap();
        url_ = QUrl(s.value(QLatin1String("u")).toString());
        canGoBack_ = s.value(QLatin1String("b")).toBool();
        canGoForward_ = s.value(QLatin1String("f")).toBool();
        rendererPid_ = s.value(QLatin1String("p")).toInteger();
    }
    // Replaced only when a frame brings a history; other frames leave the last one in place.
    const QCborValue history = frame.value(QLatin1String("history"));
    if (history.isByteArray()) history_ = history.toByteArray();
    const QString type = textOf(frame, "t");
    // Names the native window the page is shown in. If the holder has no native window to put it
    // into, the frame is ignored.
    if (type == QLatin1String("ready")) {
        if (!holder_ || !holder_->window()->windowHandle()) return;
        embedded_ = std::make_unique<X11EmbeddedWindow>(std::uint32_t(frame.value(QLatin1String("window")).toInteger()),
                                                        holder_->window()->windowHandle());
        place();
        // Focus that reached the holder before this point had nowhere to go, as
        // holderFocusChanged() returns without an embedded window; it is passed on now.
        if (holder_->hasFocus()) embedded_->takeFocus();
    } else if (type == QLatin1String("message")) {
        if (host_.onMessage)
            host_.onMessage(frame.value(QLatin1String("name")).toJsonValue(),
                            frame.value(QLatin1String("body")).toJsonValue());
    } else if (type == QLatin1String("navigation")) {
        NavigationRequest request;
        request.url = QUrl(textOf(frame, "url"));
        const qint64 kind = frame.value(QLatin1String("kind")).toInteger();
        // The number comes from another process, so it is checked before the cast: -1, or anything
        // above the value of other, becomes other.
        request.kind = kind >= 0 && kind <= qint64(NavigationKind::other) ? NavigationKind(kind) : NavigationKind::other;
        request.isMainFrame = frame.value(QLatin1String("mainFrame")).toBool();
        request.userGesture = frame.value(QLatin1String("gesture")).toBool();
        // Without a callback the answer is no. A reply is sent either way, because the engine is
        // held up until it comes.
        const bool allow =
            host_.decideNavigation && host_.decideNavigation(request) == NavigationDecision::allow;
        QCborMap reply = frameOf("decision");
        // The id is sent back unchanged, so the page process can tell which request this answers.
        reply[QLatin1String("id")] = frame.value(QLatin1String("id"));
        reply[QLatin1String("allow")] = allow;
        send(reply);
    } else if (type == QLatin1String("newWindow")) {
        if (host_.onNewWindowRequest)
            host_.onNewWindowRequest(QUrl(textOf(frame, "url")), frame.value(QLatin1String("gesture")).toBool());
    } else if (type == QLatin1String("loadStarted")) {
        if (host_.onLoadStarted) host_.onLoadStarted();
    } else if (type == QLatin1String("loadProgress")) {
        if (host_.onLoadProgress) host_.onLoadProgress(int(frame.value(QLatin1String("percent")).toInteger()));
    } else if (type == QLatin1String("urlChanged")) {
        if (host_.onUrlChanged) host_.onUrlChanged();
    } else if (type == QLatin1String("loadFinished")) {
        if (host_.onLoadFinished)
            host_.onLoadFinished(frame.value(QLatin1String("ok")).toBool(),
                                 frame.value(QLatin1String("cancelled")).toBool(), textOf(frame, "error"));
    } else if (type == QLatin1String("rendererGone")) {
        if (host_.onRendererGone) host_.onRendererGone();
    } else if (type == QLatin1String("alert")) {
        if (host_.onJavaScriptAlert) host_.onJavaScriptAlert(textOf(frame, "text"));
    } else if (type == QLatin1String("drag")) {
        const QPointF at(frame.value(QLatin1String("x")).toDouble(), frame.value(QLatin1String("y")).toDouble());
        const QString phase = textOf(frame, "phase");
        // A move counts only after a begin. Any other phase, or a move with no drag under way,
        // ends the drag.
        if (phase == QLatin1String("begin") && holder_) {
            drag_.emplace(holder_->window(), at);
        } else if (phase == QLatin1String("move") && drag_) {
            drag_->moveTo(at);
        } else {
            drag_.reset();
        }
    } else if (type == QLatin1String("key")) {
        // A key the page left alone: the window's own keys (Ctrl+W and the
        // like) work with the focus on the page.
        if (!holder_ || !holder_->window()->windowHandle()) return;
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QKeyEvent key(QEvent::KeyPress, int(frame.value(QLatin1String("key")).toInteger()),
                      Qt::KeyboardModifiers(int(frame.value(QLatin1String("modifiers")).toInteger())),
                      textOf(frame, "text"));
        QCoreApplication::sendEvent(holder_->window()->windowHandle(), &key);
    } else if (type == QLatin1String("pointer")) {
        // A press on the page: the keyboard follows it there.
        if (!holder_) return;
        X11WindowHints::userTookOver(holder_->window()->windowHandle());
        // A widget that already has the focus gets no focus event from setFocus, so the page's
        // window is given the keyboard directly. Otherwise setFocus leads there through
        // focusInEvent and holderFocusChanged().
        if (holder_->hasFocus()) {
            if (embedded_) embedded_->takeFocus();
        } else {
            holder_->setFocus(Qt::MouseFocusReason);
        }
    }
}

// MARK: Where the page's window shows

void RemoteMediaWebPage::embed() {
    // Asks once per process, since start() resets embedAsked_. When the holder is not yet in a
    // visible window with a native handle, nothing is marked as asked, and the next placement
    // change tries again.
    if (!socket_ || embedAsked_ || !holder_) return;
    QWidget* top = holder_->window();
    if (top == holder_ || !top->isVisible() || !top->windowHandle()) return;
    QCborMap frame = frameOf("embed");
    frame[QLatin1String("parent")] = qint64(top->winId());
    send(frame);
    embedAsked_ = true;
}

// Qt measures in logical pixels and the embedded window in native ones. At a ratio of 1.5, x = 10
// and a width of 321 become 15 and 482 (481.5 rounded).
void RemoteMediaWebPage::place() {
    if (!embedded_ || !holder_) return;
    QWidget* top = holder_->window();
    const qreal ratio = top->devicePixelRatioF();
    const QRect inTop(holder_->mapTo(top, QPoint(0, 0)), holder_->size());
    const auto native = [ratio](const QRect& r) {
        return QRect(QPoint(qRound(r.x() * ratio), qRound(r.y() * ratio)),
                     QSize(qRound(r.width() * ratio), qRound(r.height() * ratio)));
    };
    embedded_->place(native(inTop), holder_->isVisibleTo(top) && top->isVisible());
    // The window's resize bands stay the window's where the page reaches
    // into them.
    const double band = PinGeometry::resizeBand(Rect(0, 0, top->width(), top->height()));
    // Rounded up so that a partly covered pixel still belongs to the band: 6.5 gives 7. In a 400
    // by 300 window with the holder at (0, 40) and 400 by 260 in size, reach is then (7, 40), 386
    // by 253.
    const int inset = int(std::ceil(band));
    const QRect reach = top->rect().adjusted(inset, inset, -inset, -inset) & inTop;
    if (reach == inTop) {
        embedded_->setPointerArea({});
    } else {
        // The area is given relative to the page's own corner, so in that example it starts at (7,
        // 0) before scaling.
        embedded_->setPointerArea({native(reach.translated(-inTop.topLeft()))});
    }
}

// Focus lost because the whole window became inactive or a popup opened is not handed back, since
// no other widget of the window has claimed it.
void RemoteMediaWebPage::holderFocusChanged(bool in, Qt::FocusReason reason) {
    if (!embedded_) return;
    if (in) {
        embedded_->takeFocus();
    } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        // Another widget of the window took the focus (the search field).
        embedded_->returnFocus();
    }
}

// MARK: What the window asks

void RemoteMediaWebPage::load(const QUrl& url) {
    // What was remembered for a restart belongs to the page being left. A pending restore is
    // cancelled too, or it would later replace this address.
    showingHtml_ = false;
    history_.clear();
    restorePending_ = false;
    start();
    QCborMap frame = frameOf("load");
    frame[QLatin1String("url")] = url.toString(QUrl::FullyEncoded);
    send(frame);
}

// The text and base are kept because the history of a page made from HTML cannot bring its content
// back; restoreIfPending() passes them in again.
void RemoteMediaWebPage::setHtml(const QString& html, const QUrl& baseUrl) {
    showingHtml_ = true;
    history_.clear();
    html_ = html;
    htmlBase_ = baseUrl;
    restorePending_ = false;
    start();
    QCborMap frame = frameOf("html");
    frame[QLatin1String("html")] = html;
    frame[QLatin1String("base")] = baseUrl.toString(QUrl::FullyEncoded);
    send(frame);
}

// Tries three sources in turn: the HTML if it was still showing, then the saved history, then the
// bare address. The flag is cleared first, so a restore happens once however many calls ask for
// it.
void RemoteMediaWebPage::restoreIfPending() {
    if (!restorePending_) return;
    restorePending_ = false;
    // If the user followed a link away from the HTML, the address is neither empty, the base nor a
    // data address, and the history or address is used instead.
    const bool stillTheHtml = url_.isEmpty() || url_ == htmlBase_ || url_.scheme() == QLatin1String("data");
    if (showingHtml_ && stillTheHtml) {
        setHtml(html_, htmlBase_);
    } else if (!history_.isEmpty()) {
        // The same address, and back and forward as they were.
        showingHtml_ = false;
        start();
        QCborMap frame = frameOf("history");
        frame[QLatin1String("history")] = history_;
        send(frame);
    } else if (url_.isValid() && !url_.isEmpty()) {
        load(url_);
    }
}

void RemoteMediaWebPage::runScript(const QString& script) {
    // Restoring first puts the page's frame ahead of the script's on the socket; back() and
    // forward() keep the same order.
    restoreIfPending();
    QCborMap frame = frameOf("script");
    frame[QLatin1String("source")] = script;
    send(frame);
}

void RemoteMediaWebPage::back() {
    restoreIfPending();
    send(frameOf("back"));
}

void RemoteMediaWebPage::forward() {
    restoreIfPending();
    send(frameOf("forward"));
}

void RemoteMediaWebPage::reload() {
    if (!socket_) {
        // The page process is gone (ended, or it died): a new one shows the
        // page again.
        start();
        // The restore itself loads the page, so no reload frame is sent after it.
        restorePending_ = true;
        restoreIfPending();
        return;
    }
    restoreIfPending();
    send(frameOf("reload"));
}

void RemoteMediaWebPage::stop() {
    // Stopping also gives up a restore that has not begun, or the next script or timer would load
    // the page after all.
    restorePending_ = false;
    send(frameOf("stop"));
}

// This setter and the three after it store the value before sending. Without a process the send
// does nothing, and start() passes the stored value on.
void RemoteMediaWebPage::setSeeThrough(bool on) {
    seeThrough_ = on;
    QCborMap frame = frameOf("seeThrough");
    frame[QLatin1String("on")] = on;
    send(frame);
}

void RemoteMediaWebPage::setDragsWindow(bool on) {
    dragsWindow_ = on;
    QCborMap frame = frameOf("dragsWindow");
    frame[QLatin1String("on")] = on;
    send(frame);
}

void RemoteMediaWebPage::setBackdrop(const QColor& color) {
    backdrop_ = color;
    QCborMap frame = frameOf("backdrop");
    // Packed as alpha, red, green and blue in 32 unsigned bits and widened, so it stays positive:
    // opaque white is 4294967295 and transparent is 0.
    frame[QLatin1String("rgba")] = qint64(color.rgba());
    send(frame);
}

void RemoteMediaWebPage::setOpacity(double value, bool blended) {
    opacity_ = value;
    blended_ = blended;
    QCborMap frame = frameOf("opacity");
    frame[QLatin1String("value")] = value;
    frame[QLatin1String("blended")] = blended;
    send(frame);
}

// Going from discarded to active starts a process and schedules a restore; with a process running,
// active is sent only if the state was something else.
void RemoteMediaWebPage::setLifecycle(Lifecycle state) {
    const Lifecycle previous = lifecycle_;
    lifecycle_ = state;
    switch (state) {
        case Lifecycle::active:
            if (!socket_) {
                start();
                restorePending_ = true;
                // Brought back unless the window loads something else first.
                QTimer::singleShot(0, this, [this] { restoreIfPending(); });
                return;
            }
            if (previous != Lifecycle::active) {
                QCborMap frame = frameOf("lifecycle");
                frame[QLatin1String("state")] = int(state);
                send(frame);
            }
            break;
        case Lifecycle::frozen: {
            QCborMap frame = frameOf("lifecycle");
            frame[QLatin1String("state")] = int(state);
            send(frame);
            break;
        }
        case Lifecycle::discarded:
            // Cleared so that a timer still waiting from an earlier activation does not start the
            // process again.
            restorePending_ = false;
            if (socket_) qCDebug(Log::app, "Video page process ended with the discarded page");
            end();
            break;
    }
}

}  // namespace tolva
