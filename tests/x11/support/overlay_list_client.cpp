// The scrolling list of scrolling_list_client.cpp as a small Qt program with
// an overlay scroll indicator, the kind toolkits draw over the content: a
// bar 3 pixels wide near the right edge, as long and as far down as the view
// is of the whole list, shown for a moment after each scroll and then gone.
// Each scroll position is reported on stdout once its pixels, indicator
// included, are on the screen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include "x11/support/scrolling_list_client.h"

namespace tolva::test {

namespace {

// Long enough that a frame taken right after a scroll shows the indicator.
constexpr int kIndicatorMs = 2500;

class OverlayList final : public QWidget {
public:
    OverlayList(int width, int height, int contentHeight, int step)
        : content_(scrollingListContent(width, contentHeight)), step_(step) {
        setWindowFlag(Qt::FramelessWindowHint);
        setWindowTitle(QStringLiteral("Overlay List"));
        setFixedSize(width, height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        hideIndicator_.setSingleShot(true);
        hideIndicator_.setInterval(kIndicatorMs);
        connect(&hideIndicator_, &QTimer::timeout, this, [this] { repaint(); });
    }

    void report() {
        // The server has drawn what this program sent before it answers.
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()),
                                                nullptr));
        std::printf("offset %d\n", offset_);
        std::fflush(stdout);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The first picture is on the screen once this painting is flushed.
        if (!shown_) {
            shown_ = true;
            QTimer::singleShot(0, this, [this] { report(); });
        }
        QPainter p(this);
        p.drawImage(QPoint(0, 0), content_, QRect(0, offset_, width(), height()));
        if (!hideIndicator_.isActive()) return;
        const int range = content_.height() - height();
        const int length = std::max(24, height() * height() / content_.height());
        const int top = range > 0 ? (height() - length) * offset_ / range : 0;
        p.fillRect(width() - 5, top, 3, length, QColor(80, 80, 80));
    }

    void wheelEvent(QWheelEvent* event) override {
        const int notches = -event->angleDelta().y() / 120;
        if (notches == 0) return;
        offset_ = std::clamp(offset_ + notches * step_, 0, content_.height() - height());
        hideIndicator_.start();
        repaint();
        report();
    }

private:
    QImage content_;
    int step_;
    int offset_ = 0;
    bool shown_ = false;
    QTimer hideIndicator_;
};

[[noreturn]] void runOverlayList(const char* request) {
    int x = 0, y = 0, w = 0, h = 0, contentHeight = 0, step = 0;
    if (std::sscanf(request, "%d,%d,%d,%d,%d,%d", &x, &y, &w, &h, &contentHeight, &step) != 6) std::_Exit(3);
    static int argc = 1;
    static char name[] = "overlay-list";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    OverlayList list(w, h, contentHeight, step);
    list.move(x, y);
    list.show();
    std::printf("window %llu\n", static_cast<unsigned long long>(list.winId()));
    std::fflush(stdout);
    std::_Exit(app.exec());
}

// Runs before main when this program was started as the list.
[[maybe_unused]] const bool kClientMode = [] {
    if (const char* request = std::getenv(kOverlayListVariable)) runOverlayList(request);
    return false;
}();

}  // namespace

}  // namespace tolva::test
