/*
 * Derives fonts from the application font and builds labels with them. The font is read on each
 * call, so a later change to it reaches only fonts made afterwards.
 */
#include "ui/text_styles.h"

#include <QApplication>

namespace tolva::TextStyles {
namespace {
QFont sized(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}
}  // namespace

QFont largeTitle() { return sized(26, QFont::DemiBold); }
QFont title2() { return sized(22, QFont::DemiBold); }
QFont title3() { return sized(18); }
QFont headline() { return sized(13, QFont::DemiBold); }
QFont callout() { return sized(12); }
QFont caption() { return sized(11); }

QLabel* label(const QString& text, const QFont& font, QWidget* parent, bool wrap) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(wrap);
    // With Minimum the hinted height is a floor, so a crowded layout cannot squeeze wrapped text
    // below it.
    if (wrap) l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return l;
}

QLabel* secondary(const QString& text, const QFont& font, QWidget* parent, bool wrap) {
    QLabel* l = label(text, font, parent, wrap);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// Changes WindowText, the role a plain label draws with. A label from secondary() draws with
// PlaceholderText, so its colour would stay the same.
void setTextColor(QLabel* l, const QColor& color) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
}

}  // namespace tolva::TextStyles
