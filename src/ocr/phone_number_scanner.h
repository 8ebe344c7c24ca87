#pragma once

#include <QString>
#include <QStringList>

namespace tolva {

// Telephone numbers in text, as written, in the order they appear. Numbers
// without a country code are read as numbers of `region` (an ISO 3166 code
// such as "GB").
class PhoneNumberScanner {
public:
    struct Match {
        QString number;
        qsizetype start;  // in UTF-16 code units
        qsizetype length;
    };

    static std::vector<Match> scan(const QString& text, const QString& region);

    // The user's region from the system locale; "US" when it names none.
    static QString userRegion();
};

}  // namespace tolva
