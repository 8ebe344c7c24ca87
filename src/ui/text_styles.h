#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace tolva::TextStyles {

// The named text styles of the settings and welcome windows, derived from
// the application font.
QFont largeTitle();
QFont title2();
QFont title3();
QFont headline();
QFont callout();
QFont caption();

// A label in a style; `wrap` lets it grow in height, never in width.
QLabel* label(const QString& text, const QFont& font, QWidget* parent = nullptr, bool wrap = false);
// The same in the secondary colour.
QLabel* secondary(const QString& text, const QFont& font, QWidget* parent = nullptr, bool wrap = true);
void setTextColor(QLabel* label, const QColor& color);

}  // namespace tolva::TextStyles
