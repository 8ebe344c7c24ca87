/*
 * Draws a disc with a symbol, a title and a subtitle, for either a radial item or a prompt.
 * update() turns the item into texts and colours held in the fields, and paintEvent() paints from
 * those fields alone, so the item itself is not kept. Anything that changes a field must also
 * schedule a repaint, as update() does at its end.
 */
#include "radial/radial_center_view.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include "support/icon_registry.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

// Black moved 18 % of the way to the accent.
QColor tintedBlack(const QColor& accent, double alpha) {
    // Black adds nothing to the mix, so scaling each channel is enough: a full 1.0 becomes 0.18,
    // about 46 of 255.
    return QColor::fromRgbF(0.18f * accent.redF(), 0.18f * accent.greenF(), 0.18f * accent.blueF(),
                            float(alpha));
}

// The orange the desktop uses for warnings.
const QColor kOrange = QColor::fromRgbF(1.0f, 0.584f, 0.0f);

// Draws one line centred in `box`: a line too wide gets a smaller font, down
// to three quarters of its size (our shortcut words are longer than symbols
// and fonts differ between desktops), and is cut at the tail only then.
void drawFittedLine(QPainter& p, const QRectF& box, QFont font, const QString& text) {
    const int size = font.pixelSize();
    // For 13 pixels the limit is ceil(9.75) = 10, so 13, 12, 11 and 10 are tried; for 10 it is 8.
    // If none fits, the font stays at the smallest and elidedText() cuts the line. The font must
    // come with a pixel size, as pixelSize() is -1 for one set in points.
    for (int px = size; px >= int(std::ceil(size * 0.75)); --px) {
        font.setPixelSize(px);
        if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) break;
    }
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

constexpr double kSymbolBox = 30;
constexpr double kSymbolSize = 22;

}  // namespace

const QString RadialCenterView::pointPrompt = QStringLiteral("Point at an action");
const QString RadialCenterView::releaseHint = QStringLiteral("Release Ctrl+Alt to run");
const QString RadialCenterView::releaseToRun = QStringLiteral("Release to run");
const QString RadialCenterView::unavailable = QStringLiteral("Unavailable");

RadialCenterView::RadialCenterView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Fills the fields with the prompt, so the first paint and the getters have values before an
    // item arrives.
    update(std::nullopt);
}

void RadialCenterView::update(const std::optional<RadialItem>& item) {
    if (!item) {
        symbol_ = QStringLiteral("hand.point.up.left");
        symbolTint_ = withAlpha(Qt::white, 0.85);
        title_ = pointPrompt;
        subtitle_ = releaseHint;
        subtitleColor_ = withAlpha(Qt::white, 0.65);
        discFill_ = withAlpha(Qt::black, 0.62);
        discBorder_ = withAlpha(Qt::white, 0.12);
    } else {
        const QColor accent = item->accent();
        symbol_ = item->icon;
        title_ = item->title;
        discFill_ = tintedBlack(accent, 0.68);
        if (item->enabled) {
            symbolTint_ = accent;
            if (item->shortcut.isEmpty()) {
                subtitle_ = releaseToRun;
                subtitleColor_ = withAlpha(Qt::white, 0.65);
            } else {
                subtitle_ = item->shortcut;
                subtitleColor_ = withAlpha(accent, 0.95);
            }
            discBorder_ = withAlpha(accent, 0.55);
        } else {
            // A disabled item keeps its title and the tint of the disc, but symbol and border lose
            // the accent, and its shortcut gives way to the notice.
            symbolTint_ = withAlpha(Qt::white, 0.35);
            subtitle_ = unavailable;
            subtitleColor_ = withAlpha(kOrange, 0.8);
            discBorder_ = withAlpha(Qt::white, 0.12);
        }
    }
    setAccessibleName(title_);
    setAccessibleDescription(subtitle_);
    // Qualified because this class's own update() hides the base's, which schedules the repaint.
    QWidget::update();
}

void RadialCenterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(discBorder_, 1));
    p.setBrush(discFill_);
    // The 1 wide pen is centred on the path, so half a unit of inset keeps the outline from being
    // clipped at the widget's edge.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    // The symbol above the middle, the two lines below it.
    const double midX = width() / 2.0;
    const double midY = height() / 2.0;
    // The box spans 43 to 13 above the middle; the symbol centred in it spans 39 to 17 above.
    const QRectF box(midX - kSymbolBox / 2, midY - 43, kSymbolBox, kSymbolBox);
    const QRectF symbol(box.center().x() - kSymbolSize / 2, box.center().y() - kSymbolSize / 2, kSymbolSize,
                        kSymbolSize);
    // The size is in logical units; the pixel ratio is passed along for scaled screens. With a
    // null image the disc and texts are still drawn.
    const QImage image = IconRegistry::image(symbol_, QSize(int(kSymbolSize), int(kSymbolSize)), symbolTint_,
                                             devicePixelRatioF());
    if (!image.isNull()) p.drawImage(symbol, image);

    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    p.setPen(Qt::white);
    drawFittedLine(p, QRectF(14, midY + 8, width() - 28, 20), titleFont, title_);

    QFont subtitleFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    subtitleFont.setPixelSize(10);
    subtitleFont.setWeight(QFont::Medium);
    p.setPen(subtitleColor_);
    // This line spans 32 to 48 below the middle, 4 under the title's box, which ends at 28.
    drawFittedLine(p, QRectF(14, midY + 32, width() - 28, 16), subtitleFont, subtitle_);
}

}  // namespace tolva
