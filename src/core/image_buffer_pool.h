#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <QImage>
#include <QSize>

namespace tolva {

// Large pixel buffers handed out as QImages and taken back when the last
// copy of such an image goes, so that the next capture, flattening or stitch
// of a similar size writes into memory that is already mapped: a fresh
// buffer of tens of megabytes costs far more in page faults than the work
// done in it. Buffers kept for reuse are given back to the system by
// `releaseIdle()`, which the owner calls once the program has been quiet
// for a while.
//
// Thread-safe: images may be made on one thread and dropped on another.
// Images may outlive the pool; their buffers are then simply freed.
class ImageBufferPool {
public:
    // Below this many bytes an image is made the ordinary way.
    static constexpr std::size_t kSmallestPooled = std::size_t(1) << 20;
    // At most this many bytes are kept for reuse.
    static constexpr std::size_t kMostKept = std::size_t(256) << 20;

    ImageBufferPool();
    ~ImageBufferPool();
    ImageBufferPool(const ImageBufferPool&) = delete;
    ImageBufferPool& operator=(const ImageBufferPool&) = delete;

    // An image of `size` and `format` (32-bit formats), its contents
    // undefined; null when no memory is left. A kept buffer is reused when
    // one is large enough and not much larger.
    QImage image(QSize size, QImage::Format format);

    // Frees every buffer kept for reuse.
    void releaseIdle();
    // Bytes kept for reuse now, and bytes of pooled images still in use.
    std::size_t idleBytes() const;
    std::size_t bytesInUse() const;

    // Called, on the thread that dropped it, whenever a buffer comes back.
    void setOnReturn(std::function<void()> onReturn);

    // Null-safe: `pool->image(...)` when there is a pool, a plain QImage
    // otherwise.
    static QImage make(ImageBufferPool* pool, QSize size, QImage::Format format);

private:
    struct State;
    struct Lease;
    std::shared_ptr<State> state_;
};

}  // namespace tolva
