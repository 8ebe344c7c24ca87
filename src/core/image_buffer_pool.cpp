/*
 * Lends malloc'ed pixel memory as QImages and collects it again through the image's cleanup
 * function. A request first looks for a kept buffer, then allocates; a Lease travels with the
 * image and hands the buffer back when the last copy goes. The lists and counters live in a State
 * that the pool and each lease share, guarded by one mutex, so a late return still finds them
 * after the pool is gone.
 */
#include "core/image_buffer_pool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tolva {

namespace {

// The pool computes its line length as width × 4, so only formats of that pixel size may be listed
// here.
bool fourBytesAPixel(QImage::Format format) {
    switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
            return true;
        default:
            return false;
    }
}

// A plain pair without a destructor: copies point at the same memory, and exactly one holder must
// free it or pass it on.
struct Buffer {
    void* data = nullptr;
    std::size_t capacity = 0;
};

}  // namespace

struct ImageBufferPool::State {
    mutable std::mutex mutex;
    // Oldest return first, because giveBack() appends at the end and evicts from the front.
    std::vector<Buffer> idle;
    std::size_t idleBytes = 0;
    // Counts buffer capacities, which can exceed the bytes the images need.
    std::size_t inUse = 0;
    bool open = true;
    std::function<void()> onReturn;

    // Takes a kept buffer of at least `bytes` and at most 1⅛ × `bytes`, the
    // smallest such; null when there is none.
    Buffer take(std::size_t bytes) {
        std::lock_guard lock(mutex);
        auto best = idle.end();
        for (auto it = idle.begin(); it != idle.end(); ++it) {
            // For a request of 8 MiB, buffers from 8 to 9 MiB qualify; a larger one would waste
            // too much.
            if (it->capacity < bytes || it->capacity > bytes + bytes / 8) continue;
            if (best == idle.end() || it->capacity < best->capacity) best = it;
        }
        if (best == idle.end()) return {};
        // Copied before erase(), which invalidates the iterator.
        const Buffer b = *best;
        idle.erase(best);
        idleBytes -= b.capacity;
        inUse += b.capacity;
        return b;
    }

    // Counts a freshly allocated buffer; take() does its own counting for a reused one.
    void lent(std::size_t capacity) {
        std::lock_guard lock(mutex);
        inUse += capacity;
    }

    void giveBack(Buffer b) {
        // Copied under the lock but called after it is released, so the callback may use the pool
        // without deadlocking on the non-recursive mutex.
        std::function<void()> notify;
        {
            std::lock_guard lock(mutex);
            inUse -= b.capacity;
            if (open) {
                idle.push_back(b);
                idleBytes += b.capacity;
                // The list owns the memory now; the free() below then gets null and does nothing.
                // Once the pool is closed, b stays set and is freed there.
                b = {};
                // The oldest go first when more is kept than allowed.
                while (idleBytes > kMostKept && !idle.empty()) {
                    std::free(idle.front().data);
                    idleBytes -= idle.front().capacity;
                    idle.erase(idle.begin());
                }
                notify = onReturn;
            }
        }
        std::free(b.data);
        if (notify) notify();
    }

    void freeIdle() {
        // Swapped out under the lock so that the slow freeing happens without holding up other
        // threads.
        std::vector<Buffer> gone;
        {
            std::lock_guard lock(mutex);
            gone.swap(idle);
            idleBytes = 0;
        }
        for (const Buffer& b : gone) std::free(b.data);
    }
};

struct ImageBufferPool::Lease {
    std::shared_ptr<State> state;
    Buffer buffer;
};

ImageBufferPool::ImageBufferPool() : state_(std::make_shared<State>()) {}

ImageBufferPool::~ImageBufferPool() {
    {
        std::lock_guard lock(state_->mutex);
        // Closing must precede freeIdle(): a buffer returned in between is then freed at once
        // instead of joining a list nobody empties again.
        state_->open = false;
        state_->onReturn = nullptr;
    }
    state_->freeIdle();
}

QImage ImageBufferPool::image(QSize size, QImage::Format format) {
    if (size.isEmpty()) return {};
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    // A 512 × 512 image is exactly 1 MiB and is pooled; anything smaller, of another pixel size,
    // or longer than 1048576 on a side is left to QImage.
    if (!fourBytesAPixel(format) || bytes < kSmallestPooled || size.width() > (1 << 20) ||
        size.height() > (1 << 20))
        return QImage(size, format);

    Buffer buffer = state_->take(bytes);
    if (!buffer.data) {
        buffer.data = std::malloc(bytes);
        if (!buffer.data) return {};
        buffer.capacity = bytes;
        state_->lent(bytes);
    }
    // Owned by the image from here on; its cleanup function deletes it.
    auto* lease = new Lease{state_, buffer};
    QImage out(
        static_cast<uchar*>(buffer.data), size.width(), size.height(), bytesPerLine, format,
        [](void* info) {
            auto* l = static_cast<Lease*>(info);
            l->state->giveBack(l->buffer);
            delete l;
        },
        lease);
    if (out.isNull()) {
        // The cleanup never runs for an image that was not made.
        state_->giveBack(buffer);
        delete lease;
    }
    return out;
}

void ImageBufferPool::releaseIdle() { state_->freeIdle(); }

std::size_t ImageBufferPool::idleBytes() const {
    std::lock_guard lock(state_->mutex);
    return state_->idleBytes;
}

std::size_t ImageBufferPool::bytesInUse() const {
    std::lock_guard lock(state_->mutex);
    return state_->inUse;
}

void ImageBufferPool::setOnReturn(std::function<void()> onReturn) {
    std::lock_guard lock(state_->mutex);
    state_->onReturn = std::move(onReturn);
}

QImage ImageBufferPool::make(ImageBufferPool* pool, QSize size, QImage::Format format) {
    return pool ? pool->image(size, format) : QImage(size, format);
}

}  // namespace tolva
