/*
 * Builds the small layout pieces that settings panes are put together from. Each container builder
 * makes a new widget, moves the widgets it is given into it and returns it, so Qt's parent tree
 * owns them all once the result has a parent. The containers have no margins of their own; gaps
 * come from their spacing and from whatever layout they are placed in. Nothing is kept between
 * calls.
 */
#include "ui/pane_rows.h"

#include <cmath>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/symbol_label.h"
#include "ui/text_styles.h"

namespace tolva::PaneRows {

QWidget* labelled(const QString& title, QWidget* control, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, w);
    label->setWordWrap(true);
    // The buddy ties the title to the control: an ampersand in the title becomes a shortcut that
    // focuses the control.
    label->setBuddy(control);
    // The stretch gives the title the spare width, which pushes the control to the far edge at its
    // own size.
    layout->addWidget(label, 1);
    layout->addSpacing(12);
    control->setParent(w);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return w;
}

QLabel* valueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    // The slider announces the value instead.
    label->setAccessibleName(QString());
    label->setAccessibleDescription(QString());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QWidget* valueSlider(const QString& title, QLabel* value, QSlider* slider, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(title, w));
    top->addStretch(1);
    top->addSpacing(12);
    value->setParent(w);
    top->addWidget(value);
    layout->addLayout(top);
    slider->setParent(w);
    layout->addWidget(slider);
    return w;
}

QWidget* symbolText(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                    QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    QColor tint = color;
    // Without a valid colour the symbol takes the window text colour at 60 percent, read once
    // here, so a later palette change does not reach it.
    if (!tint.isValid()) {
        tint = w->palette().color(QPalette::WindowText);
        tint.setAlphaF(0.6f);
    }
    // A font sized in points reports a pixel size of -1, so the symbol falls back to 14; a 13
    // pixel font gives 15.
    layout->addWidget(new SymbolLabel(symbol, font.pixelSize() > 0 ? font.pixelSize() + 2 : 14, tint, w), 0,
                      Qt::AlignTop);
    QLabel* label = TextStyles::label(text, font, w, true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (color.isValid()) TextStyles::setTextColor(label, color);
    layout->addWidget(label, 1, Qt::AlignTop);
    return w;
}

QWidget* column(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : widgets) {
        child->setParent(w);
        layout->addWidget(child);
    }
    return w;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : widgets) {
        child->setParent(w);
        layout->addWidget(child, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return w;
}

QLineEdit* selectableText(const QFont& font, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFont(font);
    // A click focuses the field so its text can be selected, while Tab passes it by.
    field->setFocusPolicy(Qt::ClickFocus);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(pal);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    return field;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(127,127,127,50); border: none;"));
    return line;
}

void fill(QWidget* pane, QWidget* content) {
    // The pane must not have a layout yet: Qt refuses a second one.
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

int percent(double fraction) {
    // NaN, infinity and anything beyond a million either way give 0, which keeps the product
    // within int; 0.125 becomes 12.5 and rounds to 13.
    if (!std::isfinite(fraction) || std::abs(fraction) > 1e6) return 0;
    return int(std::lround(fraction * 100));
}

}  // namespace tolva::PaneRows
