#pragma once

#include <cstdint>

#include <xcb/xcb.h>
#include <QImage>
#include <QRect>
#include <QString>

#include "core/image_buffer_pool.h"

namespace tolva {

class X11GrabConnection;
class X11SharedFrames;

// Reads the pixels of a drawable of the root's depth into a QImage: in place
// into the frame segment where asked and it fits, else through the scratch
// segment, else with a plain GetImage; copied images get buffers of `pool`
// (which must outlive the reader) when they are dropped soon. It decides
// nothing about which area is read, and owns no segment.
class X11ScreenReader {
public:
    X11ScreenReader(X11GrabConnection& connection, X11SharedFrames& frames, ImageBufferPool* pool);

    QImage readPixels(xcb_drawable_t drawable, QRect r, QString* error, bool pooled = true,
                      bool inPlace = false);
    QImage toImage(const std::uint8_t* data, int w, int h, bool pooled) const;

private:
    X11GrabConnection& server_;
    X11SharedFrames& frames_;
    xcb_connection_t* c;
    ImageBufferPool* pool_ = nullptr;
};

}  // namespace tolva
