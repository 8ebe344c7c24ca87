// Replies of the web translation endpoint, straight from the network: any
// body gives a result or nothing, the result's text is trimmed and not
// empty, and a reply made from the result reads as the same result.

#include "core/google_translate_parser.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzz::bytes(data, size);
    const auto result = GoogleTranslateParser::parse(body);
    if (!result) return 0;
    FUZZ_CHECK(!result->text.isEmpty(), "a result has text");
    FUZZ_CHECK(result->text == result->text.trimmed(), "a result's text is trimmed");

    nlohmann::json segment =
        nlohmann::json::array({result->text.toStdString(), "source", nullptr, nullptr, 1});
    nlohmann::json reply = nlohmann::json::array({nlohmann::json::array({segment}), nullptr});
    if (result->detectedSourceLanguage) reply.push_back(result->detectedSourceLanguage->toStdString());
    const std::string text = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto again = GoogleTranslateParser::parse(QByteArray(text.data(), qsizetype(text.size())));
    FUZZ_CHECK(again.has_value(), "a reply of the result reads");
    FUZZ_CHECK(again->text == result->text, "a reply of the result reads as the same text");
    FUZZ_CHECK(again->detectedSourceLanguage == result->detectedSourceLanguage,
               "a reply of the result reads as the same language");
    return 0;
}
