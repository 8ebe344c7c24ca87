/*
 * Stacks the floating window's contents: a black container holding the web page, a message and a
 * note, with the toolbar and the browse bar laid over it. Button presses leave through the view's
 * own callbacks, and the owner answers by calling setters such as setBrowsing and setOpacity.
 * Changes to the mode, the message or the note end in relayout, which alone places the child
 * widgets. It reads the current flags and label visibility, so those must be updated before it is
 * called.
 */
#include "media/media_content_view.h"

#include <cmath>

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include "common/window_drag_gesture.h"
#include "core/media_window_geometry.h"
#include "media/media_browse_bar.h"
#include "media/media_toolbar_view.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// The black frame behind the page; its alpha follows the window's opacity.
class WebContainer final : public QWidget {
public:
    using QWidget::QWidget;
    // A plain field: whoever writes it must also ask for a repaint, as setOpacity does.
    double alpha = 0.9;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, QColor::fromRgbF(0, 0, 0, float(alpha)));
    }
};

}  // namespace

// The two labels take container_ as their parent, so the class must declare container_ ahead of
// them, since members are initialised in declaration order. webView may be null; each later use
// checks for that.
MediaContentView::MediaContentView(QWidget* webView, QWidget* parent)
    : QWidget(parent),
      webView_(webView),
      container_(new WebContainer(this)),
      toolbar_(new MediaToolbarView(this)),
      browseBar_(new MediaBrowseBar(this)),
      message_(new QLabel(container_)),
      note_(new QLabel(container_)) {
    setAccessibleName(QStringLiteral("Floating video window"));
    setAccessibleDescription(QStringLiteral("Drag anywhere to move. Drag any edge or corner to resize."));
    if (webView_) webView_->setParent(container_);
    for (QLabel* label : {message_, note_}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        // Texts are shown literally, so markup inside an error or an address is not interpreted.
        label->setTextFormat(Qt::PlainText);
        label->hide();
    }
    message_->setAccessibleName(QStringLiteral("Video window message"));
    message_->setStyleSheet(QStringLiteral(
        "QLabel { color: #f2f2f2; background: #202020; border-radius: 8px; padding: 16px; font-size: 15px; }"));
    note_->setAccessibleName(QStringLiteral("Video window note"));
    note_->setStyleSheet(QStringLiteral(
        "QLabel { color: #f2f2f2; background: #303030; border-radius: 6px; padding: 2px 8px; font-size: 12px; }"));
    toolbar_->raise();
    browseBar_->hide();
    browseBar_->raise();

    // Keeps the address of the callback member, not a copy of its value. The owner can therefore
    // assign or replace onBack and the others after construction, and an unset one makes the
    // button do nothing.
    auto relay = [](std::function<void()>* slot) {
        return [slot] {
            if (*slot) (*slot)();
        };
    };
    toolbar_->onBack = relay(&onBack);
    toolbar_->onForward = relay(&onForward);
    toolbar_->onReload = relay(&onReload);
    toolbar_->onOpenURL = relay(&onOpenURL);
    toolbar_->onToggleBrowse = relay(&onToggleBrowse);
    toolbar_->onSearch = relay(&onSearch);
    toolbar_->onToggleMute = relay(&onToggleMute);
    toolbar_->onToggleClickThrough = relay(&onToggleClickThrough);
    toolbar_->onHide = relay(&onHide);
    toolbar_->onClose = relay(&onClose);
    toolbar_->onOpacity = [this](QWidget* anchor) { showOpacityMenu(anchor); };
    browseBar_->onSearch = [this](const QString& q) {
        if (onBrowseSearch) onBrowseSearch(q);
    };
    browseBar_->onVideoOnly = relay(&onVideoOnly);
    // The predicate allows dragging only outside browse mode. It goes through a QPointer, so it
    // answers false instead of touching a destroyed view.
    dragGesture_ = std::make_unique<WindowDragGesture>(
        container_, [self = QPointer<MediaContentView>(this)](QPointF) { return self && !self->browsing_; });
    relayout();
}

MediaContentView::~MediaContentView() = default;

// canBrowse decides here whether "Video only" can be pressed; false means there is no video to go
// back to. browsing_ is set first because relayout and pageFrame both choose their bars by it.
void MediaContentView::setBrowsing(bool browsing, bool canBrowse) {
    browsing_ = browsing;
    browseBar_->setVisible(browsing);
    browseBar_->videoOnlyButton->setEnabled(canBrowse);
    browseBar_->videoOnlyButton->setToolTip(
        canBrowse ? QStringLiteral("Shrink back to the compact video-only window")
                  : QStringLiteral("No video is selected yet"));
    toolbar_->setBrowsing(browsing, canBrowse);
    relayout();
}

// The message replaces the page, taking the same rectangle, until clearMessage brings the page
// back. A second call just swaps the text.
void MediaContentView::showMessage(const QString& text) {
    message_->setText(text);
    message_->show();
    if (webView_) webView_->hide();
    relayout();
}

void MediaContentView::clearMessage() {
    // isHidden reports the label's own state, whereas isVisible would also be false while the
    // whole window is hidden and the message would then never be cleared.
    if (message_->isHidden()) return;
    message_->hide();
    message_->clear();
    if (webView_) webView_->show();
    relayout();
}

bool MediaContentView::isShowingMessage() const { return !message_->isHidden(); }

// Unlike a message, a note leaves the page showing and takes a strip from its bottom. Text and
// visibility come before relayout, which measures the text and skips a hidden note.
void MediaContentView::showNote(const QString& text) {
    note_->setText(text);
    note_->show();
    relayout();
}

void MediaContentView::clearNote() {
    if (note_->isHidden()) return;
    note_->hide();
    note_->clear();
    relayout();
}

// Only records the state and repaints the border. No relayout is needed, because pageFrame keeps
// room for the border whether or not it is drawn.
void MediaContentView::setClickThrough(bool on) {
    clickThrough_ = on;
    toolbar_->setClickThrough(on);
    update();
}

void MediaContentView::setOpacity(double opacity) {
    opacity_ = opacity;
    // The cast holds because the constructor always makes container_ a WebContainer. onOpacity is
    // not called from here, so the owner can call setOpacity from that callback without a loop.
    static_cast<WebContainer*>(container_)->alpha = opacity;
    container_->update();
}

std::vector<MediaContentView::OpacityItem> MediaContentView::opacityItems() const {
    // Rounded so that a product just under a whole percent still matches its item. The list runs
    // from 100 down to 20 in tens; an opacity of 0.85 gives 85 and leaves every item unticked.
    const int current = int(std::round(opacity_ * 100));
    std::vector<OpacityItem> items;
    for (int percent = 100; percent >= 20; percent -= 10)
        items.push_back({QStringLiteral("%1%").arg(percent), percent, percent == current});
    return items;
}

void MediaContentView::showOpacityMenu(QWidget* anchor) {
    auto* menu = new QMenu(QStringLiteral("Opacity"), this);
    // popup returns at once, so the menu has to outlive this call and deletes itself on closing.
    // For the same reason the handler below copies the percent: the list of items is gone by the
    // time one is chosen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const OpacityItem& item : opacityItems()) {
        QAction* action = menu->addAction(item.title);
        action->setCheckable(true);
        action->setChecked(item.checked);
        const int percent = item.percent;
        connect(action, &QAction::triggered, this, [this, percent] {
            if (onOpacity) onOpacity(percent / 100.0);
        });
    }
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

void MediaContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Order matters: the container and the bars are placed first, because pageFrame reads the bars'
// geometry, and only then the note, the page and the message.
void MediaContentView::relayout() {
    const QRect bounds = rect();
    QRect containerFrame = bounds;
    if (!browsing_) {
        // This view's y runs down like the rectangle's, so the video's edge
        // of greater y is the bottom edge, under the toolbar.
        const Rect video = MediaWindowGeometry::videoFrame(
            Rect{0, 0, double(bounds.width()), double(bounds.height())}, 16.0 / 9.0);
        containerFrame = QRect(int(video.minX()), int(video.minY()), int(video.width()), int(video.height()));
    }
    container_->setGeometry(containerFrame);
    toolbar_->setGeometry(4, 4, std::max(bounds.width() - 8, 1), 32);
    // setGeometry sends no resize event when the size stays the same, as on a mode switch, so the
    // buttons are laid out by an explicit call.
    toolbar_->layoutButtons();
    if (browsing_) {
        browseBar_->setGeometry(4, 40, std::max(bounds.width() - 8, 1), 36);
    } else {
        browseBar_->setGeometry(0, 0, 0, 0);
    }
    QRect page = pageFrame(containerFrame);
    if (!note_->isHidden() && page.isValid()) {
        // The note gets the height its wrapped text needs, but at most half the page. On a page
        // 200 high, a note needing 30 takes the last 30 rows and one needing 150 is held to 100;
        // the page then ends kPageGap above it.
        const int height = std::min(note_->heightForWidth(page.width()), page.height() / 2);
        note_->setGeometry(page.left(), page.bottom() + 1 - height, page.width(), height);
        page.setBottom(page.bottom() - height - kPageGap);
    }
    if (webView_) webView_->setGeometry(page);
    message_->setGeometry(page);
}

QRect MediaContentView::pageFrame(const QRect& containerFrame) const {
    // The engine draws a see-through page over every widget laid on it, so
    // the page takes only what the bars and the click-through border leave
    // of the container (in the container's coordinates).
    QRect frame = QRect(QPoint(0, 0), containerFrame.size())
                      .adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
    const QWidget* lowestBar = browsing_ ? static_cast<QWidget*>(browseBar_) : toolbar_;
    // QRect::bottom is the last row inside, hence the + 1: the toolbar at y 4, 32 high, ends at 36
    // and the browse bar at 76. This is in the view's coordinates, so the container's top is
    // subtracted next; for a container starting low enough, the border inset wins instead.
    const int barsEnd = lowestBar->geometry().bottom() + 1 + kPageGap;
    frame.setTop(std::max(frame.top(), barsEnd - containerFrame.top()));
    // A window too small to leave any room yields an empty rectangle, which gives the page zero
    // size and makes relayout skip the note.
    return frame.isValid() ? frame : QRect();
}

void MediaContentView::paintEvent(QPaintEvent*) {
    if (!clickThrough_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = TolvaTheme::videoNS();
    border.setAlphaF(0.95f);
    p.setPen(QPen(border, kBorderWidth));
    // Follows the outline of the whole view, not of the video, and the inset keeps the stroke from
    // being cut off at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

}  // namespace tolva
