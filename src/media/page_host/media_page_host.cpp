/*
 * Hosts the web page in a widget of its own process and exchanges CBOR frames with the video
 * window over a socket. Incoming bytes collect in `reader_`, readFrames() takes them out frame by
 * frame and handle() turns each into a call on the page; what the page reports travels back
 * through the callbacks in `host_` and send(). Navigation is the exception to this one-way flow:
 * decide() blocks until the window answers, setting other frames aside in `waiting_` for
 * readFrames() to handle first. A "config" frame makes the page, and an "embed" frame places this
 * widget inside the window's own.
 */
#include "media/page_host/media_page_host.h"

#include <algorithm>

#include <QApplication>
#include <QCborArray>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QWindow>

#include "common/window_drag_gesture.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(pageLog, "com.brellin.tarnwick.video.page", QtWarningMsg)

QString textOf(const QCborMap& frame, const char* key) { return frame.value(QLatin1String(key)).toString(); }
bool flagOf(const QCborMap& frame, const char* key) { return frame.value(QLatin1String(key)).toBool(); }

}  // namespace

// Only wires things up: the page itself is made when a "config" frame arrives. The `host_`
// callbacks are filled in here because makePage() hands them to the factory, and they capture
// `this`, so the page must not outlive this object.
MediaPageHost::MediaPageHost(int socketDescriptor, FloatingMediaWindow::PageFactory makePage)
    : socket_(socketDescriptor), makePage_(std::move(makePage)) {
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Video page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    connect(&socket_, &UnixStream::readyRead, this, &MediaPageHost::readFrames);
    connect(&socket_, &UnixStream::disconnected, this, [this] {
        if (onDisconnected) onDisconnected();
    });
    if (!socket_.isOpen()) qCWarning(pageLog, "No socket to the video window");

    host_.onMessage = [this](const QJsonValue& name, const QJsonValue& body) {
        QCborMap frame = frameOf("message");
        frame[QLatin1String("name")] = QCborValue::fromJsonValue(name);
        frame[QLatin1String("body")] = QCborValue::fromJsonValue(body);
        send(frame);
    };
    host_.decideNavigation = [this](const IMediaWebPage::NavigationRequest& r) { return decide(r); };
    host_.onNewWindowRequest = [this](const QUrl& url, bool gesture) {
        QCborMap frame = frameOf("newWindow");
        frame[QLatin1String("url")] = url.toString(QUrl::FullyEncoded);
        frame[QLatin1String("gesture")] = gesture;
        send(frame);
    };
    host_.onLoadStarted = [this] { send(frameOf("loadStarted")); };
    host_.onLoadProgress = [this](int percent) {
        QCborMap frame = frameOf("loadProgress");
        frame[QLatin1String("percent")] = percent;
        send(frame);
    };
    // The history goes along only here and with "loadFinished"; frequent frames such as
    // "loadProgress" carry just the small state from frameOf().
    host_.onUrlChanged = [this] { send(withHistory(frameOf("urlChanged"))); };
    host_.onLoadFinished = [this](bool ok, bool cancelled, const QString& error) {
        QCborMap frame = withHistory(frameOf("loadFinished"));
        frame[QLatin1String("ok")] = ok;
        frame[QLatin1String("cancelled")] = cancelled;
        frame[QLatin1String("error")] = error;
        send(frame);
    };
    host_.onRendererGone = [this] { send(frameOf("rendererGone")); };
    host_.onJavaScriptAlert = [this](const QString& message) {
        QCborMap frame = frameOf("alert");
        frame[QLatin1String("text")] = message;
        send(frame);
    };

    auto sendDrag = [this](const char* phase, QPointF at) {
        QCborMap frame = frameOf("drag");
        frame[QLatin1String("phase")] = QLatin1String(phase);
        frame[QLatin1String("x")] = at.x();
        frame[QLatin1String("y")] = at.y();
        send(frame);
    };
    // The gesture asks for `dragsWindow_` through a callback, so a later "dragsWindow" frame takes
    // effect without building the gesture anew. An "end" frame has no real position: its x and y
    // are both 0.
    drag_ = std::make_unique<WindowDragGesture>(
        this, [this](QPointF) { return dragsWindow_; },
        WindowDragGesture::Moves{[sendDrag](QPointF at) { sendDrag("begin", at); },
                                 [sendDrag](QPointF at) { sendDrag("move", at); },
                                 [sendDrag] { sendDrag("end", {}); }});
    // After the gesture's, so it runs first and sees every press.
    qApp->installEventFilter(this);
}

// The application-wide filter is removed first, so that eventFilter() is not called while the
// gesture and the page are being taken down.
MediaPageHost::~MediaPageHost() {
    qApp->removeEventFilter(this);
    drag_.reset();
    // The page's view sits in this widget: the page object goes after it.
    if (page_ && page_->widget()) page_->widget()->setParent(nullptr);
    page_.reset();
}

// Until the page exists a frame has no "s" entry, for example the "ready" frame when "embed" is
// handled before "config".
QCborMap MediaPageHost::frameOf(const char* type) const {
    QCborMap frame;
    frame[QLatin1String("t")] = QLatin1String(type);
    if (page_) {
        // What the window answers from without asking: every frame brings it.
        QCborMap state;
        state[QLatin1String("u")] = page_->url().toString(QUrl::FullyEncoded);
        state[QLatin1String("b")] = page_->canGoBack();
        state[QLatin1String("f")] = page_->canGoForward();
        state[QLatin1String("p")] = page_->rendererProcessId();
        frame[QLatin1String("s")] = state;
    }
    return frame;
}

QCborMap MediaPageHost::withHistory(QCborMap frame) const {
    // Where the page is and has been: the window keeps it to show the same
    // when a later page process starts. A history beyond any sensible size
    // goes as none (the window then shows the address alone).
    const QByteArray history = page_ ? page_->saveHistory() : QByteArray();
    // The "history" key is present either way; a history of exactly kMaxHistoryBytes still goes
    // out whole.
    frame[QLatin1String("history")] = history.size() <= kMaxHistoryBytes ? history : QByteArray();
    return frame;
}

// Frames are dropped silently once the socket is closed, so the callbacks need no check of their
// own.
void MediaPageHost::send(QCborMap frame) {
    if (!socket_.isOpen()) return;
    socket_.write(MediaPageWire::encode(frame));
}

void MediaPageHost::readFrames() {
    // Appended even while a decision is pending, because decide() looks for its answer in
    // `reader_`.
    reader_.append(socket_.readAll());
    // Waiting for a decision reads the socket itself (and the wait emits
    // readyRead): what arrives then is handled once the wait is over.
    if (deciding_) return;
    for (;;) {
        std::optional<QCborMap> frame;
        // Frames set aside by decide() arrived before anything still in `reader_`, so they go
        // first. Each is taken off the queue before it is handled, since handling it may lead to
        // another decide() that adds to the same queue.
        if (!waiting_.empty()) {
            frame = std::move(waiting_.front());
            waiting_.pop_front();
        } else {
            frame = reader_.next();
        }
        if (!frame) break;
        handle(*frame);
    }
    if (reader_.broken()) {
        qCWarning(pageLog, "The video window sent what it should not");
        socket_.close();
    }
}

// Asks the window about a navigation and blocks until the answer with the same id comes. If the
// frames "load", decision 6 and decision 7 arrive while id 7 is awaited, "load" moves to
// `waiting_`, decision 6 is dropped as the late answer to an earlier request, and decision 7 is
// returned. A timeout, a closed socket or a broken stream counts as a refusal.
IMediaWebPage::NavigationDecision MediaPageHost::decide(const IMediaWebPage::NavigationRequest& request) {
    const qint64 id = nextDecision_++;
    QCborMap frame = frameOf("navigation");
    frame[QLatin1String("id")] = id;
    frame[QLatin1String("url")] = request.url.toString(QUrl::FullyEncoded);
    frame[QLatin1String("kind")] = int(request.kind);
    frame[QLatin1String("mainFrame")] = request.isMainFrame;
    frame[QLatin1String("gesture")] = request.userGesture;
    send(frame);
    // Pushed out now, because control does not return to the event loop before the wait below.
    socket_.flush(kDecisionTimeoutMs);
    const QScopedValueRollback<bool> deciding(deciding_, true);
    // The engine needs the answer now: the window's frames are read here
    // until it comes, and the others are handled afterwards, in order.
    const QDeadlineTimer deadline(kDecisionTimeoutMs);
    while (!deadline.hasExpired() && socket_.isOpen()) {
        // Everything already buffered is looked through before waiting, as the answer may have
        // come in together with other frames.
        while (std::optional<QCborMap> next = reader_.next()) {
            if (textOf(*next, "t") != QLatin1String("decision")) {
                waiting_.push_back(std::move(*next));
                continue;
            }
            if (next->value(QLatin1String("id")).toInteger() != id) continue;
            handleLater();
            return flagOf(*next, "allow") ? IMediaWebPage::NavigationDecision::allow
                                          : IMediaWebPage::NavigationDecision::cancel;
        }
        if (reader_.broken()) break;
        // The lower bound of 1 keeps the wait positive if the deadline passes between the loop's
        // check and this call.
        if (socket_.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
            reader_.append(socket_.readAll());
    }
    handleLater();
    qCWarning(pageLog, "No navigation decision from the video window; refused");
    return IMediaWebPage::NavigationDecision::cancel;
}

// Frames in `waiting_` raise no further readyRead, so a pass over them has to be scheduled. It
// must be queued: called directly from decide(), readFrames() would return at once because
// `deciding_` is still set.
void MediaPageHost::handleLater() {
    QMetaObject::invokeMethod(this, &MediaPageHost::readFrames, Qt::QueuedConnection);
}

// The first five types work without a page: what "dragsWindow", "backdrop" and "opacity" set is
// kept in members, and makePage() applies the last two. The remaining types are dropped while
// there is no page, so "config" has to come before "load". Unknown types are ignored.
void MediaPageHost::handle(const QCborMap& frame) {
    const QString type = textOf(frame, "t");
    if (type == QLatin1String("config")) {
        makePage(frame);
        return;
    }
    if (type == QLatin1String("embed")) {
        embedInto(frame.value(QLatin1String("parent")).toInteger());
        return;
    }
    if (type == QLatin1String("dragsWindow")) {
        dragsWindow_ = flagOf(frame, "on");
        return;
    }
    if (type == QLatin1String("backdrop")) {
        // The alpha is part of the number, as 0xAARRGGBB: 0x80000000 gives a half-transparent
        // black.
        backdrop_ = QColor::fromRgba(QRgb(frame.value(QLatin1String("rgba")).toInteger()));
        if (page_) page_->setBackdrop(backdrop_);
        update();
        return;
    }
    if (type == QLatin1String("opacity")) {
        // Out-of-range values are pulled in, so 1.7 becomes 1; a missing value reads as 0.
        opacity_ = std::clamp(frame.value(QLatin1String("value")).toDouble(), 0.0, 1.0);
        blended_ = flagOf(frame, "blended");
        if (page_) page_->setOpacity(opacity_, blended_);
        update();
        return;
    }
    if (!page_) return;
    if (type == QLatin1String("load")) {
        page_->load(QUrl(textOf(frame, "url")));
    } else if (type == QLatin1String("html")) {
        page_->setHtml(textOf(frame, "html"), QUrl(textOf(frame, "base")));
    } else if (type == QLatin1String("script")) {
        page_->runScript(textOf(frame, "source"));
    } else if (type == QLatin1String("history")) {
        page_->restoreHistory(frame.value(QLatin1String("history")).toByteArray());
    } else if (type == QLatin1String("back")) {
        page_->back();
    } else if (type == QLatin1String("forward")) {
        page_->forward();
    } else if (type == QLatin1String("reload")) {
        page_->reload();
    } else if (type == QLatin1String("stop")) {
        page_->stop();
    } else if (type == QLatin1String("seeThrough")) {
        page_->setSeeThrough(flagOf(frame, "on"));
    } else if (type == QLatin1String("lifecycle")) {
        // Only frozen and active are acted on; any other number leaves the page as it is. The
        // order mirrors itself: hidden before it is frozen, active again before it is shown.
        const qint64 state = frame.value(QLatin1String("state")).toInteger();
        // The engine stops only a page nobody sees.
        if (state == int(IMediaWebPage::Lifecycle::frozen)) {
            page_->widget()->hide();
            page_->setLifecycle(IMediaWebPage::Lifecycle::frozen);
        } else if (state == int(IMediaWebPage::Lifecycle::active)) {
            page_->setLifecycle(IMediaWebPage::Lifecycle::active);
            page_->widget()->show();
        }
    }
}

void MediaPageHost::makePage(const QCborMap& frame) {
    // A process makes one page at most; a second "config" frame changes nothing.
    if (page_ || !makePage_) return;
    IMediaWebPage::Config config;
    config.storagePath = textOf(frame, "storage");
    config.profileName = textOf(frame, "profile");
    for (const QCborValue& script : frame.value(QLatin1String("scripts")).toArray())
        config.pageScripts << script.toString();
    page_ = makePage_(config, host_);
    // A page without a view counts as a failure too. Closing the socket ends the exchange rather
    // than leaving the window talking to a host with no page.
    if (!page_ || !page_->widget()) {
        qCWarning(pageLog, "Could not make the video page");
        page_.reset();
        socket_.close();
        return;
    }
    // Catches up with "backdrop" and "opacity" frames that came before the page existed.
    page_->setBackdrop(backdrop_);
    page_->setOpacity(opacity_, blended_);
    layout()->addWidget(page_->widget());
    page_->widget()->setFocus(Qt::OtherFocusReason);
}

void MediaPageHost::embedInto(qint64 parent) {
    if (parent <= 0) return;
    // Called for its side effect: it creates the native window, without which windowHandle() would
    // be null on the next line.
    winId();
    // Made a child of the window's window before it is ever mapped, so no
    // window manager sees it.
    windowHandle()->setParent(QWindow::fromWinId(WId(parent)));
    show();
    QCborMap frame = frameOf("ready");
    frame[QLatin1String("window")] = qint64(winId());
    send(frame);
}

// Installed on the whole application, so it sees events of every object; the type check comes
// before the cast for that reason. Presses on this widget or anything inside it, the page's view
// included, are reported, and returning false lets them carry on to their target.
bool MediaPageHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        (watched == this || isAncestorOf(static_cast<QWidget*>(watched))))
        send(frameOf("pointer"));
    return false;
}

void MediaPageHost::keyPressEvent(QKeyEvent* event) {
    // The page left this key alone: the window's own keys are the window's.
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Shift is not among the command modifiers: Ctrl+R and a plain Escape go to the window, while
    // "a" and Shift+A stay with the default handling.
    if (!(event->modifiers() & commands) && event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    QCborMap frame = frameOf("key");
    frame[QLatin1String("key")] = event->key();
    frame[QLatin1String("modifiers")] = int(event->modifiers());
    frame[QLatin1String("text")] = event->text();
    send(frame);
}

void MediaPageHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode replaces the old pixels, alpha included, so a see-through backdrop does not
    // build up over repeated paints and a transparent fill really clears.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // A page blended at less than full opacity draws its own backdrop, at
    // that opacity together with its content: one drawn here as well would
    // show through the page a second time.
    const bool pageDrawsBackdrop = blended_ && opacity_ < 1;
    // At opacity 0.5 a blended page gets a transparent fill here; at opacity 1, or when not
    // blended, the backdrop is painted.
    p.fillRect(rect(), pageDrawsBackdrop ? QColor(Qt::transparent) : backdrop_);
}

}  // namespace tolva
