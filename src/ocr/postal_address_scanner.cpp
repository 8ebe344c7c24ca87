/*
 * Runs two regular expressions over the text, the US shape first and the European one second, and
 * turns each hit into one comma-joined line. The results are therefore ordered by shape, not by
 * position in the text.
 */
#include "ocr/postal_address_scanner.h"

#include <QRegularExpression>

namespace tolva {

namespace {

// Capitals matter here. The one to five name words are matched lazily, so the street ends at the
// first street word after which town, state and ZIP code can follow.
const QRegularExpression& usAddress() {
    static const QRegularExpression rx(QStringLiteral(
        "\\b(\\d{1,6}(?:[ \\t]+[A-Z][\\w.'\\-]*){1,5}?[ \\t]+"
        "(?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Way|Court|Ct|Place|Pl|"
        "Terrace|Parkway|Pkwy|Square|Sq|Loop|Highway|Hwy)\\.?)"
        "[ \\t]*,?[ \\t]*\\n?[ \\t]*"
        "([A-Z][A-Za-z.'\\-]*(?:[ \\t]+[A-Z][A-Za-z.'\\-]*){0,3}),[ \\t]*"
        "([A-Z]{2})[ \\t]+(\\d{5}(?:-\\d{4})?)\\b"));
    return rx;
}

const QRegularExpression& europeanAddress() {
    static const QRegularExpression rx(
        QStringLiteral("(\\b[\\p{Lu}][\\p{L}\\-]*(?:stra(?:ß|ss)e|str\\.|weg|platz|gasse|allee|ring|damm)"
                       "[ \\t]+\\d{1,5}[a-z]?)\\b[ \\t]*,?[ \\t]*\\n?[ \\t]*"
                       "(\\d{4,5})[ \\t]+(\\p{Lu}[\\p{L}\\-]*(?:[ \\t]+\\p{Lu}[\\p{L}\\-]*){0,2})"),
        QRegularExpression::UseUnicodePropertiesOption);
    return rx;
}

}  // namespace

QStringList PostalAddressScanner::scan(const QString& text) {
    QStringList found;
    for (auto it = usAddress().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found << QStringList{m.captured(1), m.captured(2), m.captured(3), m.captured(4)}.join(
            QStringLiteral(", "));
    }
    for (auto it = europeanAddress().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The postcode stands before the town in the text but after it in the result: "Hauptstraße
        // 5, 10115 Berlin" becomes "Hauptstraße 5, Berlin, 10115".
        found << QStringList{m.captured(1), m.captured(3), m.captured(2)}.join(QStringLiteral(", "));
    }
    return found;
}

}  // namespace tolva
