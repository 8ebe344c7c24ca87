// RTF from the clipboard: any bytes give text or nothing, in one pass and
// bounded memory; the text is never longer than the document that held it.

#include "support/fuzz_support.h"
#include "support/rtf_text_extractor.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray rtf = fuzz::bytes(data, size);
    const auto text = RtfTextExtractor::plainText(rtf);
    if (!text) return 0;
    FUZZ_CHECK(text->size() <= rtf.size(), "the text is no longer than its document");
    FUZZ_CHECK(RtfTextExtractor::plainText(rtf) == text, "reading is repeatable");
    return 0;
}
