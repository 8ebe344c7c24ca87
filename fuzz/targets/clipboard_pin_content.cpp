// What "Pin from Clipboard" and pinned files make of their bytes: PNG or
// TIFF data, text, or a file of either. Every item has pixels, a size and a
// title; images stay within the decoding limit and text cards within their
// bounds.

#include <cmath>

#include <QMimeData>
#include <QUrl>

#include "support/clipboard_pin_content.h"
#include "support/fuzz_support.h"

using namespace tolva;
namespace Pin = tolva::ClipboardPinContent;

namespace {

void checkItems(const std::vector<Pin::Item>& items) {
    for (const Pin::Item& item : items) {
        FUZZ_CHECK(!item.image.isNull(), "an item has pixels");
        FUZZ_CHECK(item.pointSize.width() > 0 && item.pointSize.height() > 0, "an item has a size");
        FUZZ_CHECK(!item.title.isEmpty(), "an item has a title");
        FUZZ_CHECK(double(item.image.width()) * item.image.height() * 4 <=
                       double(Pin::kMaxImageMegabytes) * 1024 * 1024,
                   "an image stays within the decoding limit");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] & 7;
    const QByteArray payload = fuzz::bytes(data + 1, size - 1);

    if (kind < 3) {
        static const char* const kTypes[] = {"image/png", "image/tiff", "text/plain"};
        QMimeData clipboard;
        clipboard.setData(QString::fromLatin1(kTypes[kind]), payload);
        const std::vector<Pin::Item> items = Pin::items(clipboard);
        checkItems(items);
        FUZZ_CHECK(items.size() <= 1, "the clipboard gives one item at most");
        if (kind == 2 && !items.empty()) {
            FUZZ_CHECK(!QString::fromUtf8(payload).trimmed().isEmpty(), "blank text gives no card");
            const double height = items.front().pointSize.height();
            FUZZ_CHECK(height >= 120 && height <= 1200, "a text card stays within its bounds");
        }
        return 0;
    }

    // A pinned file: an image (also one named for double density) or text.
    static const char* const kNames[] = {"shot.png", "shot@2x.png", "note.txt", "noname", "a.tiff"};
    const QString path = fuzz::freshFolder() + QLatin1Char('/') + QString::fromLatin1(kNames[kind - 3]);
    FUZZ_CHECK(fuzz::writeFile(path, payload), "the input is on disk");
    const std::vector<Pin::Item> items = Pin::itemsFromFiles({QUrl::fromLocalFile(path)});
    checkItems(items);
    FUZZ_CHECK(items.size() <= 1, "a file gives one item at most");
    return 0;
}
