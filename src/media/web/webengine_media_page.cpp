#include "media/web/webengine_media_page.h"

#include <QtGui/private/qopenglcontext_p.h>
#include <functional>

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tolva {

namespace {

// What pages write to their consoles is for our debug log only.
Q_LOGGING_CATEGORY(engineLog, "com.brellin.tarnwick.video.engine", QtWarningMsg)

// Queues what pages post before the channel is up (a few messages at most)
// and then hands each one to the bridge object; a page can neither replace
// the entry point nor make it throw.
const char* const kBridgeScript = R"JS(
(function () {
  if (window.tarnwickMedia) return;
  var queue = [];
  var bridge = null;
  function send(name, body) { try { bridge.post(name, body); } catch (e) {} }
  Object.defineProperty(window, 'tarnwickMedia', {
    value: Object.freeze({
      post: function (name, body) {
        if (bridge) send(name, body);
        else if (queue.length < 16) queue.push([name, body]);
      }
    }),
    writable: false, configurable: false
  });
  if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.tarnwickMedia;
    queue.splice(0).forEach(function (m) { send(m[0], m[1]); });
  });
})();
)JS";

const QString kLookScriptName = QStringLiteral("tarnwick-look");
const char* const kSceneWatched = "tarnwickLookWatched";

// Calls back once a child the engine gives the view (a scene for a new
// renderer) is made, after the event that brought it.
class ChildWatch final : public QObject {
public:
    ChildWatch(QObject* watched, std::function<void()> onChild)
        : QObject(watched), onChild_(std::move(onChild)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) QTimer::singleShot(0, this, onChild_);
        return false;
    }

private:
    std::function<void()> onChild_;
};

// Gives the document's root an opacity (1 takes it away again).
QString opacityScript(double opacity) {
    return QStringLiteral(R"JS((function () {
  var opacity = '%1';
  function apply() {
    var r = document.documentElement;
    if (!r) return;
    if (opacity === '1.00') r.style.removeProperty('opacity');
    else r.style.setProperty('opacity', opacity, 'important');
  }
  apply();
  document.addEventListener('DOMContentLoaded', apply);
})();)JS")
        .arg(opacity, 0, 'f', 2);
}

IMediaWebPage::NavigationKind kindOf(QWebEnginePage::NavigationType type) {
    using K = IMediaWebPage::NavigationKind;
    switch (type) {
        case QWebEnginePage::NavigationTypeLinkClicked:
            return K::linkClicked;
        case QWebEnginePage::NavigationTypeTyped:
            return K::typed;
        case QWebEnginePage::NavigationTypeFormSubmitted:
            return K::formSubmitted;
        case QWebEnginePage::NavigationTypeBackForward:
            return K::backForward;
        case QWebEnginePage::NavigationTypeReload:
            return K::reload;
        case QWebEnginePage::NavigationTypeRedirect:
            return K::redirect;
        default:
            return K::other;
    }
}

QWebEngineScript pageScript(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace

void MediaPageBridge::post(const QJsonValue& name, const QJsonValue& body) {
    if (host_.onMessage) host_.onMessage(name, body);
}

class WebEngineMediaPageImpl final : public QWebEnginePage {
public:
    WebEngineMediaPageImpl(QWebEngineProfile* profile, const IMediaWebPage::Host& host, QObject* parent)
        : QWebEnginePage(profile, parent), host_(host) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!host_.decideNavigation) return false;
        IMediaWebPage::NavigationRequest request{url, kindOf(type), isMainFrame,
                                                 type == NavigationTypeLinkClicked};
        return host_.decideNavigation(request) == IMediaWebPage::NavigationDecision::allow;
    }

    void javaScriptAlert(const QUrl&, const QString& message) override {
        if (host_.onJavaScriptAlert) host_.onJavaScriptAlert(message);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override {
        qCDebug(engineLog, "page console %s:%d: %s", qUtf8Printable(source.left(200)), line,
                qUtf8Printable(message.left(500)));
    }
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    // Pages never read local files, not even through a picker.
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    const IMediaWebPage::Host& host_;
};

// The engine draws through a graphics context shared with the GUI. Qt makes
// that context at start when asked to, which costs every run a GL driver's
// memory; the module is opened only when a video is, so it makes the context
// itself, once, before the engine's first use.
void ensureSharedGraphicsContext() {
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

WebEngineMediaPage::WebEngineMediaPage(const Config& config, const Host& host) : host_(host) {
    ensureSharedGraphicsContext();
    profile_ = new QWebEngineProfile(config.profileName);
    profile_->setPersistentStoragePath(config.storagePath);
    profile_->setCachePath(config.storagePath + QStringLiteral("/cache"));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);

    QWebEngineSettings* s = profile_->settings();
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    view_ = new QWebEngineView();
    page_ = new WebEngineMediaPageImpl(profile_, host_, view_);
    page_->setBackgroundColor(Qt::transparent);
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    new ChildWatch(view_, [this] { applyViewOpacity(); });

    QString channelSource;
    QFile channelFile(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelFile.open(QIODevice::ReadOnly)) channelSource = QString::fromUtf8(channelFile.readAll());
    QWebEngineScriptCollection& scripts = page_->scripts();
    scripts.insert(pageScript(QStringLiteral("tarnwick-bridge"),
                              channelSource + QLatin1Char('\n') + QString::fromLatin1(kBridgeScript)));
    int index = 0;
    for (const QString& source : config.pageScripts)
        scripts.insert(pageScript(QStringLiteral("tarnwick-script-%1").arg(index++), source));

    applyLook();

    channel_ = new QWebChannel(page_);
    bridge_ = new MediaPageBridge(host_, channel_);
    channel_->registerObject(QStringLiteral("tarnwickMedia"), bridge_);
    page_->setWebChannel(channel_, QWebEngineScript::MainWorld);

    // Devices, notifications and location are never granted; nor is writing
    // to the user's files or taking over a link scheme.
    QObject::connect(page_, &QWebEnginePage::featurePermissionRequested, page_,
                     [page = page_](const QUrl& origin, QWebEnginePage::Feature feature) {
                         page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(page_, &QWebEnginePage::fileSystemAccessRequested, page_,
                     [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    QObject::connect(page_, &QWebEnginePage::registerProtocolHandlerRequested, page_,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QObject::connect(page_, &QWebEnginePage::fullScreenRequested, page_,
                     [](QWebEngineFullScreenRequest request) { request.accept(); });
    QObject::connect(page_, &QWebEnginePage::newWindowRequested, page_,
                     [this](QWebEngineNewWindowRequest& request) {
                         // No second page is ever made: the window decides where the address goes.
                         if (host_.onNewWindowRequest)
                             host_.onNewWindowRequest(request.requestedUrl(), request.isUserInitiated());
                     });
    QObject::connect(page_, &QWebEnginePage::loadingChanged, page_,
                     [this](const QWebEngineLoadingInfo& info) {
                         // The engine may have made its scene again.
                         applyViewOpacity();
                         switch (info.status()) {
                             case QWebEngineLoadingInfo::LoadStartedStatus:
                                 if (host_.onLoadStarted) host_.onLoadStarted();
                                 break;
                             case QWebEngineLoadingInfo::LoadSucceededStatus:
                                 if (host_.onLoadFinished) host_.onLoadFinished(true, false, {});
                                 break;
                             case QWebEngineLoadingInfo::LoadStoppedStatus:
                                 if (host_.onLoadFinished) host_.onLoadFinished(false, true, {});
                                 break;
                             case QWebEngineLoadingInfo::LoadFailedStatus:
                                 // An error status of the server still shows the server's page.
                                 if (host_.onLoadFinished)
                                     host_.onLoadFinished(
                                         info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain,
                                         false, info.errorString());
                                 break;
                         }
                     });
    QObject::connect(page_, &QWebEnginePage::loadProgress, page_, [this](int percent) {
        if (host_.onLoadProgress) host_.onLoadProgress(percent);
    });
    QObject::connect(page_, &QWebEnginePage::urlChanged, page_, [this] {
        if (host_.onUrlChanged) host_.onUrlChanged();
    });
    QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, page_,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         if (status == QWebEnginePage::NormalTerminationStatus) return;
                         if (host_.onRendererGone) host_.onRendererGone();
                     });
}

WebEngineMediaPage::~WebEngineMediaPage() {
    // The page goes before its profile.
    delete view_.data();
    delete profile_;
}

QWidget* WebEngineMediaPage::widget() { return view_; }
void WebEngineMediaPage::load(const QUrl& url) { page_->load(url); }
void WebEngineMediaPage::setHtml(const QString& html, const QUrl& baseUrl) { page_->setHtml(html, baseUrl); }
void WebEngineMediaPage::runScript(const QString& script) { page_->runJavaScript(script); }
void WebEngineMediaPage::back() { page_->triggerAction(QWebEnginePage::Back); }
void WebEngineMediaPage::forward() { page_->triggerAction(QWebEnginePage::Forward); }
void WebEngineMediaPage::reload() { page_->triggerAction(QWebEnginePage::Reload); }
void WebEngineMediaPage::stop() { page_->triggerAction(QWebEnginePage::Stop); }
bool WebEngineMediaPage::canGoBack() const { return page_->action(QWebEnginePage::Back)->isEnabled(); }
bool WebEngineMediaPage::canGoForward() const { return page_->action(QWebEnginePage::Forward)->isEnabled(); }
QUrl WebEngineMediaPage::url() const { return page_->url(); }
qint64 WebEngineMediaPage::rendererProcessId() const { return page_->renderProcessPid(); }

void WebEngineMediaPage::setSeeThrough(bool on) {
    seeThrough_ = on;
    applyLook();
}

void WebEngineMediaPage::setBackdrop(const QColor& color) {
    backdrop_ = color;
    applyLook();
}

void WebEngineMediaPage::setOpacity(double value, bool blended) {
    opacity_ = value;
    blended_ = blended;
    applyLook();
}

void WebEngineMediaPage::applyLook() {
    // Blended, the page is drawn on what it would be drawn on (white behind
    // an ordinary page, the backdrop behind a see-through one) and the
    // engine's whole picture takes the opacity, so the windows behind show
    // through the page evenly, its own backgrounds included. The document's
    // opacity would not do: its root background is drawn outside it.
    // Without a compositor the window's alpha is lost on the way to the
    // screen, and the page's content fades toward its base colour instead.
    const bool translucent = blended_ && opacity_ < 1;
    QColor base = seeThrough_ ? QColor(Qt::transparent) : QColor(Qt::white);
    if (translucent && seeThrough_) base = backdrop_.toRgb();
    if (translucent) base.setAlpha(255);
    if (page_->backgroundColor() != base) page_->setBackgroundColor(base);
    const QString source = opacityScript(translucent ? 1.0 : opacity_);
    QWebEngineScriptCollection& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(kLookScriptName)) scripts.remove(old);
    scripts.insert(pageScript(kLookScriptName, source));
    page_->runJavaScript(source);
    applyViewOpacity();
}

void WebEngineMediaPage::applyViewOpacity() {
    // The engine draws into a Qt Quick scene of a widget it makes (again
    // when its renderer is replaced), cleared with the page's base colour:
    // cleared clear instead and laid over the page process's window with
    // its alpha, the scene's opacity reaches the screen.
    for (QQuickWidget* scene : view_->findChildren<QQuickWidget*>()) {
        applySceneLook(scene);
        scene->update();
        if (scene->property(kSceneWatched).toBool()) continue;
        scene->setProperty(kSceneWatched, true);
        // The engine sets the scene's clear colour itself when it makes the
        // scene and whenever the renderer's background changes, which may be
        // after the load's last news; a frame drawn with its colour then
        // stays under the page's picture. Each frame's look is checked first.
        QObject::connect(
            scene->quickWindow(), &QQuickWindow::beforeSynchronizing, scene,
            [this, scene = QPointer<QQuickWidget>(scene)] {
                if (scene) applySceneLook(scene);
            },
            Qt::DirectConnection);
    }
}

void WebEngineMediaPage::applySceneLook(QQuickWidget* scene) {
    const bool translucent = blended_ && opacity_ < 1;
    const QColor clear = translucent ? QColor(Qt::transparent) : page_->backgroundColor();
    const bool onTop = translucent || page_->backgroundColor().alpha() < 255;
    if (scene->quickWindow()->color() != clear) scene->setClearColor(clear);
    if (scene->testAttribute(Qt::WA_AlwaysStackOnTop) != onTop)
        scene->setAttribute(Qt::WA_AlwaysStackOnTop, onTop);
    QQuickItem* root = scene->rootObject();
    const qreal rootOpacity = translucent ? opacity_ : 1.0;
    if (root && !qFuzzyCompare(root->opacity(), rootOpacity)) root->setOpacity(rootOpacity);
}

QByteArray WebEngineMediaPage::saveHistory() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << *page_->history();
    return bytes;
}

void WebEngineMediaPage::restoreHistory(const QByteArray& saved) {
    QDataStream in(saved);
    in >> *page_->history();
}

void WebEngineMediaPage::setLifecycle(Lifecycle state) {
    using S = QWebEnginePage::LifecycleState;
    switch (state) {
        case Lifecycle::active:
            page_->setLifecycleState(S::Active);
            break;
        case Lifecycle::frozen:
            // Only a page nobody sees may stop; the engine refuses otherwise.
            if (page_->isVisible()) return;
            page_->setLifecycleState(S::Frozen);
            break;
        case Lifecycle::discarded:
            if (page_->isVisible()) return;
            if (page_->lifecycleState() == S::Active) page_->setLifecycleState(S::Frozen);
            page_->setLifecycleState(S::Discarded);
            break;
    }
}

}  // namespace tolva

extern "C" Q_DECL_EXPORT tolva::IMediaWebPage* tolva_create_media_web_page(
    const tolva::IMediaWebPage::Config* config, const tolva::IMediaWebPage::Host* host) {
    if (!config || !host) return nullptr;
    return new tolva::WebEngineMediaPage(*config, *host);
}
