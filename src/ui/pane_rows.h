#pragma once

#include <initializer_list>

#include <QColor>
#include <QString>

class QFont;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

namespace tolva::PaneRows {

// The title on the left and the control at the trailing edge.
QWidget* labelled(const QString& title, QWidget* control, QWidget* parent = nullptr);
// A title row with the value at its end (monospaced digits, secondary,
// hidden from assistive technologies) over a full-width slider.
QWidget* valueSlider(const QString& title, QLabel* value, QSlider* slider, QWidget* parent = nullptr);
// The value label of a valueSlider row.
QLabel* valueLabel(QWidget* parent = nullptr);
// A label with a leading symbol; the text wraps. An invalid colour keeps the
// text's own colour and tints the symbol secondary.
QWidget* symbolText(const QString& symbol, const QString& text, const QFont& font, const QColor& color = {},
                    QWidget* parent = nullptr);
// Widgets one below the other, leading-aligned.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent = nullptr);
// Widgets side by side, centred vertically, with a trailing stretch.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent = nullptr);
// One line of text the user can select and copy whole, without a frame.
QLineEdit* selectableText(const QFont& font, QWidget* parent = nullptr);
// A thin horizontal line.
QWidget* divider(QWidget* parent = nullptr);
// Lays `content` over the whole of `pane`, edge to edge (a pane's form or
// column of cards).
void fill(QWidget* pane, QWidget* content);
// Whole percent of a fraction, halves away from zero.
int percent(double fraction);

}  // namespace tolva::PaneRows
