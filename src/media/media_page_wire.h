#pragma once

#include <optional>

#include <QByteArray>
#include <QCborMap>

namespace tolva {

// The frames the video window and its page process send each other over
// their private socket: a CBOR map each, behind its length as four bytes,
// most significant first. Each map names what it says under "t".
class MediaPageWire {
public:
    // Larger frames end the connection: the biggest real one is a page
    // message, which the page's bridge caps far below this.
    static constexpr qsizetype kMaxFrame = 16 * 1024 * 1024;

    static QByteArray encode(const QCborMap& frame);

    // Collects bytes as they arrive and hands out whole frames in order.
    class Reader {
    public:
        void append(const QByteArray& bytes);
        // The next whole frame; none until one has fully arrived, and none
        // for ever once the stream was found broken.
        std::optional<QCborMap> next();
        // A frame was too large or not a CBOR map: the peer is not to be
        // read any further.
        bool broken() const { return broken_; }

    private:
        QByteArray buffer_;
        qsizetype offset_ = 0;
        bool broken_ = false;
    };
};

}  // namespace tolva
