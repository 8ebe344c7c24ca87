/*
 * Packs maps into length-prefixed frames and takes them apart again from a stream that may deliver
 * them in pieces.
 */
#include "media/media_page_wire.h"

#include <QCborValue>
#include <QtEndian>

namespace tolva {

QByteArray MediaPageWire::encode(const QCborMap& frame) {
    const QByteArray body = frame.toCborValue().toCbor();
    QByteArray out(4, Qt::Uninitialized);
    // A body of 300 bytes gets the prefix 00 00 01 2C.
    qToBigEndian(quint32(body.size()), out.data());
    return out + body;
}

void MediaPageWire::Reader::append(const QByteArray& bytes) {
    if (broken_) return;
    buffer_.append(bytes);
}

std::optional<QCborMap> MediaPageWire::Reader::next() {
    if (broken_ || buffer_.size() - offset_ < 4) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + offset_);
    if (length > quint32(kMaxFrame)) {
        broken_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    // Nothing is consumed yet, so the next call reads the same length again.
    if (buffer_.size() - offset_ - 4 < qsizetype(length)) return std::nullopt;
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(buffer_.mid(offset_ + 4, length), &error);
    // Moved on before the result is checked. With 100 bytes held and 60 read, the 40 left are
    // shifted to the front; below half, the move is put off to save copying.
    offset_ += 4 + qsizetype(length);
    // What has been read goes once it is more than the rest.
    if (offset_ > buffer_.size() / 2) {
        buffer_.remove(0, offset_);
        offset_ = 0;
    }
    if (error.error != QCborError::NoError || !value.isMap()) {
        broken_ = true;
        buffer_.clear();
        offset_ = 0;
        return std::nullopt;
    }
    return value.toMap();
}

}  // namespace tolva
