// The settings document as stored in the user defaults: any bytes through
// AppSettings::decode. A record that decodes writes bytes that decode to the
// same record, and writing is a fixed point (equal records, equal bytes).

#include "core/app_settings.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> absorbed;
    const auto settings = AppSettings::decode(fuzz::bytes(data, size), nullptr, &absorbed);
    if (!settings) return 0;

    const auto encoded = settings->encode();
    FUZZ_CHECK(encoded.has_value(), "a record that was read can be written");
    const auto again = AppSettings::decode(*encoded);
    FUZZ_CHECK(again.has_value(), "written settings read back");
    FUZZ_CHECK(*again == *settings, "written settings read back as the same record");
    const auto reencoded = again->encode();
    FUZZ_CHECK(reencoded && *reencoded == *encoded, "equal records give equal bytes");
    return 0;
}
