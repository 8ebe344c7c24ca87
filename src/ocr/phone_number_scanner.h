#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "ocr/ocr_backend.h"

namespace tolva {

// Telephone numbers in text, as written, in the order they appear. Numbers
// without a country code are read as numbers of `region` (an ISO 3166 code
// such as "GB"). The matching itself is libphonenumber's, in the
// text-recognition module; without the module no number is found.
class PhoneNumberScanner {
public:
    using Match = PhoneNumberMatch;

    static std::vector<Match> scan(const QString& text, const QString& region);

    // The user's region from the system locale; "US" when it names none.
    static QString userRegion();
};

}  // namespace tolva
