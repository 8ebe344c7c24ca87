// The stored screen drawing, whatever the file holds: a file that decodes
// becomes the drawing and is written back as the same drawing; a file that
// does not is never destroyed: the first save of a new drawing keeps its
// bytes beside it.

#include "screendraw/screen_drawing_store.h"
#include "core/annotation_document.h"
#include "platform/fake/fake_scheduler.h"
#include "support/fuzz_support.h"

using namespace tolva;

namespace {

AnnotationDocument oneStroke() {
    AnnotationStroke stroke;
    stroke.id = QUuid::fromString(QStringLiteral("{8D3C1F0A-6B2E-4C5D-9E7F-0A1B2C3D4E5F}"));
    stroke.points = {{0.1, 0.2}, {0.3, 0.4}};
    AnnotationDocument document;
    document.addStroke(stroke);
    return document;
}

// A stroke stored without an identifier gets a new random one each time it
// is read, so two readings of one file compare without identifiers.
AnnotationDocument withoutIds(AnnotationDocument document) {
    for (AnnotationStroke& stroke : document.strokes) stroke.id = QUuid();
    for (AnnotationText& text : document.texts) text.id = QUuid();
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString folder = fuzz::freshFolder();
    const QString path = folder + QStringLiteral("/screen-drawing.json");
    FUZZ_CHECK(fuzz::writeFile(path, bytes), "the input is on disk");
    const auto decoded = decodeAnnotationDocument(bytes);

    FakeScheduler scheduler;
    ScreenDrawingStore store(path, scheduler);
    if (decoded) {
        FUZZ_CHECK(!store.hasUnreadableFile(), "a file that decodes is readable");
        FUZZ_CHECK(withoutIds(store.document()) == withoutIds(*decoded),
                   "the stored drawing is what the file holds");
        store.scheduleSave();
        FUZZ_CHECK(!store.flush().has_value(), "the drawing saves");
        if (decoded->isEmpty()) {
            FUZZ_CHECK(!fuzz::readFile(path), "an empty drawing leaves no file");
            return 0;
        }
        const auto written = fuzz::readFile(path);
        FUZZ_CHECK(written.has_value(), "a drawing leaves its file");
        const auto again = decodeAnnotationDocument(*written);
        FUZZ_CHECK(again && *again == store.document(), "the saved drawing reads back as the same drawing");
        FUZZ_CHECK(withoutIds(*again) == withoutIds(*decoded), "the saved drawing is what the file held");
        return 0;
    }

    FUZZ_CHECK(store.hasUnreadableFile(), "a file that does not decode is unreadable");
    FUZZ_CHECK(store.document().isEmpty(), "drawing starts empty over an unreadable file");
    FUZZ_CHECK(fuzz::readFile(path) == bytes, "opening leaves the unreadable file as it was");
    store.update(oneStroke());
    FUZZ_CHECK(!store.flush().has_value(), "a new drawing saves over an unreadable file");
    const QStringList kept =
        fuzz::filesStartingWith(folder, QStringLiteral("screen-drawing.json.unreadable-"));
    FUZZ_CHECK(kept.size() == 1, "the unreadable file is kept beside the drawing");
    FUZZ_CHECK(fuzz::readFile(kept.first()) == bytes, "the kept file holds the unreadable bytes");
    const auto written = fuzz::readFile(path);
    FUZZ_CHECK(written && decodeAnnotationDocument(*written) == oneStroke(),
               "the new drawing is in its file");
    return 0;
}
