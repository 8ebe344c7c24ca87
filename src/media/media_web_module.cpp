#include "media/media_web_module.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>

#include <unistd.h>

#include "platform/linux/install_location.h"
#include "support/log.h"

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace tolva {

namespace {

// The engine draws through a graphics context shared with the GUI and checks
// for it the moment its library is loaded (and complains on stderr when it
// is missing). Asking Qt for it before the application is made would cost
// every run some 60 MB for a window most runs never open, so the context is
// made here, once, just before the engine's library is first loaded.
void ensureSharedGraphicsContext() {
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

// Everything the engine says (Qt's side of it, and Chromium's own log) goes
// to our debug log, never the user's terminal.
Q_LOGGING_CATEGORY(engineLog, "com.brellin.tarnwick.video.engine", QtWarningMsg)

QtMessageHandler previousHandler = nullptr;

bool isEngineCategory(const char* category) {
    if (!category) return false;
    const QByteArray name(category);
    return name.startsWith("qt.webengine") || name == "js" || name.startsWith("qt.webchannel");
}

void routeEngineMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!previousHandler) return;
    if (isEngineCategory(context.category)) {
        // Handed on as a debug message of our own category (logging anew
        // from inside a handler would bypass every handler).
        if (!engineLog().isDebugEnabled()) return;
        const QMessageLogContext ours(context.file, context.line, context.function, engineLog().categoryName());
        previousHandler(QtDebugMsg, ours, QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
        return;
    }
    previousHandler(type, context, message);
}

// Before the engine first starts: its Qt messages are routed, and Chromium,
// which writes its own log straight to stderr, logs only what ends the
// process. A user's own logging flags are left alone.
void quietEngine() {
    static bool done = false;
    if (done) return;
    done = true;
    previousHandler = qInstallMessageHandler(routeEngineMessages);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--log-level") || flags.contains("--enable-logging") || flags.contains("--v=")) return;
    flags = (flags.trimmed() + " --log-level=3").trimmed();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace

QStringList MediaWebModule::candidatePaths() { return InstallLocation::helperPaths(QString::fromLatin1(kFileName)); }

QString MediaWebModule::refusal() {
    return refusalFor(unsigned(::geteuid()), qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                      qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}

QString MediaWebModule::refusalFor(unsigned effectiveUserId, const QByteArray& disableSandbox,
                                   const QByteArray& engineFlags) {
    if (effectiveUserId != 0) return {};
    const QByteArray chosen = disableSandbox.trimmed();
    if (!chosen.isEmpty() && chosen != "0") return {};
    for (const QByteArray& flag : engineFlags.simplified().split(' ')) {
        if (flag == "--no-sandbox") return {};
    }
    return QStringLiteral("The video window cannot run as the root user.");
}

FloatingMediaWindow::PageFactory MediaWebModule::factory(QStringList paths) {
    return [paths](const IMediaWebPage::Config& config,
                   const IMediaWebPage::Host& host) -> std::unique_ptr<IMediaWebPage> {
        for (const QString& path : paths) {
            if (!QFile::exists(path)) continue;
            ensureSharedGraphicsContext();
            quietEngine();
            // Stays loaded for the rest of the run: the page's code lives there.
            QLibrary library(path);
            library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
            if (!library.load()) {
                qCWarning(Log::app, "Could not open the web engine module: %s",
                          qUtf8Printable(library.errorString()));
                continue;
            }
            auto create = reinterpret_cast<TolvaCreateMediaWebPage>(library.resolve(TOLVA_MEDIA_WEB_ENTRY));
            if (!create) continue;
            return std::unique_ptr<IMediaWebPage>(create(&config, &host));
        }
        return nullptr;
    };
}

}  // namespace tolva
