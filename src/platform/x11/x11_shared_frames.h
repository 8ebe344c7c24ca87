#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <QImage>
#include <QRect>
#include <QString>

namespace tolva {

class X11GrabConnection;

// The MIT-SHM segments the screen grabber reads into, over their whole life:
// - the frame segment, which a pass's monitor images are read into side by
//   side and handed out in place (with a spare one for a caller that keeps
//   the last pass's images while it asks for the next), kept while idle;
//   after the longest quiet spell only the server keeps it, and only its
//   first kServerKeepsBytes (the rest punched out of it);
// - the scratch segment for reads that are copied out at once;
// - the graveyard of segments whose last image went on another thread,
//   detached by the next call that holds the connection.
// It sends and finishes the reads into the frame segment; it decides nothing
// about what is read, and never touches a window.
class X11SharedFrames {
public:
    // What the server keeps of the frame segment after the longest quiet
    // spell: the pages a read after it then finds in place, each sparing
    // the server a page fault (some 4 us in a virtual machine) before the
    // snip's first frame; the rest goes. Within what an idle program may
    // cost the server (8 MiB).
    static constexpr std::size_t kServerKeepsBytes = std::size_t(6) << 20;

    // A shared-memory segment attached on both sides.
    struct Segment {
        xcb_shm_seg_t seg = 0;
        void* addr = nullptr;
        std::size_t size = 0;
        int id = -1;  // System V id (marked for removal: it goes with the last detach)
        // Set when this process lets go of its side only: the server keeps
        // its own mapping (see keepFramesInServerOnly()).
        bool serverKeeps = false;
        // Set once all but the first kServerKeepsBytes of its pages went back
        // (see releaseServerFrames()).
        bool trimmed = false;
    };

    // A read into the frame segment sent to the server, its reply not yet
    // taken.
    struct PendingRead {
        xcb_shm_get_image_cookie_t cookie{};
        std::size_t offset = 0;
        QSize size;
    };

    // Works on `connection`, which must outlive it.
    explicit X11SharedFrames(X11GrabConnection& connection);
    ~X11SharedFrames();
    X11SharedFrames(const X11SharedFrames&) = delete;
    X11SharedFrames& operator=(const X11SharedFrames&) = delete;

    // --- the frame segment
    bool prepareFrames(std::size_t bytes);
    bool keepFramesInServerOnly();
    bool releaseServerFrames();
    // Fills the frame segment's pages on both sides ahead of the first grab.
    bool prepareAhead(xcb_window_t root, const std::vector<QRect>& monitors);
    // Maps in one call the pages of a frame segment mapped here again.
    void populateMappedAgain();
    const std::shared_ptr<Segment>& frames() const { return frames_; }
    const std::optional<Segment>& serverFrames() const { return serverFrames_; }
    void setOnImageGone(std::function<void()> gone);

    // --- reads into the frame segment
    std::optional<PendingRead> sendIntoFrames(xcb_drawable_t drawable, QRect r);
    QImage finishIntoFrames(const PendingRead& read, QString* error);
    bool awaitIntoFrames(const PendingRead& read, QString* error);
    QImage imageInFrames(const PendingRead& read);
    QImage readIntoFrames(xcb_drawable_t drawable, QRect r, QString* error, bool* failed);

    // --- the scratch segment
    bool ensureSegment(std::size_t bytes);
    void releaseSegment();
    xcb_shm_seg_t scratchSegment() const { return shmSeg_; }
    const void* scratch() const { return shmAddr_; }

private:
    // Segments whose last image went: detached from the server by the next
    // call that holds the connection (an image may go on any thread, also
    // while a grab runs).
    struct Graveyard {
        std::mutex mutex;
        std::vector<xcb_shm_seg_t> detached;
        // Told whenever a monitor image goes (any thread).
        std::function<void()> imageGone;
    };
    struct ImageHold;

    void detachDeadSegments();
    std::optional<Segment> attachSegment(std::size_t bytes);
    std::optional<Segment> reattachServerFrames(std::size_t bytes);

    xcb_connection_t* c;

    // The shared-memory segment for reads that are copied out at once
    // (parts, windows, composed pieces), reused from one grab to the next.
    xcb_shm_seg_t shmSeg_ = 0;
    void* shmAddr_ = nullptr;
    std::size_t shmSize_ = 0;

    // The segment the monitor images of a pass live in, all monitors side by
    // side: the images are handed out in place, without a copy, and the
    // segment is reused by the next pass once they are all gone. It is kept
    // while idle (one screen's worth), so that a snip after a quiet spell
    // reads into memory that is already there instead of faulting in fresh
    // pages on both sides of the connection.
    // A second one serves a caller that keeps the last pass's images while it
    // asks for the next (scrolling capture); only one is kept while idle.
    std::shared_ptr<Segment> frames_;
    std::shared_ptr<Segment> spareFrames_;
    // The frame segment after a long quiet spell: this process let go of its
    // mapping, the server still has its own (its pages in place on both
    // sides of what the next read writes). Attached again by the next pass.
    std::optional<Segment> serverFrames_;
    // The frame segment was just mapped here again: its pages are resident,
    // this process has none of them mapped yet.
    bool framesMappedAgain_ = false;
    std::size_t framesUsed_ = 0;
    std::shared_ptr<Graveyard> graveyard_ = std::make_shared<Graveyard>();
};

}  // namespace tolva
