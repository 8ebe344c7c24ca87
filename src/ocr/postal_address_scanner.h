#pragma once

#include <QString>
#include <QStringList>

namespace tolva {

// Postal addresses in recognised text, each as one line of its parts (street,
// town, state, postcode) joined with ", ". Deliberately conservative, a best effort: it knows two shapes
// and nothing else.
//   "1 Infinite Loop, Cupertino, CA 95014" (a house number, a street name
//   ending in a street word, then the town, a two-letter state and a ZIP
//   code, on the same line or the next), and
//   "Hauptstraße 5, 10115 Berlin" (a street ending in a street word and a
//   house number, then a four- or five-digit postcode and the town).
// Anything else, however address-like, is not reported.
class PostalAddressScanner {
public:
    static QStringList scan(const QString& text);
};

}  // namespace tolva
