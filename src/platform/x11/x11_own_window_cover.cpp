#include "platform/x11/x11_screen_grabber.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegion>
#include <QScopeGuard>

#include "platform/display_id.h"
#include "platform/linux/memory_return.h"
#include "platform/x11/x11_compositor_selection.h"
#include "platform/x11/x11_connection.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcGrab, "com.brellin.tarnwick.capture", QtInfoMsg)

// How far past a window the shadow a compositing manager draws around it
// may reach.
constexpr int kShadowReach = 48;

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

QString describeError(const xcb_generic_error_t* e) {
    return QStringLiteral("X11 error %1 (request %2.%3)")
        .arg(int(e->error_code))
        .arg(int(e->major_code))
        .arg(int(e->minor_code));
}

// The parts of a top-level window the composer needs.
struct TopLevel {
    xcb_window_t id = 0;
    QRect outer;  // including the border, desktop pixels
    int border = 0;
    xcb_visualid_t visual = 0;
    bool viewable = false;
    bool inputOutput = false;
    bool shaped = false;
};

constexpr std::uint32_t kParentRelative = 1;  // background_pixmap ParentRelative

// What the server keeps of the monitor images' segment after the longest
// quiet spell: the pages a read after it then finds in place, each sparing
// the server a page fault (some 4 us in a virtual machine) before the
// snip's first frame; the rest goes. Within what an idle program may cost
// the server (8 MiB).
constexpr std::size_t kServerKeepsBytes = std::size_t(6) << 20;

// A shared-memory segment attached on both sides.
struct ShmSegment {
    xcb_shm_seg_t seg = 0;
    void* addr = nullptr;
    std::size_t size = 0;
    int id = -1;  // System V id (marked for removal: it goes with the last detach)
    // Set when this process lets go of its side only: the server keeps its
    // own mapping (see X11ScreenGrabber::releaseAllBuffers).
    bool serverKeeps = false;
    // Set once all but the first kServerKeepsBytes of its pages went back
    // (see X11ScreenGrabber::releaseServerBuffers).
    bool trimmed = false;
};

// Segments whose last image went: detached from the server by the next call
// that holds the connection (an image may go on any thread, also while a
// grab runs).
struct SegmentGraveyard {
    std::mutex mutex;
    std::vector<xcb_shm_seg_t> detached;
    // Told whenever a monitor image goes (any thread).
    std::function<void()> imageGone;
};

// What a monitor image handed out in place holds on to.
struct ImageHold {
    std::shared_ptr<ShmSegment> segment;
    std::weak_ptr<SegmentGraveyard> graves;
};

}  // namespace

struct X11ScreenGrabber::Impl {
    std::mutex mutex;
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    bool connected = false;

    bool randrMonitors = false;
    bool xfixes = false;
    bool composite = false;  // Composite, Render and XFixes
    bool shmAvailable = false;
    // The server can draw into a pixmap whose pixels live in our segment.
    bool shmSharedPixmaps = false;
    bool shmEnabled = true;
    bool loggedHiding = false;
    bool loggedTransparent = false;

    // The shared-memory segment for reads that are copied out at once (parts,
    // windows, composed pieces), reused from one grab to the next.
    xcb_shm_seg_t shmSeg = 0;
    void* shmAddr = nullptr;
    std::size_t shmSize = 0;

    // The segment the monitor images of a pass live in, all monitors side by
    // side: the images are handed out in place, without a copy, and the
    // segment is reused by the next pass once they are all gone. It is kept
    // while idle (one screen's worth), so that a snip after a quiet spell
    // reads into memory that is already there instead of faulting in fresh
    // pages on both sides of the connection.
    // A second one serves a caller that keeps the last pass's images while it
    // asks for the next (scrolling capture); only one is kept while idle.
    std::shared_ptr<ShmSegment> frames;
    std::shared_ptr<ShmSegment> spareFrames;
    // The frame segment after a long quiet spell: this process let go of its
    // mapping, the server still has its own (its pages in place on both
    // sides of what the next read writes). Attached again by the next pass.
    std::optional<ShmSegment> serverFrames;
    // The frame segment was just mapped here again: its pages are resident,
    // this process has none of them mapped yet.
    bool framesMappedAgain = false;
    std::size_t framesUsed = 0;
    std::shared_ptr<SegmentGraveyard> graveyard = std::make_shared<SegmentGraveyard>();

    std::map<std::uint32_t, std::uint32_t> formatForVisual;  // Render's format of each visual
    xcb_render_pictformat_t argbFormat = 0;                  // a8r8g8b8, for a shade's marks
    std::map<xcb_atom_t, QString> monitorNames;
    xcb_render_pictformat_t rootFormat = 0;

    ImageBufferPool* pool = nullptr;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t netWmState = XCB_ATOM_NONE;
    xcb_atom_t netWmStateHidden = XCB_ATOM_NONE;
    xcb_atom_t netWmDesktop = XCB_ATOM_NONE;
    xcb_atom_t netCurrentDesktop = XCB_ATOM_NONE;
    xcb_atom_t rootPixmapId = XCB_ATOM_NONE;
    xcb_atom_t setRootId = XCB_ATOM_NONE;
    xcb_atom_t windowOpacity = XCB_ATOM_NONE;
    xcb_atom_t netFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t gtkFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t motifWmHints = XCB_ATOM_NONE;
    xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    // Whether a compositing manager runs, followed on this connection.
    X11CompositorSelection compositor;

    // Foreign top-level windows this connection redirected, so that their
    // contents stay readable under windows of ours; none while no window of
    // ours is shown (every window then goes to the screen the plain way).
    std::set<xcb_window_t> redirected;
    // Foreign windows read one by one (live window pins): kept redirected
    // while windows of ours are shown.
    std::set<xcb_window_t> windowReads;
    // Windows of ours that never need what lies under them read in advance.
    std::set<xcb_window_t> straight;
    std::size_t reported = 0;

    Impl(const char* display, ImageBufferPool* imagePool) : pool(imagePool) {
        c = xcb_connect(display, nullptr);
        if (!c || xcb_connection_has_error(c)) return;
        connected = true;
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        queryExtensions();
        const std::pair<const char*, xcb_atom_t*> atoms[] = {
            {"WM_STATE", &wmState},
            {"_NET_WM_STATE", &netWmState},
            {"_NET_WM_STATE_HIDDEN", &netWmStateHidden},
            {"_NET_WM_DESKTOP", &netWmDesktop},
            {"_NET_CURRENT_DESKTOP", &netCurrentDesktop},
            {"_XROOTPMAP_ID", &rootPixmapId},
            {"_XSETROOT_ID", &setRootId},
            {"_NET_WM_WINDOW_OPACITY", &windowOpacity},
            {"_NET_FRAME_EXTENTS", &netFrameExtents},
            {"_GTK_FRAME_EXTENTS", &gtkFrameExtents},
            {"_MOTIF_WM_HINTS", &motifWmHints},
            {"_NET_SUPPORTING_WM_CHECK", &supportingWmCheck},
            {"_NET_WM_NAME", &netWmName},
            {"UTF8_STRING", &utf8String},
        };
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const auto& [name, atom] : atoms)
            cookies.push_back(xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name));
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, cookies[i], nullptr));
            if (atom) *atoms[i].second = atom->atom;
        }
        // The first screen's, as everything read here.
        compositor.follow(c, root(), 0);
    }

    ~Impl() {
        if (!c) return;
        releaseSegment();
        frames.reset();
        spareFrames.reset();
        // Images still out keep their mapping; the server lets go of the
        // segments with the connection.
        xcb_disconnect(c);
    }

    void detachDeadSegments() {
        std::vector<xcb_shm_seg_t> dead;
        {
            std::lock_guard lock(graveyard->mutex);
            dead.swap(graveyard->detached);
        }
        for (xcb_shm_seg_t seg : dead) xcb_shm_detach(c, seg);
    }

    // A new attached segment of `bytes`, or nothing.
    std::optional<ShmSegment> attachSegment(std::size_t bytes) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return std::nullopt;
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return std::nullopt;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(c);
        XcbReply<xcb_generic_error_t> err(xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0)));
        // Marked for removal now: the kernel frees it once both sides detach.
        shmctl(id, IPC_RMID, nullptr);
        if (err) {
            shmdt(addr);
            return std::nullopt;
        }
        return ShmSegment{seg, addr, bytes, id};
    }

    // Makes `frames` a segment of at least `bytes` that no image uses.
    bool prepareFrames(std::size_t bytes) {
        detachDeadSegments();
        framesUsed = 0;
        framesMappedAgain = false;
        // use_count() 1: no image of an earlier pass is left (only this
        // thread makes new ones).
        const auto usable = [bytes](const std::shared_ptr<ShmSegment>& seg) {
            return seg && seg.use_count() == 1 && seg->size >= bytes;
        };
        if (usable(frames)) return true;
        if (usable(spareFrames)) {
            std::swap(frames, spareFrames);
            return true;
        }
        // The busy one stays for the pass after this; a free but small one goes.
        spareFrames = frames && frames.use_count() > 1 ? std::move(frames) : nullptr;
        frames.reset();
        std::optional<ShmSegment> made = reattachServerFrames(bytes);
        framesMappedAgain = made.has_value();
        if (!made) made = attachSegment(bytes);
        if (!made) return false;
        std::weak_ptr<SegmentGraveyard> graves = graveyard;
        frames = std::shared_ptr<ShmSegment>(new ShmSegment(*made), [graves](ShmSegment* seg) {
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
    std::optional<ShmSegment> reattachServerFrames(std::size_t bytes) {
        if (!serverFrames) return std::nullopt;
        ShmSegment held = *serverFrames;
        serverFrames.reset();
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
    bool keepFramesInServerOnly() {
        if (!frames || frames.use_count() != 1) return false;
        if (serverFrames) xcb_shm_detach(c, serverFrames->seg);
        serverFrames = ShmSegment{frames->seg, nullptr, frames->size, frames->id};
        frames->serverKeeps = true;
        frames.reset();
        return true;
    }

    // The server keeps its mapping of the frame segment, but only the first
    // kServerKeepsBytes of its pages stay: the rest are punched out of the
    // segment (which takes them from the server's mapping too). Where that
    // cannot be done the server lets go of all of it. True when some of it
    // is kept.
    bool releaseServerFrames() {
        if (!serverFrames) return false;
        if (serverFrames->trimmed) return true;
        void* addr = shmat(serverFrames->id, nullptr, 0);
        bool kept = false;
        if (addr != reinterpret_cast<void*>(-1)) {
            static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
            const std::size_t keep = std::min(serverFrames->size, kServerKeepsBytes) / page * page;
            kept = keep == serverFrames->size ||
                   madvise(static_cast<char*>(addr) + keep, serverFrames->size - keep, MADV_REMOVE) == 0;
            shmdt(addr);
        }
        if (kept) {
            serverFrames->trimmed = true;
            return true;
        }
        xcb_shm_detach(c, serverFrames->seg);
        serverFrames.reset();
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
    std::optional<PendingRead> sendIntoFrames(xcb_drawable_t drawable, QRect r) {
        const std::size_t bytes = std::size_t(r.width()) * std::size_t(r.height()) * 4;
        if (!frames || framesUsed + bytes > frames->size) return std::nullopt;
        PendingRead read{xcb_shm_get_image(c, drawable, std::int16_t(r.x()), std::int16_t(r.y()),
                                           std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u,
                                           XCB_IMAGE_FORMAT_Z_PIXMAP, frames->seg, std::uint32_t(framesUsed)),
                         framesUsed, r.size()};
        framesUsed += bytes;
        return read;
    }

    // The image of a read sent by sendIntoFrames(); null with `error` set
    // when the server refused it.
    QImage finishIntoFrames(const PendingRead& read, QString* error) {
        return awaitIntoFrames(read, error) ? imageInFrames(read) : QImage();
    }

    // Waits for the server's answer to a read sent by sendIntoFrames(); false
    // with `error` set when it refused it.
    bool awaitIntoFrames(const PendingRead& read, QString* error) {
        xcb_generic_error_t* e = nullptr;
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, read.cookie, &e));
        if (!reply) {
            *error = e ? describeError(e) : QStringLiteral("The X server connection was lost.");
            std::free(e);
            return false;
        }
        return true;
    }

    // The image of a read the server answered.
    QImage imageInFrames(const PendingRead& read) {
        const std::size_t bytes = std::size_t(read.size.width()) * std::size_t(read.size.height()) * 4;
        auto* data = static_cast<std::uint8_t*>(frames->addr) + read.offset;
        // The padding byte of depth 24 becomes the opaque alpha Qt expects.
        auto* px = reinterpret_cast<std::uint32_t*>(data);
        for (std::size_t i = 0, n = bytes / 4; i < n; ++i) px[i] |= 0xff000000u;
        auto* keep = new ImageHold{frames, graveyard};
        return QImage(
            data, read.size.width(), read.size.height(), read.size.width() * 4, QImage::Format_RGB32,
            [](void* info) {
                auto* hold = static_cast<ImageHold*>(info);
                const std::weak_ptr<SegmentGraveyard> graves = hold->graves;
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
    QImage readIntoFrames(xcb_drawable_t drawable, QRect r, QString* error, bool* failed) {
        const std::optional<PendingRead> read = sendIntoFrames(drawable, r);
        if (!read) return {};
        QImage img = finishIntoFrames(*read, error);
        *failed = img.isNull();
        return img;
    }

    bool alive() const { return connected && !xcb_connection_has_error(c); }
    xcb_window_t root() const { return screen->root; }

    void queryExtensions() {
        auto randrCookie = xcb_randr_query_version(c, 1, 5);
        auto fixesCookie = xcb_xfixes_query_version(c, 5, 0);
        auto compCookie = xcb_composite_query_version(c, 0, 4);
        auto renderCookie = xcb_render_query_version(c, 0, 11);
        auto shmCookie = xcb_shm_query_version(c);

        XcbReply<xcb_randr_query_version_reply_t> randr(
            xcb_randr_query_version_reply(c, randrCookie, nullptr));
        randrMonitors = randr && (randr->major_version > 1 || randr->minor_version >= 5);
        XcbReply<xcb_xfixes_query_version_reply_t> fixes(
            xcb_xfixes_query_version_reply(c, fixesCookie, nullptr));
        xfixes = fixes && fixes->major_version >= 2;
        XcbReply<xcb_composite_query_version_reply_t> comp(
            xcb_composite_query_version_reply(c, compCookie, nullptr));
        XcbReply<xcb_render_query_version_reply_t> render(
            xcb_render_query_version_reply(c, renderCookie, nullptr));
        XcbReply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(c, shmCookie, nullptr));
        shmAvailable = bool(shm);
        shmSharedPixmaps = shm && shm->shared_pixmaps && shm->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;

        // Nothing is redirected yet: that waits for a window of ours.
        composite = comp && (comp->major_version > 0 || comp->minor_version >= 2) && render && xfixes &&
                    loadPictureFormats();
    }

    // Whether a compositing manager runs: the owner of its selection, asked
    // once and then followed through XFixes' notices of its changes, read
    // from the connection whenever asked (no round trip per grab).
    bool compositorRunning() {
        if (compositor.isFollowed()) readEvents();
        return compositor.running();
    }

    // Takes every event the connection holds: the compositor selection's
    // notices are kept, the rest (errors of requests whose failure only
    // means "skip that window") dropped.
    void readEvents() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            compositor.take(e);
            std::free(e);
        }
    }

    // --- the shade around a read -------------------------------------------

    struct ShadeTarget {
        xcb_window_t id = 0;
        QRect place;
        xcb_render_pictformat_t format = 0;
        const QImage* mark = nullptr;  // the GrabShade's, which outlives the grab
        QPoint markAt;
        // The GrabShade's, and the pointer's place in the window when it is
        // in it.
        const std::function<std::vector<GrabShade::Piece>(QPoint)>* atPointer = nullptr;
        QPoint pointer;
    };

    // The windows of `shade` ready to be brought to the screen, or none when
    // any of them is not: each must be a mapped top-level wholly off the
    // screen (one still on it shows what an earlier grab left there) with a
    // visual Render knows, and nothing may draw them from a picture of their
    // own (a compositing manager).
    std::vector<ShadeTarget> shadeTargets(const GrabShade& shade, const std::vector<TopLevel>& stack,
                                          std::optional<QPoint> pointer) {
        if (shade.windows.empty() || shade.alpha <= 0 || compositorRunning()) return {};
        const QRect desktop(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        std::vector<ShadeTarget> out;
        for (const GrabShade::Window& w : shade.windows) {
            const auto t =
                std::find_if(stack.begin(), stack.end(), [&](const TopLevel& s) { return s.id == w.id; });
            if (t == stack.end() || !t->viewable || !t->inputOutput || t->outer.intersects(desktop) ||
                w.place.isEmpty())
                return {};
            const auto format = formatForVisual.find(t->visual);
            if (format == formatForVisual.end()) return {};
            ShadeTarget& target = out.emplace_back();
            target.id = w.id;
            target.place = w.place;
            target.format = format->second;
            target.mark = w.mark.isNull() ? nullptr : &w.mark;
            target.markAt = w.markAt;
            if (pointer && w.place.contains(*pointer) && w.atPointer) {
                target.atPointer = &w.atPointer;
                target.pointer = *pointer - w.place.topLeft();
            }
        }
        return out;
    }

    // Moves the windows to their places, raised: without a background of
    // their own they show the screen as it was until something paints them.
    void bringToScreen(const std::vector<ShadeTarget>& targets) {
        for (const ShadeTarget& t : targets) {
            const std::uint32_t values[] = {std::uint32_t(t.place.x()), std::uint32_t(t.place.y()),
                                            std::uint32_t(t.place.width()), std::uint32_t(t.place.height()),
                                            XCB_STACK_MODE_ABOVE};
            xcb_configure_window(c, t.id,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                     XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                                 values);
        }
    }

    // Blends `alpha` of black over what the windows show, in the server, and
    // lays what each draws at the pointer and its mark over that. The server
    // serves nobody else meanwhile (a few milliseconds of its own drawing),
    // so that no other client, nor a frame on the screen, catches the
    // darkening without what lies over it.
    void darken(const std::vector<ShadeTarget>& targets, double alpha) {
        const auto a = std::uint16_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 0xffff));
        const xcb_render_color_t black{0, 0, 0, a};  // premultiplied
        // Drawn here while the server reads what was sent before.
        if (std::any_of(targets.begin(), targets.end(), [](const ShadeTarget& t) { return t.atPointer; }))
            xcb_flush(c);
        std::vector<std::vector<GrabShade::Piece>> atPointer(targets.size());
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i].atPointer) atPointer[i] = (*targets[i].atPointer)(targets[i].pointer);
        xcb_grab_server(c);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const ShadeTarget& t = targets[i];
            const xcb_render_picture_t picture = xcb_generate_id(c);
            xcb_render_create_picture(c, picture, t.id, t.format, 0, nullptr);
            const xcb_rectangle_t all{0, 0, std::uint16_t(t.place.width()), std::uint16_t(t.place.height())};
            xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, picture, black, 1, &all);
            for (const GrabShade::Piece& piece : atPointer[i])
                drawMark(picture, piece.image, piece.at, piece.tiled);
            if (t.mark) drawMark(picture, *t.mark, t.markAt);
            xcb_render_free_picture(c, picture);
        }
        xcb_ungrab_server(c);
    }

    // Composes `mark` (premultiplied ARGB) over `target` at `at`, repeated
    // across `tiled` where that is larger, through a pixmap of its size made
    // and freed around it (a few kilobytes through the connection), or as
    // filled runs of its colours where it is small and has few (fillRuns).
    // Nothing where the server has no 32-bit format or the image does not
    // fit one request.
    void drawMark(xcb_render_picture_t target, const QImage& mark, QPoint at, QSize tiled = {}) {
        if (!argbFormat || mark.format() != QImage::Format_ARGB32_Premultiplied || mark.width() > 0x7fff ||
            mark.height() > 0x7fff)
            return;
        const std::size_t bytes = std::size_t(mark.sizeInBytes());
        // The request's header is 24 bytes; its length counts 4-byte units.
        if (bytes + 24 > std::size_t(xcb_get_maximum_request_length(c)) * 4) return;
        const auto w = std::uint16_t(mark.width()), h = std::uint16_t(mark.height());
        if (std::size_t(w) * h <= kMostFilledPixels && fillRuns(target, mark, at, tiled)) return;
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, 32, pixmap, root(), w, h);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, pixmap, 0, nullptr);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, w, h, 0, 0, 0, 32, std::uint32_t(bytes),
                      mark.constBits());
        const xcb_render_picture_t source = xcb_generate_id(c);
        const bool repeated = tiled.width() > w || tiled.height() > h;
        const std::uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
        xcb_render_create_picture(c, source, pixmap, argbFormat, repeated ? XCB_RENDER_CP_REPEAT : 0,
                                  repeated ? &repeat : nullptr);
        const QSize area = repeated ? tiled.boundedTo(QSize(0x7fff, 0x7fff)) : QSize(w, h);
        xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, source, XCB_NONE, target, 0, 0, 0, 0,
                             std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(area.width()),
                             std::uint16_t(area.height()));
        xcb_render_free_picture(c, source);
        xcb_free_gc(c, gc);
        xcb_free_pixmap(c, pixmap);
    }

    // A small mark of few colours (the crosshair's pieces) is laid as
    // rectangles of each colour: a solid fill is among the server's quickest
    // drawing, an image repeated along a line among its slowest.
    static constexpr std::size_t kMostFilledPixels = 256;
    static constexpr std::size_t kMostFilledRectangles = 64;
    // Lays `mark` over `target` as runs of one colour along its rows, each
    // stretched across what `tiled` repeats a one-pixel-high (or -wide) mark
    // over; false, with nothing sent, for one that needs more rectangles or
    // repeats both ways.
    bool fillRuns(xcb_render_picture_t target, const QImage& mark, QPoint at, QSize tiled) {
        const int w = mark.width(), h = mark.height();
        const bool acrossRepeated = tiled.width() > w, downRepeated = tiled.height() > h;
        if ((acrossRepeated && w != 1) || (downRepeated && h != 1)) return false;
        const int tall = downRepeated ? std::min(tiled.height(), 0x7fff) : 1;
        const int wide = acrossRepeated ? std::min(tiled.width(), 0x7fff) : 1;
        std::map<QRgb, std::vector<xcb_rectangle_t>> runs;
        std::size_t count = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(mark.constScanLine(y));
            for (int x = 0; x < w;) {
                int end = x + 1;
                while (end < w && row[end] == row[x]) ++end;
                if (qAlpha(row[x]) != 0) {
                    if (++count > kMostFilledRectangles) return false;
                    runs[row[x]].push_back({std::int16_t(at.x() + x), std::int16_t(at.y() + y),
                                            std::uint16_t(acrossRepeated ? wide : end - x),
                                            std::uint16_t(tall)});
                }
                x = end;
            }
        }
        // Premultiplied, as the mark's pixels are.
        const auto wide16 = [](int v) { return std::uint16_t(v * 0x101); };
        for (const auto& [colour, rectangles] : runs) {
            const xcb_render_color_t fill{wide16(qRed(colour)), wide16(qGreen(colour)), wide16(qBlue(colour)),
                                          wide16(qAlpha(colour))};
            xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, target, fill,
                                       std::uint32_t(rectangles.size()), rectangles.data());
        }
        return true;
    }

    // --- keeping foreign windows readable ------------------------------------

    // Redirects the foreign top-levels that lie under windows of ours (those
    // of `ours` that are mapped, and `arriving`, where one is about to map),
    // plus the windows read one by one, and lets go of every other. A window
    // redirected before ours covers it keeps all its contents: the server
    // fills its new pixmap from the screen. One that was already covered has
    // lost those parts: they are exposed again so that its program repaints
    // them, and it is returned (the caller waits for the repaint). Without a
    // compositing manager only: one keeps every window readable itself.
    std::vector<xcb_window_t> keepReadable(const std::vector<TopLevel>& stack,
                                           const std::set<xcb_window_t>& ours, const QRegion& arriving,
                                           bool countStraight) {
        if (!composite) return {};
        if (compositorRunning()) {
            releaseRedirections();
            return {};
        }
        // Only what lies on the screen: a window of ours parked off it covers
        // nothing, also where the window manager keeps windows of its own
        // off the screen.
        const QRect desktop(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        QRegion mapped;
        QRegion cover = arriving.intersected(desktop);
        for (const TopLevel& t : stack) {
            if (!ours.count(t.id) || !t.viewable) continue;
            const QRect shown = t.outer.intersected(desktop);
            mapped += shown;
            if (countStraight || !straight.count(t.id)) cover += shown;
        }
        std::set<xcb_window_t> want;
        const bool anyOfOurs = !cover.isEmpty() || !mapped.isEmpty();
        for (const TopLevel& t : stack) {
            if (ours.count(t.id) || !t.viewable || !t.inputOutput) continue;
            if (cover.intersects(t.outer) || (anyOfOurs && windowReads.count(t.id))) want.insert(t.id);
        }
        if (!anyOfOurs) windowReads.clear();
        for (auto it = redirected.begin(); it != redirected.end();) {
            if (want.count(*it)) {
                ++it;
                continue;
            }
            xcb_composite_unredirect_window(c, *it, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            it = redirected.erase(it);
        }
        std::vector<xcb_window_t> fresh;
        for (const TopLevel& t : stack) {
            if (!want.count(t.id) || redirected.count(t.id)) continue;
            XcbReply<xcb_generic_error_t> err(xcb_request_check(
                c, xcb_composite_redirect_window_checked(c, t.id, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
            if (err) continue;  // gone meanwhile
            redirected.insert(t.id);
            const QRegion lost = mapped.intersected(t.outer);
            if (lost.isEmpty()) continue;
            exposeAgain(t.id, lost.translated(-t.outer.topLeft() - QPoint(t.border, t.border)));
            fresh.push_back(t.id);
        }
        xcb_flush(c);
        discardPendingErrors();
        if (redirected.size() != reported) {
            reported = redirected.size();
            qCDebug(lcGrab) << "Foreign windows kept readable under ours:" << reported;
        }
        return fresh;
    }

    // Asks the program of window `w` (and of its mapped inner windows) to
    // paint `region` (in `w`'s coordinates) again.
    void exposeAgain(xcb_window_t w, const QRegion& region, int depth = 0) {
        if (region.isEmpty()) return;
        for (const QRect& r : region)
            xcb_clear_area(c, 1, w, std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                           std::uint16_t(r.height()));
        if (depth >= 4) return;
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree) return;
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        const int n = std::min(xcb_query_tree_children_length(tree.get()), 64);
        for (int i = 0; i < n; ++i) {
            XcbReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr));
            XcbReply<xcb_get_geometry_reply_t> g(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr));
            if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE ||
                a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
                continue;
            const QPoint inner(g->x + g->border_width, g->y + g->border_width);
            const QRegion part = region.intersected(QRect(inner, QSize(g->width, g->height)));
            exposeAgain(kids[i], part.translated(-inner), depth + 1);
        }
    }

    // Programs repaint what was exposed within a frame or two; one that does
    // not in time leaves those parts as the screen last showed them.
    void awaitRepaint() {
        XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    void releaseRedirections() {
        for (xcb_window_t w : redirected)
            xcb_composite_unredirect_window(c, w, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        redirected.clear();
        windowReads.clear();
        xcb_flush(c);
        discardPendingErrors();
    }

    bool loadPictureFormats() {
        RenderFormats formats = queryRenderFormats(c);
        formatForVisual = std::move(formats.byVisual);
        argbFormat = formats.argb32;
        const auto it = formatForVisual.find(screen->root_visual);
        if (it == formatForVisual.end()) return false;
        rootFormat = it->second;
        return true;
    }

    // Draining errors of requests whose failure only means "skip that window".
    void discardPendingErrors() { readEvents(); }

    // The monitors are asked for with whatever else a grab needs to know
    // first, and the answers taken together: one wait on the server, not
    // one per question.
    std::optional<xcb_randr_get_monitors_cookie_t> askMonitors() {
        if (!randrMonitors) return std::nullopt;
        return xcb_randr_get_monitors(c, root(), 1);
    }

    std::vector<GrabMonitor> takeMonitors(std::optional<xcb_randr_get_monitors_cookie_t> asked,
                                          QString* error) {
        std::vector<GrabMonitor> out;
        if (!asked) {
            out.push_back({displayIdForName(QStringLiteral("screen")), QStringLiteral("screen"),
                           QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), true});
            return out;
        }
        xcb_generic_error_t* e = nullptr;
        XcbReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(c, *asked, &e));
        if (!reply) {
            if (error) *error = e ? describeError(e) : QStringLiteral("The X server connection was lost.");
            std::free(e);
            return out;
        }
        std::vector<xcb_randr_monitor_info_t> infos;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it))
            infos.push_back(*it.data);
        // An atom's name never changes: each monitor's is asked once.
        std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> names;
        for (const auto& m : infos)
            if (!monitorNames.count(m.name)) names.emplace_back(m.name, xcb_get_atom_name(c, m.name));
        for (const auto& [atom, cookie] : names) {
            XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, cookie, nullptr));
            if (!name) continue;  // asked again next time
            monitorNames[atom] = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                   xcb_get_atom_name_name_length(name.get()));
        }
        for (const auto& m : infos) {
            const auto name = monitorNames.find(m.name);
            const QString n = name != monitorNames.end() ? name->second : QString();
            out.push_back({displayIdForName(n), n, QRect(m.x, m.y, m.width, m.height), bool(m.primary)});
        }
        return out;
    }

    std::vector<GrabMonitor> listMonitors(QString* error) { return takeMonitors(askMonitors(), error); }

    // --- reading pixels -------------------------------------------------

    // Lets go of every segment but the one monitor images are read into.
    void releaseSegment() {
        spareFrames.reset();
        detachDeadSegments();
        if (shmSeg) xcb_shm_detach(c, shmSeg);
        if (shmAddr) shmdt(shmAddr);
        shmSeg = 0;
        shmAddr = nullptr;
        shmSize = 0;
    }

    bool ensureSegment(std::size_t bytes) {
        if (shmAddr && shmSize >= bytes) return true;
        releaseSegment();
        std::optional<ShmSegment> made = attachSegment(bytes);
        if (!made) return false;
        shmSeg = made->seg;
        shmAddr = made->addr;
        shmSize = made->size;
        return true;
    }

    // `pooled`: an image that is dropped soon (a monitor, which pins cut
    // from); one kept for long (a window's frame) gets a buffer of just its
    // size.
    QImage toImage(const std::uint8_t* data, int w, int h, bool pooled) const {
        QImage img = ImageBufferPool::make(pooled ? pool : nullptr, QSize(w, h), QImage::Format_RGB32);
        if (img.isNull()) return img;
        for (int y = 0; y < h; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(data) + std::size_t(y) * w;
            auto* dst = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xff000000u;
        }
        return img;
    }

    bool formatSupported(QString* error) const {
        const xcb_setup_t* setup = xcb_get_setup(c);
        bool bpp32 = false;
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
            if (it.data->depth == screen->root_depth) bpp32 = it.data->bits_per_pixel == 32;
        if (screen->root_depth != 24 || !bpp32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
            *error = QStringLiteral("The screen's pixel format (depth %1) is not supported.")
                         .arg(int(screen->root_depth));
            return false;
        }
        return true;
    }

    // One GetImage of a drawable of the root's depth.
    QImage readPixels(xcb_drawable_t drawable, QRect r, QString* error, bool pooled = true,
                      bool inPlace = false) {
        if (!formatSupported(error)) return {};
        if (inPlace && shmAvailable && shmEnabled) {
            bool failed = false;
            QImage img = readIntoFrames(drawable, r, error, &failed);
            if (!img.isNull() || failed) return img;
        }
        const std::size_t bytes = std::size_t(r.width()) * std::size_t(r.height()) * 4;
        if (shmAvailable && shmEnabled && ensureSegment(bytes)) {
            xcb_generic_error_t* e = nullptr;
            XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, drawable, std::int16_t(r.x()), std::int16_t(r.y()),
                                  std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg, 0),
                &e));
            if (reply)
                return toImage(static_cast<const std::uint8_t*>(shmAddr), r.width(), r.height(), pooled);
            *error = e ? describeError(e) : QStringLiteral("The X server connection was lost.");
            std::free(e);
            return {};
        }
        xcb_generic_error_t* e = nullptr;
        XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(r.x()), std::int16_t(r.y()),
                          std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u),
            &e));
        if (!reply) {
            *error = e ? describeError(e) : QStringLiteral("The X server connection was lost.");
            std::free(e);
            return {};
        }
        if (std::size_t(xcb_get_image_data_length(reply.get())) < bytes) {
            *error = QStringLiteral("The X server returned a short image.");
            return {};
        }
        return toImage(xcb_get_image_data(reply.get()), r.width(), r.height(), pooled);
    }

    // --- windows -----------------------------------------------------------

    std::vector<TopLevel> topLevels() { return topLevels(xcb_query_tree(c, root())); }

    // The stack, from the root's tree asked with `asked`.
    std::vector<TopLevel> topLevels(xcb_query_tree_cookie_t asked) {
        std::vector<TopLevel> out;
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, asked, nullptr));
        if (!tree) return out;
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        const int n = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> attrs(n);
        std::vector<xcb_get_geometry_cookie_t> geoms(n);
        std::vector<xcb_shape_query_extents_cookie_t> shapes(n);
        for (int i = 0; i < n; ++i) {
            attrs[i] = xcb_get_window_attributes(c, kids[i]);
            geoms[i] = xcb_get_geometry(c, kids[i]);
            shapes[i] = xcb_shape_query_extents(c, kids[i]);
        }
        for (int i = 0; i < n; ++i) {
            XcbReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, attrs[i], nullptr));
            XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geoms[i], nullptr));
            XcbReply<xcb_shape_query_extents_reply_t> s(xcb_shape_query_extents_reply(c, shapes[i], nullptr));
            if (!a || !g) continue;  // gone since the tree was read
            out.push_back(topLevel(kids[i], *a, *g, s && s->bounding_shaped));
        }
        return out;
    }

    static TopLevel topLevel(xcb_window_t id, const xcb_get_window_attributes_reply_t& a,
                             const xcb_get_geometry_reply_t& g, bool shaped) {
        TopLevel t;
        t.id = id;
        t.border = g.border_width;
        t.outer = QRect(g.x, g.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width);
        t.visual = a.visual;
        t.viewable = a.map_state == XCB_MAP_STATE_VIEWABLE;
        t.inputOutput = a._class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        t.shaped = shaped;
        return t;
    }

    // The top-level (child of the root) that holds `w`: the window itself, or
    // the frame a window manager put around it. 0 when it no longer exists.
    xcb_window_t topLevelOf(xcb_window_t w) {
        for (int depth = 0; depth < 64 && w != 0; ++depth) {
            XcbReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
            if (!t) return 0;
            if (t->parent == root() || t->parent == 0) return w;
            w = t->parent;
        }
        return 0;
    }

    // The top-level that stands for our window `w` in captures: `w` itself
    // when it is a child of the root, the window manager's frame around it
    // when it is managed; 0 when it is embedded into another program's window
    // (a tray icon inside a tray panel) or gone.
    xcb_window_t ownTopLevel(xcb_window_t w) {
        XcbReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!t) return 0;
        if (t->parent == root()) return w;
        if (wmState == XCB_ATOM_NONE) return topLevelOf(w);
        XcbReply<xcb_get_property_reply_t> state(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        if (!state || state->type == XCB_ATOM_NONE) return 0;
        return topLevelOf(w);
    }

    // ownTopLevel() of each window, in order: the windows' places are asked
    // together, and only those not straight on the root ask further.
    std::vector<xcb_window_t> ownTopLevels(const std::vector<std::uint32_t>& windows) {
        return takeOwn(windows, askOwn(windows, false)).tops;
    }

    // Where our windows are and what they are, asked in one go.
    struct OwnAsked {
        std::vector<xcb_query_tree_cookie_t> places;
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
    };
    struct OwnWindows {
        std::vector<xcb_window_t> tops;  // ownTopLevel() of each
        // The stack's entries of those that are top-levels themselves;
        // `complete` when all are (none sits in a frame or another program's
        // window).
        std::vector<TopLevel> entries;
        bool complete = true;
    };

    // `withEntries`: their stack entries too (OwnWindows::entries), else
    // only where they are.
    OwnAsked askOwn(const std::vector<std::uint32_t>& windows, bool withEntries = true) {
        OwnAsked asked;
        for (std::uint32_t w : windows) {
            asked.places.push_back(xcb_query_tree(c, w));
            if (!withEntries) continue;
            asked.attributes.push_back(xcb_get_window_attributes(c, w));
            asked.geometries.push_back(xcb_get_geometry(c, w));
        }
        return asked;
    }

    OwnWindows takeOwn(const std::vector<std::uint32_t>& windows, const OwnAsked& asked) {
        OwnWindows own;
        own.tops.assign(windows.size(), 0);
        std::vector<std::size_t> further;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const bool withEntries = i < asked.attributes.size();
            XcbReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, asked.places[i], nullptr));
            XcbReply<xcb_get_window_attributes_reply_t> a(
                withEntries ? xcb_get_window_attributes_reply(c, asked.attributes[i], nullptr) : nullptr);
            XcbReply<xcb_get_geometry_reply_t> g(
                withEntries ? xcb_get_geometry_reply(c, asked.geometries[i], nullptr) : nullptr);
            if (!t) continue;  // gone
            if (t->parent != root()) {
                further.push_back(i);
                own.complete = false;
                continue;
            }
            own.tops[i] = windows[i];
            if (a && g)
                own.entries.push_back(topLevel(windows[i], *a, *g, false));
            else
                own.complete = false;
        }
        for (std::size_t i : further) own.tops[i] = ownTopLevel(windows[i]);
        return own;
    }

    // The client window inside top-level `top`: `top` itself when it carries
    // WM_STATE, else the first window with WM_STATE up to two levels down
    // (window managers put a frame, sometimes also a wrapper, around it).
    xcb_window_t clientOf(xcb_window_t top, int depth = 0) {
        if (wmState == XCB_ATOM_NONE) return 0;
        XcbReply<xcb_get_property_reply_t> state(xcb_get_property_reply(
            c, xcb_get_property(c, 0, top, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        if (state && state->type != XCB_ATOM_NONE) return top;
        if (depth >= 2) return 0;
        XcbReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!t) return 0;
        const xcb_window_t* kids = xcb_query_tree_children(t.get());
        for (int i = 0; i < xcb_query_tree_children_length(t.get()); ++i)
            if (const xcb_window_t client = clientOf(kids[i], depth + 1)) return client;
        return 0;
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        std::vector<std::uint32_t> out;
        if (property == XCB_ATOM_NONE) return out;
        XcbReply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 64), nullptr));
        if (!r || r->format != 32) return out;
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
        return out;
    }

    // Whether a mapped top-level is one the user does not see: window
    // managers that keep minimised windows and those of other desktops mapped
    // (compositing ones, to show their thumbnails) mark them iconic, hidden or
    // on another desktop.
    bool isHiddenByWindowManager(xcb_window_t top, std::optional<std::uint32_t> currentDesktop) {
        const xcb_window_t client = clientOf(top);
        if (!client) return false;
        constexpr std::uint32_t kIconicState = 3;
        const std::vector<std::uint32_t> state = cardinals(client, wmState, wmState);
        if (!state.empty() && state.front() == kIconicState) return true;
        const std::vector<std::uint32_t> netState = cardinals(client, netWmState, XCB_ATOM_ATOM);
        if (netWmStateHidden != XCB_ATOM_NONE &&
            std::find(netState.begin(), netState.end(), netWmStateHidden) != netState.end())
            return true;
        constexpr std::uint32_t kAllDesktops = 0xffffffffu;
        const std::vector<std::uint32_t> desktop = cardinals(client, netWmDesktop, XCB_ATOM_CARDINAL);
        return currentDesktop && !desktop.empty() && desktop.front() != kAllDesktops &&
               desktop.front() != *currentDesktop;
    }

    std::optional<std::uint32_t> currentDesktop() {
        const std::vector<std::uint32_t> v = cardinals(root(), netCurrentDesktop, XCB_ATOM_CARDINAL);
        if (v.empty()) return std::nullopt;
        return v.front();
    }

    // --- composing -----------------------------------------------------------

    // The wallpaper pixmap desktop setters publish on the root, or none.
    xcb_pixmap_t wallpaperPixmap() {
        for (const xcb_atom_t name : {rootPixmapId, setRootId}) {
            if (name == XCB_ATOM_NONE) continue;
            XcbReply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
                c, xcb_get_property(c, 0, root(), name, XCB_ATOM_PIXMAP, 0, 1), nullptr));
            if (prop && prop->type == XCB_ATOM_PIXMAP && xcb_get_property_value_length(prop.get()) >= 4)
                return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(prop.get()));
        }
        return XCB_NONE;
    }

    // The wallpaper pixmap (_XROOTPMAP_ID, _XSETROOT_ID), drawn under
    // `area`; false when there is none usable.
    bool paintWallpaper(xcb_render_picture_t dst, QRect area) {
        const xcb_pixmap_t wallpaper = wallpaperPixmap();
        if (wallpaper == XCB_NONE) return false;
        XcbReply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, wallpaper), nullptr));
        if (!g || g->depth != screen->root_depth || g->width == 0 || g->height == 0) return false;
        const xcb_render_picture_t src = xcb_generate_id(c);
        // Repeated, as the server tiles a root background smaller than the
        // screen.
        const std::uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
        XcbReply<xcb_generic_error_t> err(xcb_request_check(
            c,
            xcb_render_create_picture_checked(c, src, wallpaper, rootFormat, XCB_RENDER_CP_REPEAT, &repeat)));
        if (err) return false;
        xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, src, 0, dst, std::int16_t(area.x()),
                             std::int16_t(area.y()), 0, 0, 0, 0, std::uint16_t(area.width()),
                             std::uint16_t(area.height()));
        xcb_render_free_picture(c, src);
        return true;
    }

    // The desktop background under `area`: the published wallpaper, else a
    // window that is never shown (redirected by hand and never composed)
    // whose background is its parent's, the root. Falls back to black where
    // neither can be done.
    // The root's own background under `area`, read through probe windows
    // redirected for the moment, in bands: the server allocates a pixmap for
    // each and draws into it. One of a megabyte or so, made and freed at
    // every grab while pins are up, comes from the server's heap once its
    // allocator's mmap threshold has risen above it (glibc raises it to the
    // size of any larger block freed, a screen-sized pixmap say), and the
    // pages it dirtied there stay with the server, held in place by the pins'
    // windows allocated between them. A band stays under 128 KiB, served
    // again and again from the same freed block.
    void paintBackground(xcb_render_picture_t dst, QRect area) {
        if (paintWallpaper(dst, area)) return;
        constexpr std::size_t kBandBytes = 120 * 1024;
        const int rows = int(std::max<std::size_t>(1, kBandBytes / (std::size_t(area.width()) * 4)));
        for (int y = 0; y < area.height(); y += rows) {
            const QRect band(area.x(), area.y() + y, area.width(), std::min(rows, area.height() - y));
            // The first band tells whether probes can be read at all.
            paintBackgroundBand(dst, band, QPoint(0, y), y == 0);
        }
    }

    void paintBackgroundBand(xcb_render_picture_t dst, QRect area, QPoint at, bool checked) {
        const xcb_window_t probe = xcb_generate_id(c);
        const std::uint32_t values[] = {kParentRelative, 1};
        xcb_create_window(c, screen->root_depth, probe, root(), std::int16_t(area.x()),
                          std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(area.height()),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        // Never takes the pointer, even for the moment it is mapped.
        const xcb_xfixes_region_t empty = xcb_generate_id(c);
        xcb_xfixes_create_region(c, empty, 0, nullptr);
        xcb_xfixes_set_window_shape_region(c, probe, XCB_SHAPE_SK_INPUT, 0, 0, empty);
        xcb_xfixes_destroy_region(c, empty);
        const auto check = [&](xcb_void_cookie_t cookie) {
            if (!checked) return true;
            XcbReply<xcb_generic_error_t> err(xcb_request_check(c, cookie));
            return !err;
        };
        bool painted = false;
        if (check(xcb_composite_redirect_window_checked(c, probe, XCB_COMPOSITE_REDIRECT_MANUAL))) {
            xcb_map_window(c, probe);
            const xcb_pixmap_t pix = xcb_generate_id(c);
            if (check(xcb_composite_name_window_pixmap_checked(c, probe, pix))) {
                const xcb_render_picture_t src = xcb_generate_id(c);
                xcb_render_create_picture(c, src, pix, rootFormat, 0, nullptr);
                xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, src, 0, dst, 0, 0, 0, 0, std::int16_t(at.x()),
                                     std::int16_t(at.y()), std::uint16_t(area.width()),
                                     std::uint16_t(area.height()));
                xcb_render_free_picture(c, src);
                xcb_free_pixmap(c, pix);
                painted = true;
            }
        }
        xcb_destroy_window(c, probe);
        if (!painted) {
            const xcb_render_color_t black{0, 0, 0, 0xffff};
            const xcb_rectangle_t all{std::int16_t(at.x()), std::int16_t(at.y()), std::uint16_t(area.width()),
                                      std::uint16_t(area.height())};
            xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, dst, black, 1, &all);
        }
    }

    // Draws one top-level window's own pixmap at its place, clipped to its
    // shape; a window that vanished meanwhile just leaves an error to discard.
    void paintWindow(xcb_render_picture_t dst, const TopLevel& w, QPoint origin, xcb_render_pict_op_t op) {
        const auto fmt = formatForVisual.find(w.visual);
        if (fmt == formatForVisual.end()) return;
        const xcb_pixmap_t pix = xcb_generate_id(c);
        xcb_composite_name_window_pixmap(c, w.id, pix);
        const xcb_render_picture_t src = xcb_generate_id(c);
        xcb_render_create_picture(c, src, pix, fmt->second, 0, nullptr);
        if (w.shaped) {
            const xcb_xfixes_region_t region = xcb_generate_id(c);
            xcb_xfixes_create_region_from_window(c, region, w.id, XCB_SHAPE_SK_BOUNDING);
            xcb_xfixes_set_picture_clip_region(c, src, region, std::int16_t(w.border),
                                               std::int16_t(w.border));
            xcb_xfixes_destroy_region(c, region);
        }
        xcb_render_composite(c, op, src, 0, dst, 0, 0, 0, 0, std::int16_t(w.outer.x() - origin.x()),
                             std::int16_t(w.outer.y() - origin.y()), std::uint16_t(w.outer.width()),
                             std::uint16_t(w.outer.height()));
        xcb_render_free_picture(c, src);
        xcb_free_pixmap(c, pix);
    }

    // The monitor as it would look without our windows: the background, then
    // every other mapped top-level from the bottom up, then one read.
    QImage composeWithout(QRect area, const std::vector<TopLevel>& stack, const std::set<xcb_window_t>& ours,
                          QString* error, bool pooled = true, bool inPlace = false) {
        // Composed straight into our segment (a shared pixmap), so that the
        // server allocates no pixels for it (see paintBackground).
        const bool shared = shmSharedPixmaps && shmAvailable && shmEnabled &&
                            ensureSegment(std::size_t(area.width()) * std::size_t(area.height()) * 4);
        const xcb_pixmap_t pix = xcb_generate_id(c);
        if (shared)
            xcb_shm_create_pixmap(c, pix, root(), std::uint16_t(area.width()), std::uint16_t(area.height()),
                                  screen->root_depth, shmSeg, 0);
        else
            xcb_create_pixmap(c, screen->root_depth, pix, root(), std::uint16_t(area.width()),
                              std::uint16_t(area.height()));
        const xcb_render_picture_t dst = xcb_generate_id(c);
        xcb_render_create_picture(c, dst, pix, rootFormat, 0, nullptr);
        paintBackground(dst, area);
        const std::optional<std::uint32_t> desktop = currentDesktop();
        for (const TopLevel& w : stack) {
            if (!w.viewable || !w.inputOutput || ours.count(w.id) || !w.outer.intersects(area)) continue;
            if (isHiddenByWindowManager(w.id, desktop)) continue;
            paintWindow(dst, w, area.topLeft(), XCB_RENDER_PICT_OP_OVER);
        }
        QImage img;
        if (shared) {
            // The server has drawn everything asked before it answers.
            XcbReply<xcb_get_input_focus_reply_t> drawn(
                xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            if (!drawn)
                *error = QStringLiteral("The X server connection was lost.");
            else if (formatSupported(error))
                img = toImage(static_cast<const std::uint8_t*>(shmAddr), area.width(), area.height(), pooled);
        } else {
            img = readPixels(pix, QRect(QPoint(0, 0), area.size()), error, pooled, inPlace);
        }
        xcb_render_free_picture(c, dst);
        xcb_free_pixmap(c, pix);
        discardPendingErrors();
        return img;
    }

    // The monitor `area` with the parts our windows cover composed without
    // them: one grab of the whole, then each covered rectangle composed and
    // copied over it. Where ours cover most of the monitor, one composition
    // of the whole is cheaper.
    QImage grabAround(QRect area, const std::vector<TopLevel>& stack, const std::set<xcb_window_t>& ours,
                      const QRegion& covered, QString* error, bool pooled) {
        qint64 coveredPixels = 0;
        for (const QRect& r : covered) coveredPixels += qint64(r.width()) * r.height();
        if (coveredPixels * 2 > qint64(area.width()) * area.height())
            return composeWithout(area, stack, ours, error, pooled, pooled);
        QImage img = readPixels(root(), area, error, pooled, pooled);
        if (img.isNull()) return img;
        for (const QRect& r : covered) {
            const QImage part = composeWithout(r, stack, ours, error);
            if (part.isNull()) return {};
            const QPoint at = r.topLeft() - area.topLeft();
            for (int y = 0; y < part.height(); ++y)
                std::memcpy(img.scanLine(at.y() + y) + std::size_t(at.x()) * 4, part.constScanLine(y),
                            std::size_t(part.width()) * 4);
        }
        return img;
    }

    // Without Composite: take our windows off the screen for the moment of
    // the grab. The others repaint what they uncover; the wait for that is
    // bounded.
    QImage grabWhileHidden(QRect area, const std::vector<xcb_window_t>& hide, QString* error, bool pooled) {
        if (!loggedHiding) {
            loggedHiding = true;
            qCInfo(lcGrab)
                << "The X server has no Composite extension; our windows are hidden while capturing.";
        }
        for (xcb_window_t w : hide) xcb_unmap_window(c, w);
        XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        QImage img = readPixels(root(), area, error, pooled, pooled);
        for (xcb_window_t w : hide) xcb_map_window(c, w);
        xcb_flush(c);
        return img;
    }

    // A window of ours that the window manager decorated, without its
    // decorations for a grab: a compositing manager may draw the shadow of a
    // frame whatever the window's opacity (mutter does), which would leave a
    // darker rectangle where the window was; a window without a frame that
    // says it draws its own (_GTK_FRAME_EXTENTS) gets none. Window managers
    // may not let a window leave the screen, but all take decorations away.
    struct Undecorated {
        xcb_window_t client = 0;
        QPoint back;  // what a ConfigureRequest asks for to put it back
        QSize size;   // the client's
        std::vector<std::uint32_t> motifHints, frameExtents;  // as they were
    };

    // Whether the window manager's compositor draws the shadow of a frame
    // whatever the window's opacity: mutter does (also as GNOME Shell and
    // the desktops built on it); xfwm4, KWin and picom fade the shadow with
    // the window. Told by the name the window manager gives itself.
    bool framesKeepShadows() {
        const std::vector<std::uint32_t> check = cardinals(root(), supportingWmCheck, XCB_ATOM_WINDOW);
        if (check.empty() || utf8String == XCB_ATOM_NONE) return false;
        XcbReply<xcb_get_property_reply_t> name(xcb_get_property_reply(
            c, xcb_get_property(c, 0, check.front(), netWmName, utf8String, 0, 64), nullptr));
        if (!name) return false;
        const QString wm = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                             xcb_get_property_value_length(name.get()));
        return wm.contains(QStringLiteral("Mutter"), Qt::CaseInsensitive) ||
               wm.contains(QStringLiteral("GNOME Shell"), Qt::CaseInsensitive) ||
               wm.contains(QStringLiteral("Muffin"), Qt::CaseInsensitive);
    }

    // Those of `framed` (our clients, each with the top-level frame around
    // it) that carry decorations, with where each is asked back to: Qt's
    // windows ask with static gravity (the client's own place), others with
    // the default north-west one (the frame's place).
    std::vector<Undecorated> decoratedWindows(const std::vector<std::pair<TopLevel, xcb_window_t>>& framed) {
        constexpr std::uint32_t kWinGravityFlag = 1u << 9;
        constexpr std::uint32_t kNorthWest = 1, kStatic = 10;
        std::vector<Undecorated> out;
        for (const auto& [frame, client] : framed) {
            const std::vector<std::uint32_t> extents = cardinals(client, netFrameExtents, XCB_ATOM_CARDINAL);
            if (std::none_of(extents.begin(), extents.end(), [](std::uint32_t e) { return e != 0; }))
                continue;
            const std::vector<std::uint32_t> hints =
                cardinals(client, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
            const std::uint32_t gravity =
                hints.size() >= 18 && (hints[0] & kWinGravityFlag) ? hints[17] : kNorthWest;
            Undecorated w;
            w.client = client;
            if (gravity == kNorthWest) {
                w.back = frame.outer.topLeft();
            } else if (gravity == kStatic) {
                XcbReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
                    c, xcb_translate_coordinates(c, client, root(), 0, 0), nullptr));
                if (!at) continue;
                w.back = QPoint(at->dst_x, at->dst_y);
            } else {
                continue;
            }
            XcbReply<xcb_get_geometry_reply_t> g(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr));
            if (!g) continue;
            w.size = QSize(g->width, g->height);
            w.motifHints = cardinals(client, motifWmHints, motifWmHints);
            w.frameExtents = cardinals(client, gtkFrameExtents, XCB_ATOM_CARDINAL);
            out.push_back(std::move(w));
        }
        return out;
    }

    void setCardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                      const std::vector<std::uint32_t>& v) {
        if (v.empty())
            xcb_delete_property(c, w, property);
        else
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, std::uint32_t(v.size()),
                                v.data());
    }

    void undecorate(const Undecorated& w) {
        constexpr std::uint32_t kDecorationsFlag = 1u << 1;
        std::vector<std::uint32_t> motif = w.motifHints;
        motif.resize(5, 0);
        motif[0] |= kDecorationsFlag;
        motif[2] = 0;
        setCardinals(w.client, motifWmHints, motifWmHints, motif);
        setCardinals(w.client, gtkFrameExtents, XCB_ATOM_CARDINAL, {0, 0, 0, 0});
    }

    // Its decorations back, and the window where it was (a window manager
    // may move a window as its frame goes and comes): asked once the frame
    // is back, with a bounded wait for that.
    void redecorate(const std::vector<Undecorated>& windows) {
        // The frame extents first: window managers take a window that
        // draws its own frame as one to leave undecorated, and decide again
        // when the decorations asked for change.
        for (const Undecorated& w : windows) {
            setCardinals(w.client, gtkFrameExtents, XCB_ATOM_CARDINAL, w.frameExtents);
            setCardinals(w.client, motifWmHints, motifWmHints, w.motifHints);
        }
        xcb_flush(c);
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(300);
        const auto framedAgain = [this](xcb_window_t client) {
            const std::vector<std::uint32_t> v = cardinals(client, netFrameExtents, XCB_ATOM_CARDINAL);
            XcbReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, xcb_query_tree(c, client), nullptr));
            return t && t->parent != root() &&
                   std::any_of(v.begin(), v.end(), [](std::uint32_t e) { return e != 0; });
        };
        while (Clock::now() < deadline &&
               !std::all_of(windows.begin(), windows.end(),
                            [&](const Undecorated& w) { return framedAgain(w.client); }))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A frame that comes back may take its room from the window.
        for (const Undecorated& w : windows) {
            const std::uint32_t values[] = {std::uint32_t(w.back.x()), std::uint32_t(w.back.y()),
                                            std::uint32_t(w.size.width()), std::uint32_t(w.size.height())};
            xcb_configure_window(c, w.client,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                     XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
        }
    }

    // Under a compositing manager that paints the desktop itself (no
    // wallpaper pixmap to compose over), what lies under our windows is known
    // only to it: our windows (`windows`, each with its frame) are made fully
    // see-through for the moment of the grab, those of `framed` that are
    // decorated also lose their frames (and so the frames' shadows), and all
    // are put back at once. The wait for the compositor to repaint ends when
    // the screen under them and their shadows changed and settled, or after
    // a bound.
    QImage grabWhileTransparent(QRect area, const std::vector<xcb_window_t>& windows,
                                const std::vector<std::pair<TopLevel, xcb_window_t>>& framed,
                                const QRegion& covered, QString* error, bool pooled) {
        if (!loggedTransparent) {
            loggedTransparent = true;
            qCDebug(lcGrab) << "No wallpaper to compose over: our windows turn see-through while capturing.";
        }
        const QRect desktop(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        // A frame's shadow reaches past the window.
        const QRect probe = covered.boundingRect()
                                .adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach)
                                .intersected(desktop);
        QImage last = readPixels(root(), probe, error, false);
        if (last.isNull()) return {};
        const auto opacityOf = [this](xcb_window_t w) {
            const std::vector<std::uint32_t> v = cardinals(w, windowOpacity, XCB_ATOM_CARDINAL);
            return v.empty() ? std::nullopt : std::optional<std::uint32_t>(v.front());
        };
        const std::optional<std::uint32_t> clear = 0u;
        std::vector<std::pair<xcb_window_t, std::optional<std::uint32_t>>> saved;
        for (xcb_window_t w : windows) saved.emplace_back(w, opacityOf(w));
        const std::vector<Undecorated> undecorated =
            framed.empty() || !framesKeepShadows() ? std::vector<Undecorated>{} : decoratedWindows(framed);
        for (const Undecorated& w : undecorated) undecorate(w);
        if (!undecorated.empty())
            qCDebug(lcGrab, "%zu decorated window(s) of ours without their frames for the grab.",
                    undecorated.size());
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        // Our own fades may set a window's opacity meanwhile: it is made
        // see-through again until all of them stay so.
        for (bool allClear = false; !allClear && Clock::now() < deadline;) {
            for (xcb_window_t w : windows)
                if (opacityOf(w) != clear)
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, windowOpacity, XCB_ATOM_CARDINAL, 32, 1,
                                        &*clear);
            xcb_flush(c);
            // Settled: unchanged for longer than a compositor's frame (it may
            // take the windows away over more than one).
            std::optional<Clock::time_point> lastChange;
            while (Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(6));
                QImage now = readPixels(root(), probe, error, false);
                if (now.isNull()) break;
                if (now != last) {
                    lastChange = Clock::now();
                    last = std::move(now);
                } else if (lastChange && Clock::now() - *lastChange > std::chrono::milliseconds(50)) {
                    break;
                }
            }
            allClear = std::all_of(windows.begin(), windows.end(),
                                   [&](xcb_window_t w) { return opacityOf(w) == clear; });
        }
        QImage img = readPixels(root(), area, error, pooled, pooled);
        if (!undecorated.empty()) redecorate(undecorated);
        for (const auto& [w, old] : saved) {
            // A value the program set meanwhile stays.
            if (opacityOf(w) != clear) continue;
            if (old)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, windowOpacity, XCB_ATOM_CARDINAL, 32, 1,
                                    &*old);
            else
                xcb_delete_property(c, w, windowOpacity);
        }
        xcb_flush(c);
        discardPendingErrors();
        return img;
    }

    void drawCursor(QImage& img, QRect area) {
        XcbReply<xcb_xfixes_get_cursor_image_reply_t> cur(
            xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
        if (!cur || cur->width == 0 || cur->height == 0) return;
        const QImage sprite(
            reinterpret_cast<const uchar*>(xcb_xfixes_get_cursor_image_cursor_image(cur.get())), cur->width,
            cur->height, QImage::Format_ARGB32_Premultiplied);
        const QPoint at(cur->x - cur->xhot - area.x(), cur->y - cur->yhot - area.y());
        if (!QRect(at, sprite.size()).intersects(img.rect())) return;
        QPainter p(&img);
        p.drawImage(at, sprite);
    }
};

X11ScreenGrabber::X11ScreenGrabber(const char* display, ImageBufferPool* pool)
    : d(std::make_unique<Impl>(display, pool)) {}
X11ScreenGrabber::~X11ScreenGrabber() = default;

bool X11ScreenGrabber::hasAccess() const {
    // Asked on the GUI thread while a worker may hold the mutex through a
    // whole grab: no lock. `connected` never changes after construction, and
    // xcb answers for its connection's state from any thread.
    return d->alive();
}

void X11ScreenGrabber::setSharedMemoryEnabled(bool enabled) {
    std::lock_guard lock(d->mutex);
    d->shmEnabled = enabled;
}

bool X11ScreenGrabber::usesSharedMemory() const {
    std::lock_guard lock(d->mutex);
    return d->shmAvailable && d->shmEnabled;
}

bool X11ScreenGrabber::hasComposite() const {
    std::lock_guard lock(d->mutex);
    return d->composite;
}

void X11ScreenGrabber::releaseBuffers() {
    std::lock_guard lock(d->mutex);
    if (!d->alive()) return;
    d->releaseSegment();
    xcb_flush(d->c);
}

void X11ScreenGrabber::releaseAllBuffers() {
    std::lock_guard lock(d->mutex);
    if (!d->alive()) return;
    // use_count() 1: no image of a pass is left.
    if (d->keepFramesInServerOnly())
        qCDebug(lcGrab, "Let go of the monitor images' segment here; the server keeps its side for now.");
    else if (d->frames)
        qCDebug(lcGrab, "Kept the monitor images' segment: an image still lives in it.");
    d->releaseSegment();
    xcb_flush(d->c);
}

void X11ScreenGrabber::releaseServerBuffers() {
    std::lock_guard lock(d->mutex);
    if (!d->alive() || !d->serverFrames) return;
    if (d->releaseServerFrames()) {
        qCDebug(lcGrab, "The server keeps %zu kB of the monitor images' segment.",
                std::min(d->serverFrames->size, kServerKeepsBytes) / 1024);
        return;
    }
    xcb_flush(d->c);
    qCDebug(lcGrab, "Let go of the monitor images' segment.");
}

void X11ScreenGrabber::setOnImageGone(std::function<void()> gone) {
    std::lock_guard lock(d->graveyard->mutex);
    d->graveyard->imageGone = std::move(gone);
}

void X11ScreenGrabber::prepareAhead() {
    std::lock_guard lock(d->mutex);
    if (!d->alive() || !d->shmAvailable || !d->shmEnabled) return;
    QString error;
    if (!d->formatSupported(&error)) return;
    const std::vector<GrabMonitor> monitors = d->listMonitors(nullptr);
    std::size_t bytes = 0;
    for (const GrabMonitor& m : monitors)
        bytes +=
            std::size_t(std::max(0, m.geometry.width())) * std::size_t(std::max(0, m.geometry.height())) * 4;
    if (bytes == 0 || !d->prepareFrames(bytes)) return;
    MemoryReturn::populate(d->frames->addr, d->frames->size);
    d->framesMappedAgain = false;
    // In bands: the server serves its other clients between them.
    constexpr int kBand = 64;
    std::vector<xcb_shm_get_image_cookie_t> reads;
    std::size_t offset = 0;
    for (const GrabMonitor& m : monitors) {
        const QRect g = m.geometry;
        if (g.width() <= 0 || g.height() <= 0) continue;
        for (int y = 0; y < g.height(); y += kBand) {
            const int rows = std::min(kBand, g.height() - y);
            reads.push_back(xcb_shm_get_image(
                d->c, d->root(), std::int16_t(g.x()), std::int16_t(g.y() + y), std::uint16_t(g.width()),
                std::uint16_t(rows), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, d->frames->seg, std::uint32_t(offset)));
            offset += std::size_t(g.width()) * std::size_t(rows) * 4;
        }
    }
    for (const xcb_shm_get_image_cookie_t& read : reads)
        std::free(xcb_shm_get_image_reply(d->c, read, nullptr));
    // What was read is nobody's business.
    std::memset(d->frames->addr, 0, d->frames->size);
    qCDebug(lcGrab, "Prepared the monitor images' segment ahead: %zu bytes.", d->frames->size);
}

void X11ScreenGrabber::drawStraightToScreen(std::uint32_t window) {
    std::lock_guard lock(d->mutex);
    d->straight.insert(window);
}

void X11ScreenGrabber::keepReadableUnder(const std::vector<std::uint32_t>& ownWindows, QRect arriving,
                                         std::uint32_t arrivingWindow) {
    std::lock_guard lock(d->mutex);
    if (!d->alive() || !d->composite) return;
    if (d->straight.count(arrivingWindow)) arriving = QRect();
    std::set<xcb_window_t> ours;
    for (const xcb_window_t top : d->ownTopLevels(ownWindows))
        if (top) ours.insert(top);
    const std::vector<TopLevel> stack = d->topLevels();
    // A window seen before it is mapped has no frame yet: the window
    // manager's decorations go around it.
    const int frame = 64;
    const QRegion incoming =
        arriving.isEmpty() ? QRegion() : QRegion(arriving.adjusted(-frame, -frame, frame, frame));
    d->keepReadable(stack, ours, incoming, false);
}

std::size_t X11ScreenGrabber::redirectedWindowCount() const {
    std::lock_guard lock(d->mutex);
    return d->redirected.size();
}

std::vector<GrabMonitor> X11ScreenGrabber::monitors() {
    std::lock_guard lock(d->mutex);
    if (!d->alive()) return {};
    return d->listMonitors(nullptr);
}

GrabOutcome X11ScreenGrabber::grabMonitors(const GrabRequest& request) {
    std::lock_guard lock(d->mutex);
    // However the grab ends, nothing waits for its read any longer.
    const auto readOver = qScopeGuard([&request] {
        if (request.shade) request.shade->markRead();
    });
    GrabOutcome out;
    if (!d->alive()) {
        out.error = QStringLiteral("The X server connection was lost.");
        return out;
    }
    const bool inPlace = !request.part && d->shmAvailable && d->shmEnabled;
    const bool shading = request.shade && inPlace && d->composite;
    // Everything the grab needs to know before it reads is asked at once:
    // the monitors, where our windows are and, when either may need it, the
    // stack of top-levels. A stack that turns out not to be needed is
    // dropped unread.
    const auto monitorsAsked = d->askMonitors();
    const Impl::OwnAsked ownAsked = d->askOwn(request.ownWindows);
    // Where the pointer is, for what a shade's windows draw there.
    std::optional<xcb_query_pointer_cookie_t> pointerAsked;
    if (shading && std::any_of(request.shade->windows.begin(), request.shade->windows.end(),
                               [](const GrabShade::Window& w) { return bool(w.atPointer); }))
        pointerAsked = xcb_query_pointer(d->c, d->root());
    std::optional<xcb_query_tree_cookie_t> stackAsked;
    if (!request.ownWindows.empty() || shading) stackAsked = xcb_query_tree(d->c, d->root());
    const auto dropStack = [&] {
        if (stackAsked) xcb_discard_reply(d->c, stackAsked->sequence);
        stackAsked.reset();
    };
    QString error;
    std::vector<GrabMonitor> monitors = d->takeMonitors(monitorsAsked, &error);
    Impl::OwnWindows own = d->takeOwn(request.ownWindows, ownAsked);
    std::optional<QPoint> pointer;
    if (pointerAsked) {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(d->c, *pointerAsked, nullptr);
        if (r && r->same_screen) pointer = QPoint(r->root_x, r->root_y);
        std::free(r);
    }
    if (!error.isEmpty()) {
        dropStack();
        out.error = error;
        return out;
    }
    std::erase_if(monitors, [&](const GrabMonitor& m) { return request.ids && !request.ids->count(m.id); });
    if (monitors.empty()) {
        dropStack();
        out.noMonitors = true;
        return out;
    }

    // Which top-levels are ours, and where they are.
    std::vector<TopLevel> stack;
    std::set<xcb_window_t> ours;
    std::multimap<xcb_window_t, xcb_window_t> clientsOf;  // our top-levels' own windows
    for (std::size_t i = 0; i < own.tops.size(); ++i) {
        if (!own.tops[i]) continue;
        ours.insert(own.tops[i]);
        clientsOf.emplace(own.tops[i], request.ownWindows[i]);
    }
    // The other programs' windows matter only under a window of ours on the
    // screen; while ours are all off it (parked, or none), the entries of
    // ours stand for the stack, and the grab waits on the server once.
    const QRect desktop(0, 0, d->screen->width_in_pixels, d->screen->height_in_pixels);
    const bool oursOffScreen =
        own.complete && std::none_of(own.entries.begin(), own.entries.end(), [&](const TopLevel& t) {
            return t.viewable && t.outer.intersects(desktop);
        });
    const bool shadeAmongOurs =
        !shading || std::all_of(request.shade->windows.begin(), request.shade->windows.end(),
                                [&](const GrabShade::Window& w) {
                                    return std::any_of(own.entries.begin(), own.entries.end(),
                                                       [&](const TopLevel& t) { return t.id == w.id; });
                                });
    if ((!ours.empty() || shading) && !(oursOffScreen && shadeAmongOurs)) {
        stack = d->topLevels(*stackAsked);
    } else {
        dropStack();
        stack = std::move(own.entries);
    }
    // How what lies under our windows is read: composed from the other
    // windows' pixmaps where they are kept and the desktop's background is
    // known; else with ours see-through (a compositing manager paints the
    // desktop) or hidden (no Composite) for the moment of the grab.
    bool composeAround = d->composite;
    bool seeThrough = false;
    // Composed over a wallpaper while a compositing manager runs, the part
    // read around ours takes in the shadows it draws around them too: read
    // from the screen, they would stay in the picture as a dark band.
    int shadowReach = 0;
    if (!ours.empty() && d->composite) {
        if (!d->keepReadable(stack, ours, {}, true).empty()) d->awaitRepaint();
        if (d->compositorRunning()) {
            if (d->wallpaperPixmap() == XCB_NONE) {
                composeAround = false;
                seeThrough = true;
            } else {
                shadowReach = kShadowReach;
            }
        }
    }
    const auto withShadow = [&](QRect outer) {
        return outer.adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach);
    };
    const auto windowsOf = [&](const std::vector<xcb_window_t>& tops) {
        std::vector<xcb_window_t> all;
        for (xcb_window_t top : tops) {
            all.push_back(top);
            const auto [from, to] = clientsOf.equal_range(top);
            for (auto it = from; it != to; ++it)
                if (it->second != top) all.push_back(it->second);
        }
        return all;
    };
    // Our windows that the window manager put into frames, each with its
    // frame.
    const auto framedOf = [&](const std::vector<xcb_window_t>& tops) {
        std::vector<std::pair<TopLevel, xcb_window_t>> out;
        for (const TopLevel& t : stack) {
            if (std::find(tops.begin(), tops.end(), t.id) == tops.end()) continue;
            const auto [from, to] = clientsOf.equal_range(t.id);
            for (auto it = from; it != to; ++it)
                if (it->second != t.id) out.emplace_back(t, it->second);
        }
        return out;
    };
    const auto oursOn = [&](QRect area) {
        std::vector<xcb_window_t> hit;
        for (const TopLevel& t : stack)
            if (ours.count(t.id) && t.viewable && withShadow(t.outer).intersects(area)) hit.push_back(t.id);
        return hit;
    };

    const auto coveredBy = [&](const std::vector<xcb_window_t>& windows, QRect area) {
        QRegion region;
        for (const TopLevel& t : stack)
            if (std::find(windows.begin(), windows.end(), t.id) != windows.end())
                region += withShadow(t.outer).intersected(area);
        return region;
    };

    if (inPlace) {
        std::size_t bytes = 0;
        for (const GrabMonitor& m : monitors)
            bytes += std::size_t(std::max(0, m.geometry.width())) *
                     std::size_t(std::max(0, m.geometry.height())) * 4;
        if (bytes > 0) d->prepareFrames(bytes);
    }
    // The shade goes on the screen before any read and is darkened after the
    // last, all on this connection, which the server serves in order: the
    // reads see the screen as it was, and no reply is waited for between
    // them. The stack read above still has the shade's windows off the
    // screen, so they cover nothing there.
    std::vector<Impl::ShadeTarget> shade;
    if (shading) {
        shade = d->shadeTargets(*request.shade, stack, pointer);
        d->bringToScreen(shade);
    }
    struct Read {
        const GrabMonitor* monitor = nullptr;
        QRect area;
        QImage img;
        QString why;
        std::optional<Impl::PendingRead> pending;
        bool answered = false;  // the server answered `pending`
        bool empty = false;     // a part outside the monitor
    };
    std::vector<Read> reads;
    for (const GrabMonitor& m : monitors) {
        if (m.geometry.width() <= 0 || m.geometry.height() <= 0) continue;
        Read& r = reads.emplace_back();
        r.monitor = &m;
        r.area = m.geometry;
        if (request.part) {
            const QRect part =
                request.part(m.geometry.size()).intersected(QRect(QPoint(0, 0), r.area.size()));
            if (part.isEmpty()) {
                r.empty = true;
                continue;
            }
            r.area = part.translated(m.geometry.topLeft());
        }
        // A part is kept (a live pin's frame): a buffer of its own size.
        const bool pooled = !request.part;
        const std::vector<xcb_window_t> hidden = oursOn(r.area);
        if (hidden.empty() && !shade.empty() && d->formatSupported(&r.why)) {
            r.pending = d->sendIntoFrames(d->root(), r.area);
            if (r.pending) continue;
        }
        if (hidden.empty())
            r.img = d->readPixels(d->root(), r.area, &r.why, pooled, pooled);
        else if (composeAround)
            r.img = d->grabAround(r.area, stack, ours, coveredBy(hidden, r.area), &r.why, pooled);
        else if (seeThrough)
            r.img =
                d->grabWhileTransparent(r.area, windowsOf(hidden), framedOf(hidden), coveredBy(hidden, r.area),
                                        &r.why, pooled);
        else
            r.img = d->grabWhileHidden(r.area, hidden, &r.why, pooled);
    }
    if (!shade.empty()) {
        d->darken(shade, request.shade->alpha);
        xcb_flush(d->c);
        request.shade->done = true;
    }
    // While the server reads: the pages of a segment mapped here again in one
    // call, not a fault each as the images' pass below meets them.
    if (inPlace && d->framesMappedAgain && d->frames)
        MemoryReturn::populate(d->frames->addr, d->frames->size);
    d->framesMappedAgain = false;
    for (Read& r : reads)
        if (r.pending) r.answered = d->awaitIntoFrames(*r.pending, &r.why);
    // The server has read the screen: what waited for that goes on while the
    // images are finished here.
    if (request.shade) request.shade->markRead();
    for (Read& r : reads) {
        if (r.empty) {
            out.images.push_back({r.monitor->id, QImage()});
            continue;
        }
        if (r.pending && r.answered) r.img = d->imageInFrames(*r.pending);
        if (r.img.isNull()) {
            out.failures.push_back(
                {r.monitor->id, r.why.isEmpty() ? QStringLiteral("The image could not be read.") : r.why});
            if (!d->alive()) {
                out.error = QStringLiteral("The X server connection was lost.");
                return out;
            }
            continue;
        }
        if (request.includeCursor && d->xfixes) d->drawCursor(r.img, r.area);
        out.images.push_back({r.monitor->id, std::move(r.img)});
    }
    if (!shade.empty()) d->discardPendingErrors();
    return out;
}

WindowGrabOutcome X11ScreenGrabber::grabWindow(std::uint32_t window) {
    std::lock_guard lock(d->mutex);
    WindowGrabOutcome out;
    if (!d->alive()) {
        out.description = QStringLiteral("The X server connection was lost.");
        return out;
    }
    if (!d->composite) {
        out.description = QStringLiteral("Window capture needs the X server's Composite extension.");
        return out;
    }
    const xcb_window_t top = d->topLevelOf(window);
    if (top == 0) {
        out.status = WindowGrabOutcome::Status::windowUnavailable;
        return out;
    }
    TopLevel target;
    QRegion above;  // what the windows over the target hide of it
    for (const TopLevel& t : d->topLevels()) {
        if (t.id == top) {
            target = t;
            above = QRegion();
        } else if (t.viewable) {
            above += t.outer;
        }
    }
    if (target.id == 0 || !target.viewable || !target.inputOutput || target.outer.isEmpty()) {
        out.status = WindowGrabOutcome::Status::windowUnavailable;
        return out;
    }
    if (!d->redirected.count(top) && !d->compositorRunning()) {
        // Read from now on out of a pixmap of its own, which starts as the
        // screen shows it: the parts other windows hide are painted anew.
        XcbReply<xcb_generic_error_t> err(xcb_request_check(
            d->c, xcb_composite_redirect_window_checked(d->c, top, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        if (err) {
            out.status = WindowGrabOutcome::Status::windowUnavailable;
            return out;
        }
        d->redirected.insert(top);
        const QRegion hiddenPart = above.intersected(target.outer);
        if (!hiddenPart.isEmpty()) {
            d->exposeAgain(
                top, hiddenPart.translated(-target.outer.topLeft() - QPoint(target.border, target.border)));
            d->awaitRepaint();
        }
    }
    d->windowReads.insert(top);
    // Composed over black, so that translucent windows read as they look
    // over a dark desktop and every window comes back in the same format.
    const QSize size = target.outer.size();
    const xcb_pixmap_t pix = xcb_generate_id(d->c);
    xcb_create_pixmap(d->c, d->screen->root_depth, pix, d->root(), std::uint16_t(size.width()),
                      std::uint16_t(size.height()));
    const xcb_render_picture_t dst = xcb_generate_id(d->c);
    xcb_render_create_picture(d->c, dst, pix, d->rootFormat, 0, nullptr);
    const xcb_render_color_t black{0, 0, 0, 0xffff};
    const xcb_rectangle_t all{0, 0, std::uint16_t(size.width()), std::uint16_t(size.height())};
    xcb_render_fill_rectangles(d->c, XCB_RENDER_PICT_OP_SRC, dst, black, 1, &all);
    d->paintWindow(dst, target, target.outer.topLeft(), XCB_RENDER_PICT_OP_OVER);
    QString why;
    QImage img = d->readPixels(pix, QRect(QPoint(0, 0), size), &why, false);
    xcb_render_free_picture(d->c, dst);
    xcb_free_pixmap(d->c, pix);
    d->discardPendingErrors();
    if (img.isNull()) {
        out.description = why;
        return out;
    }
    out.status = WindowGrabOutcome::Status::ok;
    out.image = std::move(img);
    out.geometry = target.outer;
    return out;
}

}  // namespace tolva
