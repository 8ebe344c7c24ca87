#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace tolva {

// A label showing one of our symbols at `size` logical pixels, tinted; empty
// (but keeping its size) when the symbol is unknown.
class SymbolLabel final : public QLabel {
public:
    SymbolLabel(const QString& symbol, int size, const QColor& tint, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, const QColor& tint);

private:
    int size_;
};

}  // namespace tolva
