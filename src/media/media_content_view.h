#pragma once

#include <functional>
#include <memory>

#include <QWidget>

class QLabel;

namespace tolva {

class MediaBrowseBar;
class MediaToolbarView;
class WindowDragGesture;

// The video window's content: the black container (16:9 at the bottom in
// video mode, the whole window while browsing), the toolbar over its top and
// the search row below the toolbar while browsing. The page fills the
// container below the bars. In video mode a drag anywhere on the video moves
// the window (a click still reaches the page); while browsing the page gets
// every press.
class MediaContentView final : public QWidget {
    Q_OBJECT
public:
    // The width of the click-through border, and the gap between the lowest
    // bar and the page.
    static constexpr int kBorderWidth = 2;
    static constexpr int kPageGap = 4;

    explicit MediaContentView(QWidget* webView, QWidget* parent = nullptr);
    ~MediaContentView() override;

    std::function<void()> onClose, onBack, onForward, onReload, onOpenURL, onToggleBrowse, onSearch,
        onVideoOnly, onToggleMute, onToggleClickThrough, onHide;
    std::function<void(const QString&)> onBrowseSearch;
    std::function<void(double)> onOpacity;

    void setBrowsing(bool browsing, bool canBrowse);
    void setClickThrough(bool on);
    bool isBrowsing() const { return browsing_; }
    bool isClickThrough() const { return clickThrough_; }

    // The opacity of the web content (the container's and the page's).
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    // The opacity menu's entries: (title, percent, checked).
    struct OpacityItem {
        QString title;
        int percent;
        bool checked;
    };
    std::vector<OpacityItem> opacityItems() const;

    // A message in place of the page (the page is hidden meanwhile), such as
    // why a load failed; readable whatever the window's opacity.
    void showMessage(const QString& text);
    void clearMessage();
    bool isShowingMessage() const;
    QLabel* messageLabel() const { return message_; }

    // A line under the page that leaves the page in place.
    void showNote(const QString& text);
    void clearNote();
    QLabel* noteLabel() const { return note_; }

    QWidget* webContainer() const { return container_; }
    MediaToolbarView* toolbar() const { return toolbar_; }
    MediaBrowseBar* browseBar() const { return browseBar_; }
    QWidget* webView() const { return webView_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    QRect pageFrame(const QRect& containerFrame) const;
    void showOpacityMenu(QWidget* anchor);

    QWidget* webView_;
    QWidget* container_;
    MediaToolbarView* toolbar_;
    MediaBrowseBar* browseBar_;
    QLabel* message_;
    QLabel* note_;
    std::unique_ptr<WindowDragGesture> dragGesture_;
    bool browsing_ = false;
    bool clickThrough_ = false;
    double opacity_ = 0.9;
};

}  // namespace tolva
