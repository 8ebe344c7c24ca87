// The translation service's request side of text it was handed (OCR text,
// pasted text): trimming, counting user-perceived characters, the cut at
// the request limit, and the form body. The cut is a prefix of the text
// with at most the asked number of characters; the form body decodes to
// the same name and value.

#include <QUrl>

#include "support/fuzz_support.h"
#include "translate/translation_text.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    const QString trimmed = TranslationText::trimmed(text);
    FUZZ_CHECK(text.contains(trimmed), "trimming keeps the inside");
    FUZZ_CHECK(TranslationText::trimmed(trimmed) == trimmed, "trimming twice changes nothing");

    const int count = TranslationText::characterCount(text);
    FUZZ_CHECK(count >= 0 && count <= text.size(), "characters are no more than code units");
    FUZZ_CHECK(TranslationText::firstCharacters(text, count) == text, "all characters are the whole text");
    for (int cut : {0, 1, count / 2, TranslationText::kMaxCharacters}) {
        const QString first = TranslationText::firstCharacters(text, cut);
        FUZZ_CHECK(text.startsWith(first), "the cut is the start of the text");
        FUZZ_CHECK(TranslationText::characterCount(first) <= cut, "the cut has at most that many characters");
    }

    const QByteArray body =
        TranslationText::encodedPairs({{QStringLiteral("q"), text}, {QStringLiteral("sl"), trimmed}});
    for (char c : body)
        FUZZ_CHECK(c != ' ' && c != '+' && c != '#' && uchar(c) < 0x80, "the form body is fully encoded");
    const QList<QByteArray> pairs = body.split('&');
    FUZZ_CHECK(pairs.size() == 2 && pairs[0].startsWith("q="), "the form body has its two pairs");
    FUZZ_CHECK(QUrl::fromPercentEncoding(pairs[0].mid(2)) == text, "the form body decodes to the text");
    return 0;
}
