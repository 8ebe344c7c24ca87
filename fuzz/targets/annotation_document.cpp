// The annotation document (a pin's notes and strokes, the screen drawing's
// file): what decodes encodes to bytes that decode to the same document;
// hit-testing and erasing stay within the document; flattening what was
// decoded onto a small image gives an image of that size.

#include <QImage>

#include "core/annotation_document.h"
#include "core/annotation_flattener.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = decodeAnnotationDocument(fuzz::bytes(data, size));
    if (!document) return 0;

    const auto encoded = encodeAnnotationDocument(*document);
    FUZZ_CHECK(encoded.has_value(), "a document that was read can be written");
    const auto again = decodeAnnotationDocument(*encoded);
    FUZZ_CHECK(again.has_value(), "a written document reads back");
    FUZZ_CHECK(*again == *document, "a written document reads back as the same document");
    FUZZ_CHECK(encodeAnnotationDocument(*again) == encoded, "writing is a fixed point");

    const Size imageSize{160, 90};
    std::vector<Point> probes{{0.5, 0.5}, {0, 0}, {1, 1}};
    for (const AnnotationStroke& stroke : document->strokes)
        if (!stroke.points.isEmpty()) probes.push_back(stroke.points.first());
    if (probes.size() > 8) probes.resize(8);
    for (const Point& fraction : probes) {
        const Point p{fraction.x * imageSize.width, fraction.y * imageSize.height};
        for (double tolerance : {0.0, 4.0}) {
            const auto index = document->strokeIndex(p, tolerance, imageSize);
            FUZZ_CHECK(!index || (*index >= 0 && *index < document->strokes.size()), "a hit names a stroke");
            AnnotationDocument erased = *document;
            const bool removed = erased.eraseStroke(p, tolerance, imageSize);
            FUZZ_CHECK(removed == index.has_value(), "erasing removes what hit-testing finds");
            FUZZ_CHECK(erased.strokes.size() == document->strokes.size() - (removed ? 1 : 0),
                       "erasing removes one stroke");
        }
    }

    QImage base(40, 24, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::white);
    const auto flattened = AnnotationFlattener::flattenedImage(base, *document);
    FUZZ_CHECK(flattened.has_value(), "a small image can always be flattened");
    FUZZ_CHECK(flattened->size() == base.size(), "flattening keeps the image's size");
    return 0;
}
