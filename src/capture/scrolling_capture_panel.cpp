/*
 * Lays a title, labels and three buttons out in one row and paints a rounded plate behind them.
 * Clicks leave as signals, so what a button does is up to whoever connects to it. Text comes in
 * through setFrameCount() and setMessage(), which fill labels that share the room left of the
 * buttons: either the message is seen, or the title with the count. The translucency chosen at
 * construction steers the drawing: with it the corners are cleared in each paint, without it they
 * are cut off the window on resize.
 */
#include "capture/scrolling_capture_panel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "support/rounded_window.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// Used both for the painted plate and for the cut corners, so that the two outlines agree.
constexpr qreal kCornerRadius = 10;

QFont sized(QFont font, int pixelSize, QFont::Weight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// A null `tint` leaves the text in the palette's own colour; otherwise the colour is copied into
// the button's palette, so the pointer need not outlive the call.
QPushButton* stripButton(const QString& text, const QString& tooltip, const QString& accessibleName,
                         QFont::Weight weight, const QColor* tint, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // The program being scrolled keeps the focus; a click still acts at once.
    b->setFocusPolicy(Qt::NoFocus);
    // Set before the width is worked out below, which measures the text in this font: a text 60
    // pixels wide gives a button of 82.
    b->setFont(sized(b->font(), 11, weight));
    b->setToolTip(tooltip);
    b->setAccessibleName(accessibleName);
    b->setAutoDefault(false);
    // Small buttons: as wide as their text, not the style's usual minimum.
    b->setFixedWidth(QFontMetrics(b->font()).horizontalAdvance(text) + 22);
    if (tint) {
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, *tint);
        b->setPalette(pal);
    }
    return b;
}

QPainterPath plate(const QRectF& bounds) { return RoundedWindow::plate(bounds, kCornerRadius); }

}  // namespace

// Bypassing the window manager means that nothing else places or stacks the strip, so its owner
// has to move and raise it.
ScrollingCapturePanel::ScrollingCapturePanel(bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      translucent_(translucent) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    // Has to be set before the native window is created, because Qt then picks a format with an
    // alpha channel.
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Tarnwick"));
    setAccessibleName(QStringLiteral("Scrolling screenshot controls"));
    setFixedSize(kWidth, kHeight);

    title_ = new QLabel(QStringLiteral("Scroll, then Add Frame"), this);
    title_->setFont(sized(title_->font(), 11, QFont::DemiBold));
    title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    // Shown instead of the title, wrapped over the title's and the count's
    // room, in the accent that marks what needs the user.
    message_ = new QLabel(this);
    message_->setFont(sized(message_->font(), 11, QFont::DemiBold));
    message_->setWordWrap(true);
    // Ignored takes the text's own width out of the layout, so a long message wraps in the room it
    // is given instead of asking for more.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette attention = message_->palette();
    attention.setColor(QPalette::WindowText, TolvaTheme::dangerNS());
    message_->setPalette(attention);
    message_->hide();

    status_ = new QLabel(this);
    // Digits of equal width keep the count from shifting as it goes up.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    status_->setFont(sized(digits, 10, QFont::Medium));
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for a two-digit count is held from the start.
    status_->setMinimumWidth(QFontMetrics(status_->font()).horizontalAdvance(QStringLiteral("99 frames")));
    QPalette secondary = status_->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    status_->setPalette(secondary);

    const QColor calendar = TolvaTheme::calendarNS();
    const QColor danger = TolvaTheme::dangerNS();
    add_ = stripButton(QStringLiteral("Add Frame"), QStringLiteral("Capture the current viewport"),
                       QStringLiteral("Add scrolling frame"), QFont::DemiBold, nullptr, this);
    finish_ = stripButton(QStringLiteral("Finish"), QStringLiteral("Stitch the frames and pin the result"),
                          QStringLiteral("Finish scrolling screenshot"), QFont::DemiBold, &calendar, this);
    cancel_ = stripButton(QStringLiteral("Cancel"), QStringLiteral("Cancel scrolling screenshot"),
                          QStringLiteral("Cancel scrolling screenshot"), QFont::Normal, &danger, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    // The message and the count both stretch, but setMessage() never shows them together, so the
    // visible one gets all the width that the buttons leave.
    row->addWidget(message_, 1, Qt::AlignVCenter);
    row->addWidget(status_, 1, Qt::AlignVCenter);
    row->addWidget(add_, 0, Qt::AlignVCenter);
    row->addWidget(finish_, 0, Qt::AlignVCenter);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);

    connect(add_, &QPushButton::clicked, this, &ScrollingCapturePanel::addTapped);
    connect(finish_, &QPushButton::clicked, this, &ScrollingCapturePanel::finishTapped);
    connect(cancel_, &QPushButton::clicked, this, &ScrollingCapturePanel::cancelTapped);
    // A capture starts with the image of the selection as its first frame.
    setFrameCount(1);
}

// Just the count 1 takes the singular: 0 gives "0 frames" and 3 gives "3 frames".
void ScrollingCapturePanel::setFrameCount(int count) {
    status_->setText(count == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(count));
    status_->setAccessibleName(QStringLiteral("%1 captured frames").arg(count));
}

// Swaps the labels by visibility alone. The title and the count keep their text while hidden, so a
// count set meanwhile is right when an empty message brings them back.
void ScrollingCapturePanel::setMessage(const QString& text) {
    message_->setText(text);
    message_->setAccessibleName(text);
    const bool shown = !text.isEmpty();
    title_->setVisible(!shown);
    status_->setVisible(!shown);
    message_->setVisible(shown);
}

QString ScrollingCapturePanel::message() const { return message_->text(); }

// Cancel is left out on purpose of the switch: it stays usable while a frame is being captured.
void ScrollingCapturePanel::setButtonsEnabled(bool enabled) {
    add_->setEnabled(enabled);
    finish_->setEnabled(enabled);
}

void ScrollingCapturePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The cut depends on the size, so it is made again whenever that changes.
    if (!translucent_) RoundedWindow::cutCorners(*this, QRectF(rect()), kCornerRadius);
}

void ScrollingCapturePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (translucent_) RoundedWindow::clearToTransparent(p, rect());
    // Half a pixel inwards, a pen 1 wide fills whole pixels: on a strip 480 wide the left edge
    // runs along 0.5 and covers 0 to 1, the right one along 479.5 and covers 479 to 480.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A popover-like plate in the window colour, washed with the capture
    // accent and edged with it.
    QColor base = palette().color(QPalette::Window);
    // Opaque without translucency, since nothing would blend the window with what lies below.
    base.setAlphaF(translucent_ ? 0.94f : 1.0f);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawPath(plate(bounds));
    QColor wash = TolvaTheme::captureNS();
    wash.setAlphaF(0.08f);
    QColor border = TolvaTheme::captureNS();
    border.setAlphaF(0.26f);
    // The second pass lays the thin wash over the base and draws the edge with the same path.
    p.setBrush(wash);
    p.setPen(QPen(border, 1));
    p.drawPath(plate(bounds));
}

}  // namespace tolva
