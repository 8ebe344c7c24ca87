#pragma once

#include <deque>
#include <memory>

#include <QColor>
#include <QWidget>

#include "media/floating_media_window.h"
#include "media/media_page_wire.h"
#include "media/media_web_page.h"
#include "platform/linux/unix_stream.h"

namespace tolva {

class WindowDragGesture;

// The page process's side of the video window's page: it reads the window's
// frames from its socket, drives the engine's page, tells the window what
// the page does, and shows the page in a window that it puts inside the
// window's own once asked to.
class MediaPageHost final : public QWidget {
public:
    // How long the engine waits for the window's decision on a navigation;
    // without one the navigation is refused.
    static constexpr int kDecisionTimeoutMs = 3000;
    static constexpr qsizetype kMaxHistoryBytes = 1024 * 1024;

    MediaPageHost(int socketDescriptor, FloatingMediaWindow::PageFactory makePage);
    ~MediaPageHost() override;

    // Called when the window's end of the socket closes.
    std::function<void()> onDisconnected;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void readFrames();
    // Frames read while deciding, and any that came with them, are handled
    // from the event loop.
    void handleLater();
    void handle(const QCborMap& frame);
    void send(QCborMap frame);
    QCborMap frameOf(const char* type) const;
    QCborMap withHistory(QCborMap frame) const;
    void makePage(const QCborMap& config);
    void embedInto(qint64 parent);
    IMediaWebPage::NavigationDecision decide(const IMediaWebPage::NavigationRequest& request);

    UnixStream socket_;
    MediaPageWire::Reader reader_;
    // Frames that came while the engine waited for a decision, in order.
    std::deque<QCborMap> waiting_;
    FloatingMediaWindow::PageFactory makePage_;
    IMediaWebPage::Host host_;
    std::unique_ptr<IMediaWebPage> page_;
    std::unique_ptr<WindowDragGesture> drag_;
    bool dragsWindow_ = false;
    QColor backdrop_ = Qt::transparent;
    double opacity_ = 1;
    bool blended_ = false;
    qint64 nextDecision_ = 1;
    bool deciding_ = false;
};

}  // namespace tolva
