#include "platform/x11/x11_clipboard_reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include <poll.h>
#include <xcb/xcb.h>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {
namespace {

using Clock = std::chrono::steady_clock;

const QString kPlainText = QStringLiteral("text/plain");

// The X targets that carry plain text, best first; the last one is Latin-1.
constexpr const char* kTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};

class Reader {
public:
    Reader(int deadlineMs, const std::atomic<bool>& cancel, const char* selection)
        : deadline_(Clock::now() + std::chrono::milliseconds(deadlineMs)), cancel_(cancel),
          selectionName_(selection) {}
    ~Reader() {
        if (c_) xcb_disconnect(c_);
    }

    bool open() {
        std::uint32_t root = 0;
        c_ = openX11Connection(nullptr, &root);
        if (!c_) return false;
        window_ = xcb_generate_id(c_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        clipboard_ = atom(selectionName_);
        property_ = atom("TARNWICK_CLIPBOARD");
        incr_ = atom("INCR");
        return true;
    }

    bool hasOwner() {
        auto reply = xcbOwn(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
        return reply && reply->owner != XCB_NONE;
    }

    std::uint32_t atom(const char* name) { return atoms_.atom(c_, name); }

    // The targets the owner offers, by name; nullopt when it did not answer.
    std::optional<std::vector<QByteArray>> targets() {
        const std::optional<QByteArray> data = convert(atom("TARGETS"), 64 * 1024, nullptr);
        if (!data) return std::nullopt;
        const qsizetype count = data->size() / qsizetype(sizeof(std::uint32_t));
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        cookies.reserve(std::size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            std::uint32_t a = 0;
            std::memcpy(&a, data->constData() + i * qsizetype(sizeof a), sizeof a);
            cookies.push_back(xcb_get_atom_name(c_, a));
        }
        std::vector<QByteArray> names;
        for (const auto& cookie : cookies) {
            auto reply = xcbOwn(xcb_get_atom_name_reply(c_, cookie, nullptr));
            if (!reply) continue;
            names.emplace_back(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        }
        return names;
    }

    // The owner's data for `target`, at most `maxBytes` of it (`cut` tells
    // whether there was more); nullopt when it refused or did not answer.
    std::optional<QByteArray> convert(std::uint32_t target, qsizetype maxBytes, bool* cut) {
        if (cut) *cut = false;
        if (incrPending_ && !drain()) return std::nullopt;
        xcb_delete_property(c_, window_, property_);
        xcb_convert_selection(c_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        std::optional<bool> answered;
        waitForEvent([&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            if (n->requestor != window_ || n->selection != clipboard_) return false;
            answered = n->property != XCB_NONE;
            return true;
        });
        if (!answered || !*answered) return std::nullopt;

        std::uint32_t type = 0;
        QByteArray data;
        if (!readProperty(data, maxBytes, cut, &type)) return std::nullopt;
        if (type != incr_) return data;

        // INCR: the owner sends the data in pieces, each time we delete the
        // property; an empty piece ends it.
        data.clear();
        while (true) {
            if (!waitForNextPiece()) {
                // Out of time: what came so far is a beginning, not the whole.
                if (cut) *cut = true;
                return data.isEmpty() ? std::nullopt : std::optional<QByteArray>(data);
            }
            QByteArray piece;
            bool pieceCut = false;
            if (!readProperty(piece, maxBytes - data.size(), &pieceCut, nullptr)) return std::nullopt;
            if (piece.isEmpty() && !pieceCut) return data;
            data.append(piece);
            if (pieceCut || data.size() >= maxBytes) {
                if (cut) *cut = true;
                if (pieceCut) {
                    xcb_delete_property(c_, window_, property_);
                    xcb_flush(c_);
                }
                // The owner is still sending: the rest is taken and dropped
                // later (drain), since some owners end when their transfer
                // breaks off, and the clipboard with them.
                incrPending_ = true;
                return data;
            }
        }
    }

    bool timedOut() const { return Clock::now() >= deadline_ || cancel_.load(); }

    // Waits for the owner's next piece of an INCR transfer; false when none
    // came in time.
    bool waitForNextPiece() {
        bool newValue = false;
        const bool ok = waitForEvent([&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (n->window != window_ || n->atom != property_ || n->state != XCB_PROPERTY_NEW_VALUE) return false;
            newValue = true;
            return true;
        });
        return ok && newValue;
    }

    // Takes and drops the rest of a transfer that was cut off, until it ends
    // or the deadline passes; false when it did not end.
    bool drain() {
        while (incrPending_) {
            if (!waitForNextPiece()) return false;
            // Reads nothing, deletes the piece: the owner sends the next.
            auto reply = xcbOwn(xcb_get_property_reply(
                c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
            if (!reply) return false;
            if (reply->bytes_after == 0) incrPending_ = false;
            // A piece with data stays until deleted: delete it whole.
            if (reply->bytes_after != 0) xcb_delete_property(c_, window_, property_);
            xcb_flush(c_);
        }
        return true;
    }

    // A new deadline for what is left to do (drain after the answer).
    void extendDeadline(int ms) { deadline_ = Clock::now() + std::chrono::milliseconds(ms); }

private:
    // Reads and deletes the property in slices of at most `maxBytes` in all.
    bool readProperty(QByteArray& out, qsizetype maxBytes, bool* cut, std::uint32_t* typeOut) {
        constexpr std::uint32_t kSliceWords = 256 * 1024;
        std::uint32_t offset = 0;
        while (true) {
            auto reply = xcbOwn(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, kSliceWords),
                nullptr));
            if (!reply) return false;
            if (typeOut) *typeOut = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
            const qsizetype room = std::max<qsizetype>(0, maxBytes - out.size());
            out.append(value, std::min<qsizetype>(length, room));
            if (qsizetype(length) > room) {
                if (cut) *cut = true;
                break;
            }
            if (reply->bytes_after == 0 || length == 0) break;
            offset += std::uint32_t(length) / 4;
        }
        xcb_delete_property(c_, window_, property_);
        xcb_flush(c_);
        return true;
    }

    // Handles events until `match` takes one; false at the deadline, on
    // cancel or when the connection broke.
    template <typename Match>
    bool waitForEvent(Match match) {
        while (true) {
            while (auto event = xcbOwn(xcb_poll_for_event(c_))) {
                if (match(event.get())) return true;
            }
            if (xcb_connection_has_error(c_) || timedOut()) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            // Short waits, so that a cancel is seen soon.
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&fd, 1, int(std::clamp<long long>(left.count(), 1, 50)));
        }
    }

    xcb_connection_t* c_ = nullptr;
    X11AtomCache atoms_;
    std::uint32_t window_ = 0;
    std::uint32_t clipboard_ = 0;
    std::uint32_t property_ = 0;
    std::uint32_t incr_ = 0;
    bool incrPending_ = false;
    Clock::time_point deadline_;
    const std::atomic<bool>& cancel_;
    const char* selectionName_;
};

QByteArray latin1ToUtf8(const QByteArray& latin1) {
    return QString::fromLatin1(latin1).toUtf8();
}

// How long the rest of a cut-off transfer is taken after the answer.
constexpr int kDrainMs = 10000;

ClipboardSnapshot readWith(Reader& reader, const std::vector<ClipboardWant>& wanted);

}  // namespace

ClipboardSnapshot readX11Clipboard(const std::vector<ClipboardWant>& wanted, int deadlineMs,
                                   const std::atomic<bool>& cancel,
                                   const std::function<void(const ClipboardSnapshot&)>& answered,
                                   const char* selection) {
    Reader reader(deadlineMs, cancel, selection);
    ClipboardSnapshot snapshot = readWith(reader, wanted);
    if (answered) answered(snapshot);
    // A transfer cut off is taken to its end (or given up after a while)
    // after the answer.
    reader.extendDeadline(kDrainMs);
    reader.drain();
    return snapshot;
}

namespace {

ClipboardSnapshot readWith(Reader& reader, const std::vector<ClipboardWant>& wanted) {
    ClipboardSnapshot snapshot;
    if (!reader.open()) {
        snapshot.complete = false;
        return snapshot;
    }
    if (!reader.hasOwner()) return snapshot;
    const std::optional<std::vector<QByteArray>> targets = reader.targets();
    if (!targets) {
        snapshot.complete = false;
        return snapshot;
    }
    const auto offers = [&](const char* name) {
        return std::find(targets->begin(), targets->end(), QByteArray(name)) != targets->end();
    };
    for (const QByteArray& name : *targets) snapshot.formats.append(QString::fromUtf8(name));
    const auto textTarget = std::find_if(std::begin(kTextTargets), std::end(kTextTargets), offers);
    if (textTarget != std::end(kTextTargets) && !snapshot.formats.contains(kPlainText))
        snapshot.formats.append(kPlainText);

    for (const ClipboardWant& want : wanted) {
        if (reader.timedOut()) {
            snapshot.complete = false;
            break;
        }
        QByteArray target = want.type.toUtf8();
        if (want.type == kPlainText) {
            if (textTarget == std::end(kTextTargets)) continue;
            target = *textTarget;
        } else if (!offers(target.constData())) {
            continue;
        }
        bool cut = false;
        std::optional<QByteArray> data = reader.convert(reader.atom(target.constData()), want.maxBytes, &cut);
        if (!data) {
            if (reader.timedOut()) snapshot.complete = false;
            continue;
        }
        if (target == "STRING") *data = latin1ToUtf8(*data);
        if (cut) snapshot.cut.insert(want.type);
        const bool done = want.endsReadWith(*data);
        snapshot.data[want.type] = std::move(*data);
        if (done) break;
    }
    return snapshot;
}

}  // namespace
}  // namespace tolva
