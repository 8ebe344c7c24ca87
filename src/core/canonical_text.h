#pragma once

#include <QString>

namespace tolva {

// Texts of the model compare by canonical equivalence: "é" written as one
// code point equals "e" followed by the combining acute accent.
inline bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

}  // namespace tolva
