/*
 * Converts paths between bytes, QString and file URLs without losing bytes that are not UTF-8.
 * fromBytes() steps through the input with sequenceAt() and stores a byte that starts no
 * well-formed sequence as a lone low surrogate, which toBytes() turns back into the byte. The URL
 * functions go through the same pair, with percent-encoding between. This works because
 * well-formed UTF-8 never yields a surrogate that is not part of a pair.
 */
#include "core/local_path.h"

namespace tolva::LocalPath {

namespace {

constexpr char16_t kRawByteBase = 0xDC00;

// Raw bytes start at 0x80, since lower ones always read as ASCII; the byte 0xE9 is kept as U+DCE9.
bool isRawByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// The length of the well-formed UTF-8 sequence at `i` (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF), or 0.
int sequenceAt(const unsigned char* s, qsizetype size, qsizetype i, char32_t* code) {
    const unsigned char lead = s[i];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only codes past
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end on a sequence cut short.
    if (i + length > size) return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = s[i + k];
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // E0 80 80 gives 0, below the minimum of 0x800, and ED A0 80 gives the surrogate U+D800; both
    // are refused.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

}  // namespace

QString fromBytes(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = sequenceAt(s, bytes.size(), i, &code);
        if (length == 0) {
            out += QChar(char16_t(kRawByteBase + s[i]));
            // Only one byte is consumed, so text after a stray lead survives: E9 41 becomes U+DCE9
            // and "A".
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(char16_t(code));
        }
        i += length;
    }
    return out;
}

QByteArray toBytes(const QString& path) {
    QByteArray out;
    out.reserve(path.size());
    QString run;
    // Ordinary text is gathered and encoded in runs, because a surrogate pair must reach toUtf8()
    // whole.
    const auto flush = [&] {
        out += run.toUtf8();
        run.clear();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // The low half of a real pair can fall in the raw range: U+1F480 is D83D DC80, and its
        // second unit is no raw byte.
        const bool paired = i > 0 && QChar::isHighSurrogate(path[i - 1].unicode());
        if (isRawByte(unit) && !paired) {
            flush();
            out += char(unit - kRawByteBase);
        } else {
            run += path[i];
        }
    }
    flush();
    return out;
}

bool hasRawBytes(const QString& path) {
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isRawByte(path[i].unicode()) && !(i > 0 && QChar::isHighSurrogate(path[i - 1].unicode())))
            return true;
    return false;
}

QString displayed(const QString& path) {
    if (!hasRawBytes(path)) return path;
    return QString::fromUtf8(toBytes(path));
}

QUrl toUrl(const QString& path) {
    // The slashes stay as they are, while a raw byte such as 0xE9 is written as %E9.
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + toBytes(path).toPercentEncoding("/"),
                             QUrl::StrictMode);
}

QString fromUrl(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) return {};
    const QString host = url.host();
    // What QUrl::toLocalFile gives for another host: a path it cannot open.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // "%00" decodes to a NUL, which no path holds: such a link names no file.
    if (path.contains('\0')) return {};
    if (!host.isEmpty()) return QStringLiteral("//") + host + fromBytes(path);
    return fromBytes(path);
}

}  // namespace tolva::LocalPath
