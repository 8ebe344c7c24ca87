// The frames the video window's page process sends the window, as bytes off
// its socket in pieces of any size (the first byte picks the size). Every
// frame read is a CBOR map, and writing it is a fixed point: what is written
// reads back and writes the same bytes again (a NaN never equals itself, so
// the bytes are compared, not the values). Once the stream is found broken,
// nothing more comes out of it.

#include <algorithm>

#include "media/media_page_wire.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const qsizetype piece = qsizetype(data[0] % 16) + 1;
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    MediaPageWire::Reader reader;
    bool wasBroken = false;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.mid(at, piece));
        while (std::optional<QCborMap> frame = reader.next()) {
            FUZZ_CHECK(!wasBroken, "a broken stream gives no more frames");
            const QByteArray written = MediaPageWire::encode(*frame);
            MediaPageWire::Reader again;
            again.append(written);
            const std::optional<QCborMap> read = again.next();
            FUZZ_CHECK(read.has_value(), "a frame read can be written and read again");
            FUZZ_CHECK(MediaPageWire::encode(*read) == written, "writing a frame is a fixed point");
        }
        wasBroken = wasBroken || reader.broken();
    }
    return 0;
}
