#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QProcess>

#include "common/window_drag_session.h"
#include "media/floating_media_window.h"
#include "media/media_page_wire.h"
#include "media/media_web_page.h"

namespace tolva {

class RemotePageHolder;
class UnixStream;
class X11EmbeddedWindow;

// The video window's page drawn by a process of its own, the page process
// (`kProgramName`), which loads the browser engine; its window sits inside
// ours. The engine cannot be shut down inside a process once it has started,
// so the page process is what gives its cost back: a discarded page ends
// it, with every engine process, and the next use starts another one at the
// address the page showed last. The two talk over a socket pair made for
// that one child; calls return at once and what the page says comes back
// through the host's callbacks, except that the engine waits (briefly) for
// each navigation decision.
class RemoteMediaWebPage final : public QObject, public IMediaWebPage {
    Q_OBJECT
public:
    static constexpr const char* kProgramName = "tarnwick-video-page";
    // How long a page process whose socket closed has to end by itself.
    static constexpr int kExitWaitMs = 2000;

    // The places the running program looks for the page process, in order:
    // beside the program, then in its own lib/tarnwick folder.
    static QStringList candidatePaths();
    // A factory of pages drawn by the first of `programs` that exists; none
    // when none does.
    static FloatingMediaWindow::PageFactory factory(QStringList programs = candidatePaths());

    RemoteMediaWebPage(QString program, const Config& config, const Host& host);
    ~RemoteMediaWebPage() override;

    QWidget* widget() override;
    void load(const QUrl& url) override;
    void setHtml(const QString& html, const QUrl& baseUrl) override;
    void runScript(const QString& script) override;
    void back() override;
    void forward() override;
    void reload() override;
    void stop() override;
    bool canGoBack() const override { return canGoBack_; }
    bool canGoForward() const override { return canGoForward_; }
    QUrl url() const override { return url_; }
    qint64 rendererProcessId() const override { return rendererPid_; }
    void setSeeThrough(bool on) override;
    void setLifecycle(Lifecycle state) override;
    void setDragsWindow(bool on) override;
    void setBackdrop(const QColor& color) override;
    void setOpacity(double value, bool blended) override;

    // The page process's id, 0 when none runs.
    qint64 processId() const;

private:
    void start();
    void end();
    void send(QCborMap frame);
    void readFrames();
    void handle(const QCborMap& frame);
    void processGone();
    void restoreIfPending();
    void embed();
    void place();
    void holderFocusChanged(bool in, Qt::FocusReason reason);

    QString program_;
    Config config_;
    Host host_;
    QPointer<RemotePageHolder> holder_;
    QProcess* process_ = nullptr;
    UnixStream* socket_ = nullptr;
    MediaPageWire::Reader reader_;
    std::unique_ptr<X11EmbeddedWindow> embedded_;
    bool embedAsked_ = false;
    std::optional<WindowDragSession> drag_;

    QUrl url_;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    qint64 rendererPid_ = 0;

    // What the page showed last, brought back when a new process starts.
    bool showingHtml_ = false;
    QString html_;
    QUrl htmlBase_;
    // The page's history as the page process last told it.
    QByteArray history_;
    bool restorePending_ = false;

    bool seeThrough_ = false;
    bool dragsWindow_ = false;
    QColor backdrop_ = Qt::transparent;
    double opacity_ = 1;
    bool blended_ = false;
    Lifecycle lifecycle_ = Lifecycle::active;
};

}  // namespace tolva
