#pragma once

#include <optional>

#include <QImage>

#include "core/annotation_document.h"
#include "core/image_buffer_pool.h"

namespace tolva {

// Burns a document into a copy of an image at the image's full pixel size.
class AnnotationFlattener {
public:
    AnnotationFlattener() = delete;

    // The base image in sRGB (8 bits per component, premultiplied alpha, in
    // the painter's own format, which captures already have) with
    // the strokes drawn in order (round caps and joins, anti-aliased) and then
    // every note above them; a document point (x, y) lands on the pixel
    // position (x × width, y × height). The result keeps the base's device
    // pixel ratio. Absent when the base has no pixels or the image cannot be
    // allocated. The base is not changed. With a `pool` the copy is made in
    // one of its buffers.
    static std::optional<QImage> flattenedImage(const QImage& base, const AnnotationDocument& document,
                                                ImageBufferPool* pool = nullptr);
};

}  // namespace tolva
