/*
 * Finds telephone numbers by running libphonenumber over a UTF-8 copy of the text, then turns each
 * match's byte range back into UTF-16 offsets for the result.
 */
#include "ocr/engine/phone_number_matcher.h"

#include <vector>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

namespace tolva {

namespace {

// The matcher gives UTF-8 byte offsets; the callers work in UTF-16.
qsizetype utf16Offset(const QByteArray& utf8, int byteOffset) {
    // Decodes the bytes before the offset and counts the units: a match after "é " starts at byte
    // 3 but unit 2.
    return QString::fromUtf8(utf8.constData(), std::min<qsizetype>(byteOffset, utf8.size())).size();
}

}  // namespace

std::vector<PhoneNumberMatch> matchPhoneNumbers(const QString& text, const QString& region) {
    using i18n::phonenumbers::PhoneNumberMatch;
    using i18n::phonenumbers::PhoneNumberMatcher;
    using i18n::phonenumbers::PhoneNumberUtil;
    std::vector<tolva::PhoneNumberMatch> found;
    const QByteArray utf8 = text.toUtf8();
    PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), utf8.toStdString(), region.toStdString(),
                               PhoneNumberMatcher::VALID, 64);
    PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match)) {
        const qsizetype start = utf16Offset(utf8, match.start());
        // Start and end are converted apart, as the matcher's length is in bytes too.
        const qsizetype end = utf16Offset(utf8, match.start() + match.length());
        found.push_back({QString::fromStdString(match.raw_string()), start, end - start});
    }
    return found;
}

}  // namespace tolva
