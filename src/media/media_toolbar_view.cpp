/*
 * Draws the strip of controls over the video and reports clicks through callbacks that the owner
 * sets. The constructor creates the buttons and gives them their starting look through the same
 * setters the owner uses later. Each resize lays them out again, dropping from the right those
 * that do not fit while the close button stays. A left press that reaches the strip itself moves
 * the window.
 */
#include "media/media_toolbar_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "common/pin_closure_button.h"
#include "support/tolva_theme.h"

namespace tolva {

MediaToolbarView::MediaToolbarView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Video controls"));
    // The button keeps the address of the callback member, not a copy, so a callback set or
    // replaced after construction still takes effect; an empty one is skipped. The order of the
    // calls below is the order from left to right, and the last ones are the first to go when
    // space is short.
    auto make = [this](const char* symbol, const char* label, const QColor& tint,
                       std::function<void()>* slot) {
        auto* b = new PinClosureButton(
            QString::fromLatin1(symbol), QString::fromUtf8(label),
            [slot] {
                if (*slot) (*slot)();
            },
            this);
        b->setContentTintColor(tint);
        items_.push_back(b);
        return b;
    };
    backButton = make("chevron.left", "Back", TolvaTheme::windowsNS(), &onBack);
    forwardButton = make("chevron.right", "Forward", TolvaTheme::windowsNS(), &onForward);
    reloadButton = make("arrow.clockwise", "Reload", TolvaTheme::windowsNS(), &onReload);
    linkButton = make("link", "Change video URL", TolvaTheme::appNS(), &onOpenURL);
    browseButton = make("globe", "Browse this video", TolvaTheme::videoNS(), &onToggleBrowse);
    searchButton = make("magnifyingglass", "Search YouTube", TolvaTheme::translateNS(), &onSearch);
    muteButton = make("speaker.wave.2.fill", "Mute", TolvaTheme::soundNS(), &onToggleMute);
    // Made by hand because its callback takes an argument: the button itself, as the anchor for
    // the menu.
    opacityButton = new PinClosureButton(
        QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Transparency"),
        [this] {
            if (onOpacity) onOpacity(opacityButton);
        },
        this);
    opacityButton->setContentTintColor(TolvaTheme::appNS());
    items_.push_back(opacityButton);
    clickThroughButton =
        make("cursorarrow.rays", "Click-through", TolvaTheme::captureNS(), &onToggleClickThrough);
    hideButton = make("arrow.right.to.line", "Hide video", TolvaTheme::windowsNS(), &onHide);
    // Left out of items_, since layoutButtons() places it on its own and never hides it.
    closeButton = new PinClosureButton(
        QStringLiteral("xmark"), QStringLiteral("Close video window"),
        [this] {
            if (onClose) onClose();
        },
        this);
    closeButton->setContentTintColor(TolvaTheme::dangerNS());

    // These stay disabled until the owner learns that there is somewhere to go.
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);
    browseButton->setEnabled(false);
    setMuted(false);
    setOpacityPercent(90);
    setClickThrough(false);
}

void MediaToolbarView::setOpacityPercent(int percent) {
    opacityPercent_ = percent;
    opacityButton->setLabel(QStringLiteral("Opacity %1% (lower is more transparent)").arg(percent));
    // The accessible name leaves out the hint that the label carries in parentheses.
    opacityButton->setAccessibleName(QStringLiteral("Opacity %1 percent").arg(percent));
}

void MediaToolbarView::setMuted(bool muted) {
    muteButton->setSymbol(muted ? QStringLiteral("speaker.slash.fill")
                                : QStringLiteral("speaker.wave.2.fill"));
    muteButton->setLabel(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    muteButton->setContentTintColor(muted ? TolvaTheme::dangerNS() : TolvaTheme::soundNS());
}

void MediaToolbarView::setBrowsing(bool browsing, bool canBrowse) {
    // Whether browsing is possible is separate from whether it is on; the symbol shows what a
    // click would lead to, not the present mode.
    browseButton->setEnabled(canBrowse);
    if (browsing) {
        browseButton->setSymbol(QStringLiteral("play.rectangle"));
        browseButton->setLabel(QStringLiteral("Back to video only"));
    } else {
        browseButton->setSymbol(QStringLiteral("globe"));
        browseButton->setLabel(
            QStringLiteral("Browse the full video page (comments, related videos, search)"));
        browseButton->setAccessibleName(QStringLiteral("Browse the full video page"));
    }
}

void MediaToolbarView::setClickThrough(bool on) {
    clickThroughButton->setContentTintColor(on ? TolvaTheme::captureNS()
                                               : withAlpha(TolvaTheme::captureNS(), 0.62));
    clickThroughButton->setLabel(on ? QStringLiteral("Unlock click-through")
                                    : QStringLiteral("Click-through"));
}

void MediaToolbarView::layoutButtons() {
    const int y = (height() - kButtonSide) / 2;
    // The close button takes its place first, five pixels from the right edge, or at x = 5 when
    // the bar is too narrow.
    const int closeX = std::max(width() - 5 - kButtonSide, 5);
    closeButton->setGeometry(closeX, y, kButtonSide, kButtonSide);
    closeButton->show();
    int x = 5;
    bool full = false;
    for (PinClosureButton* b : items_) {
        // Keeps a gap of two pixels before the close button. If the side were 20 and the width
        // 100, close would sit at 75, buttons would fit at 5, 27 and 49, and the one at 71 would
        // end at 91, past the limit of 73. From there on all are hidden; show() brings them back
        // when the bar widens.
        if (!full && x + kButtonSide <= closeX - 2) {
            b->setGeometry(x, y, kButtonSide, kButtonSide);
            b->show();
            x += kButtonSide + 2;
        } else {
            full = true;
            b->hide();
        }
    }
}

void MediaToolbarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void MediaToolbarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The palette's window colour goes under the faint tint, so the bar follows the desktop's
    // theme.
    p.fillPath(path, palette().color(QPalette::Window));
    p.fillPath(path, withAlpha(TolvaTheme::videoNS(), 0.07));
    p.setPen(QPen(withAlpha(TolvaTheme::videoNS(), 0.22), 1));
    p.drawPath(path);
}

void MediaToolbarView::mousePressEvent(QMouseEvent* event) {
    // The window handle is null until the native window exists, and without it there is nothing to
    // move. The window system carries out the drag from here, so no move events need handling.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace tolva
