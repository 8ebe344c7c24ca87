#include "platform/x11/x11_shared_frames.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/linux/memory_return.h"
#include "platform/x11/x11_grab_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

// What a monitor image handed out in place holds on to.
struct X11SharedFrames::ImageHold {
    std::shared_ptr<Segment> segment;
    std::weak_ptr<Graveyard> graves;
};

X11SharedFrames::X11SharedFrames(X11GrabConnection& connection) : c(connection.c) {}

X11SharedFrames::~X11SharedFrames() {
    if (!c) return;
    releaseSegment();
    frames_.reset();
    spareFrames_.reset();
}

void X11SharedFrames::detachDeadSegments() {
    std::vector<xcb_shm_seg_t> dead;
    {
        std::lock_guard lock(graveyard_->mutex);
        dead.swap(graveyard_->detached);
    }
    for (xcb_shm_seg_t seg : dead) xcb_shm_detach(c, seg);
}

// A new attached segment of `bytes`, or nothing.
std::optional<X11SharedFrames::Segment> X11SharedFrames::attachSegment(std::size_t bytes) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return std::nullopt;
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return std::nullopt;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    auto err = xcbOwn(xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0)));
    // Marked for removal now: the kernel frees it once both sides detach.
    shmctl(id, IPC_RMID, nullptr);
    if (err) {
        shmdt(addr);
        return std::nullopt;
    }
    return Segment{seg, addr, bytes, id};
}

// Makes the frame segment a segment of at least `bytes` that no image uses.
bool X11SharedFrames::prepareFrames(std::size_t bytes) {
    detachDeadSegments();
    framesUsed_ = 0;
    framesMappedAgain_ = false;
    // use_count() 1: no image of an earlier pass is left (only this
    // thread makes new ones).
    const auto usable = [bytes](const std::shared_ptr<Segment>& seg) {
        return seg && seg.use_count() == 1 && seg->size >= bytes;
    };
    if (usable(frames_)) return true;
    if (usable(spareFrames_)) {
        std::swap(frames_, spareFrames_);
        return true;
    }
    // The busy one stays for the pass after this; a free but small one goes.
    spareFrames_ = frames_ && frames_.use_count() > 1 ? std::move(frames_) : nullptr;
    frames_.reset();
    std::optional<Segment> made = reattachServerFrames(bytes);
    framesMappedAgain_ = made.has_value();
    if (!made) made = attachSegment(bytes);
    if (!made) return false;
    std::weak_ptr<Graveyard> graves = graveyard_;
    frames_ = std::shared_ptr<Segment>(new Segment(*made), [graves](Segment* seg) {
        shmdt(seg->addr);
        if (!seg->serverKeeps)
            if (auto g = graves.lock()) {
                std::lock_guard lock(g->mutex);
                g->detached.push_back(seg->seg);
            }
        delete seg;
    });
    return true;
}

// The segment the server kept, mapped here again when it holds `bytes`
// (Linux attaches a segment marked for removal while another process
// has it); nothing, with the server's side let go, when it does not.
std::optional<X11SharedFrames::Segment> X11SharedFrames::reattachServerFrames(std::size_t bytes) {
    if (!serverFrames_) return std::nullopt;
    Segment held = *serverFrames_;
    serverFrames_.reset();
    void* addr = held.size >= bytes ? shmat(held.id, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (addr == reinterpret_cast<void*>(-1)) {
        xcb_shm_detach(c, held.seg);
        return std::nullopt;
    }
    held.addr = addr;
    return held;
}

// Lets go of this process's side of the free frame segment; the server
// keeps its own.
bool X11SharedFrames::keepFramesInServerOnly() {
    if (!frames_ || frames_.use_count() != 1) return false;
    if (serverFrames_) xcb_shm_detach(c, serverFrames_->seg);
    serverFrames_ = Segment{frames_->seg, nullptr, frames_->size, frames_->id};
    frames_->serverKeeps = true;
    frames_.reset();
    return true;
}

// The server keeps its mapping of the frame segment, but only the first
// kServerKeepsBytes of its pages stay: the rest are punched out of the
// segment (which takes them from the server's mapping too). Where that
// cannot be done the server lets go of all of it. True when some of it
// is kept.
bool X11SharedFrames::releaseServerFrames() {
    if (!serverFrames_) return false;
    if (serverFrames_->trimmed) return true;
    void* addr = shmat(serverFrames_->id, nullptr, 0);
    bool kept = false;
    if (addr != reinterpret_cast<void*>(-1)) {
        static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t keep = std::min(serverFrames_->size, kServerKeepsBytes) / page * page;
        kept = keep == serverFrames_->size ||
               madvise(static_cast<char*>(addr) + keep, serverFrames_->size - keep, MADV_REMOVE) == 0;
        shmdt(addr);
    }
    if (kept) {
        serverFrames_->trimmed = true;
        return true;
    }
    xcb_shm_detach(c, serverFrames_->seg);
    serverFrames_.reset();
    return false;
}

// A read into the frame segment sent to the server, its reply not yet
// taken.
struct PendingRead {
    xcb_shm_get_image_cookie_t cookie{};
    std::size_t offset = 0;
    QSize size;
};

// Sends the read of a monitor image in place into the frame segment;
// nothing when it does not fit (the caller reads it the ordinary way).
std::optional<X11SharedFrames::PendingRead> X11SharedFrames::sendIntoFrames(xcb_drawable_t drawable,
                                                                            QRect r) {
    const std::size_t bytes = std::size_t(r.width()) * std::size_t(r.height()) * 4;
    if (!frames_ || framesUsed_ + bytes > frames_->size) return std::nullopt;
    PendingRead read{xcb_shm_get_image(c, drawable, std::int16_t(r.x()), std::int16_t(r.y()),
                                       std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u,
                                       XCB_IMAGE_FORMAT_Z_PIXMAP, frames_->seg, std::uint32_t(framesUsed_)),
                     framesUsed_, r.size()};
    framesUsed_ += bytes;
    return read;
}

// The image of a read sent by sendIntoFrames(); null with `error` set
// when the server refused it.
QImage X11SharedFrames::finishIntoFrames(const PendingRead& read, QString* error) {
    return awaitIntoFrames(read, error) ? imageInFrames(read) : QImage();
}

// Waits for the server's answer to a read sent by sendIntoFrames(); false
// with `error` set when it refused it.
bool X11SharedFrames::awaitIntoFrames(const PendingRead& read, QString* error) {
    xcb_generic_error_t* e = nullptr;
    auto reply = xcbOwn(xcb_shm_get_image_reply(c, read.cookie, &e));
    if (!reply) {
        *error =
            e ? X11GrabConnection::describeError(e) : QStringLiteral("The X server connection was lost.");
        std::free(e);
        return false;
    }
    return true;
}

// The image of a read the server answered.
QImage X11SharedFrames::imageInFrames(const PendingRead& read) {
    const std::size_t bytes = std::size_t(read.size.width()) * std::size_t(read.size.height()) * 4;
    auto* data = static_cast<std::uint8_t*>(frames_->addr) + read.offset;
    // The padding byte of depth 24 becomes the opaque alpha Qt expects.
    auto* px = reinterpret_cast<std::uint32_t*>(data);
    for (std::size_t i = 0, n = bytes / 4; i < n; ++i) px[i] |= 0xff000000u;
    auto* keep = new ImageHold{frames_, graveyard_};
    return QImage(
        data, read.size.width(), read.size.height(), read.size.width() * 4, QImage::Format_RGB32,
        [](void* info) {
            auto* hold = static_cast<ImageHold*>(info);
            const std::weak_ptr<Graveyard> graves = hold->graves;
            delete hold;
            std::function<void()> gone;
            if (auto g = graves.lock()) {
                std::lock_guard lock(g->mutex);
                gone = g->imageGone;
            }
            if (gone) gone();
        },
        keep);
}

// A monitor image read in place into the frame segment; null when that
// cannot be done (the caller reads it the ordinary way).
QImage X11SharedFrames::readIntoFrames(xcb_drawable_t drawable, QRect r, QString* error, bool* failed) {
    const std::optional<PendingRead> read = sendIntoFrames(drawable, r);
    if (!read) return {};
    QImage img = finishIntoFrames(*read, error);
    *failed = img.isNull();
    return img;
}

// Lets go of every segment but the one monitor images are read into.
void X11SharedFrames::releaseSegment() {
    spareFrames_.reset();
    detachDeadSegments();
    if (shmSeg_) xcb_shm_detach(c, shmSeg_);
    if (shmAddr_) shmdt(shmAddr_);
    shmSeg_ = 0;
    shmAddr_ = nullptr;
    shmSize_ = 0;
}

bool X11SharedFrames::ensureSegment(std::size_t bytes) {
    if (shmAddr_ && shmSize_ >= bytes) return true;
    releaseSegment();
    std::optional<Segment> made = attachSegment(bytes);
    if (!made) return false;
    shmSeg_ = made->seg;
    shmAddr_ = made->addr;
    shmSize_ = made->size;
    return true;
}

// `pooled`: an image that is dropped soon (a monitor, which pins cut

// Makes the frame segment of `monitors` (side by side), with every page of
// it taken by both this process and the server (a read of each monitor in
// bands), so that the first grab costs what a later one does. False when
// there is none to make.
bool X11SharedFrames::prepareAhead(xcb_window_t root, const std::vector<QRect>& monitors) {
    std::size_t bytes = 0;
    for (const QRect& g : monitors)
        bytes += std::size_t(std::max(0, g.width())) * std::size_t(std::max(0, g.height())) * 4;
    if (bytes == 0 || !prepareFrames(bytes)) return false;
    MemoryReturn::populate(frames_->addr, frames_->size);
    framesMappedAgain_ = false;
    // In bands: the server serves its other clients between them.
    constexpr int kBand = 64;
    std::vector<xcb_shm_get_image_cookie_t> reads;
    std::size_t offset = 0;
    for (const QRect& g : monitors) {
        if (g.width() <= 0 || g.height() <= 0) continue;
        for (int y = 0; y < g.height(); y += kBand) {
            const int rows = std::min(kBand, g.height() - y);
            reads.push_back(xcb_shm_get_image(
                c, root, std::int16_t(g.x()), std::int16_t(g.y() + y), std::uint16_t(g.width()),
                std::uint16_t(rows), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, frames_->seg, std::uint32_t(offset)));
            offset += std::size_t(g.width()) * std::size_t(rows) * 4;
        }
    }
    for (const xcb_shm_get_image_cookie_t& read : reads) std::free(xcb_shm_get_image_reply(c, read, nullptr));
    // What was read is nobody's business.
    std::memset(frames_->addr, 0, frames_->size);
    return true;
}

// While the server reads: the pages of a segment mapped here again in one
// call, not a fault each as the images' pass meets them.
void X11SharedFrames::populateMappedAgain() {
    if (framesMappedAgain_ && frames_) MemoryReturn::populate(frames_->addr, frames_->size);
    framesMappedAgain_ = false;
}

void X11SharedFrames::setOnImageGone(std::function<void()> gone) {
    std::lock_guard lock(graveyard_->mutex);
    graveyard_->imageGone = std::move(gone);
}

}  // namespace tolva
