/*
 * Decides whether a file is a screenshot, asking its extended attribute before its name. The
 * attribute's raw bytes are tried as a binary and then as an XML property list, and whatever comes
 * out, yes or no, settles the matter. Only a file without a marker is judged by name, either by
 * the caller's rules or by the built-in prefixes.
 */
#include "screenshot/screenshot_recognition.h"

#include <cerrno>
#include <cstring>

#include <sys/xattr.h>

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace tolva {

namespace {

// Composes before lowering, so a name stored as "E" plus a combining acute accent compares equal
// to a prefix written with a single "é".
QString folded(const QString& text) { return text.normalized(QString::NormalizationForm_C).toLower(); }

// A marker written as a binary property list: one Boolean, integer or real.
std::optional<bool> binaryPlistValue(const QByteArray& bytes) {
    // The shortest input accepted is the 8-byte magic, one object byte and the 32-byte trailer, 41
    // bytes, so the fixed trailer positions read below exist.
    if (!bytes.startsWith("bplist00") || bytes.size() < 8 + 1 + 32) return std::nullopt;
    const qsizetype trailer = bytes.size() - 32;
    const int offsetSize = quint8(bytes[trailer + 6]);
    // Joins bytes with the most significant first: 01 2C gives 300. Widths outside 1 to 8 give
    // nothing, which turns away an offset size of 0 and integers of 16 bytes or more.
    auto bigEndian = [&](qsizetype at, int size) -> std::optional<quint64> {
        if (size < 1 || size > 8 || at < 0 || at + size > bytes.size()) return std::nullopt;
        quint64 v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | quint8(bytes[at + i]);
        return v;
    };
    const auto top = bigEndian(trailer + 16, 8);
    const auto table = bigEndian(trailer + 24, 8);
    if (!top || !table) return std::nullopt;
    // The table has one entry of offsetSize bytes per object: with the table at 20, object 2 and
    // 2-byte entries, the entry is read at 24.
    const auto objectOffset = bigEndian(qsizetype(*table + *top * offsetSize), offsetSize);
    if (!objectOffset || qsizetype(*objectOffset) >= trailer) return std::nullopt;
    const quint8 marker = quint8(bytes[qsizetype(*objectOffset)]);
    if (marker == 0x08) return false;
    if (marker == 0x09) return true;
    // The low four bits are the power of two of the value's length: 0x10 is a 1-byte integer, 0x13
    // an 8-byte one.
    const int size = 1 << (marker & 0x0F);
    if ((marker & 0xF0) == 0x10) {
        const auto v = bigEndian(qsizetype(*objectOffset) + 1, size);
        if (!v) return std::nullopt;
        return *v != 0;
    }
    if ((marker & 0xF0) == 0x20 && (size == 4 || size == 8)) {
        const auto v = bigEndian(qsizetype(*objectOffset) + 1, size);
        if (!v) return std::nullopt;
        // The assembled number already has the host's byte order, so copying its bits gives the
        // float; memcpy does that without breaking the aliasing rules.
        if (size == 4) {
            float f;
            const quint32 bits = quint32(*v);
            std::memcpy(&f, &bits, 4);
            return f != 0;
        }
        double d;
        const quint64 bits = *v;
        std::memcpy(&d, &bits, 8);
        return d != 0;
    }
    return std::nullopt;
}

// A marker written as an XML property list.
std::optional<bool> xmlPlistValue(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    // Group 1 is the whole value element, group 2 an integer's digits, group 3 a real's text. The
    // search is not anchored, so an XML header before the plist element does no harm.
    static const QRegularExpression body(
        QStringLiteral(R"(<plist[^>]*>\s*(<true\s*/>|<false\s*/>|<integer>\s*([-+]?\d+)\s*</integer>|)"
                       R"(<real>\s*([-+]?[0-9.eE+-]+)\s*</real>)\s*</plist>)"));
    const auto m = body.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString value = m.captured(1);
    if (value.startsWith(QLatin1String("<true"))) return true;
    if (value.startsWith(QLatin1String("<false"))) return false;
    bool ok = false;
    // Group 2 is empty unless the value is an integer. Text that matches but does not convert,
    // such as the real "1.2.3" or an integer beyond 64 bits, gives no value, and markerAnswer then
    // says yes.
    if (!m.captured(2).isEmpty()) {
        const qlonglong n = m.captured(2).toLongLong(&ok);
        return ok ? std::optional<bool>(n != 0) : std::nullopt;
    }
    const double d = m.captured(3).toDouble(&ok);
    return ok ? std::optional<bool>(d != 0) : std::nullopt;
}

}  // namespace

// Entries must be lower case and in composed form, since they are compared as they stand with a
// folded name; one with a capital would never match.
const QStringList& ScreenshotRecognition::prefixes() {
    static const QStringList list{
        QStringLiteral("screenshot"),
        QStringLiteral("screen shot"),
        QStringLiteral("bildschirmfoto"),
        QStringLiteral("capture d'\u00e9cran"),
        QStringLiteral("captura de pantalla"),
        QStringLiteral("schermata"),
        QStringLiteral("\u622a\u5c4f"),
        QStringLiteral("\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8"),
        QStringLiteral("\uc2a4\ud06c\ub9b0\uc0f7"),
        QStringLiteral("\u0441\u043a\u0440\u0438\u043d\u0448\u043e\u0442"),
        QStringLiteral("ekran g\u00f6r\u00fcnt\u00fcs\u00fc"),
    };
    return list;
}

bool ScreenshotRecognition::hasScreenshotName(const QString& fileName, const QString& customName) {
    // Only the last extension is dropped: "Screenshot 12.30.png" becomes "screenshot 12.30".
    const QString base = folded(QFileInfo(fileName).completeBaseName());
    // Every string starts with the empty one, so without the first test an unset custom name would
    // accept every file.
    if (!customName.isEmpty() && base.startsWith(folded(customName))) return true;
    for (const QString& prefix : prefixes())
        if (base.startsWith(prefix)) return true;
    return false;
}

bool ScreenshotRecognition::isScreenshot(const QString& path, const ScreenshotNameRules& rules) {
    // The condition tests whether there is an answer, not what it is: a marker saying no returns
    // false even when the name would match.
    if (auto answer = markerAnswer(readMarker(path))) return *answer;
    return rules.matches(QFileInfo(path).fileName());
}

std::optional<bool> ScreenshotRecognition::markerAnswer(const std::optional<QByteArray>& markerBytes) {
    if (!markerBytes || markerBytes->isEmpty()) return std::nullopt;
    if (auto v = binaryPlistValue(*markerBytes)) return v;
    if (auto v = xmlPlistValue(*markerBytes)) return v;
    // Present but not a Boolean or number, or not readable: a screenshot.
    return true;
}

std::optional<QByteArray> ScreenshotRecognition::readMarker(const QString& path) {
    QByteArray buffer(kMarkerByteCap, Qt::Uninitialized);
    const QByteArray native = QFile::encodeName(path);
    // The buffer starts uninitialised because only the n bytes written here are kept.
    const ssize_t n = ::getxattr(native.constData(), kMarkerAttribute, buffer.data(), size_t(buffer.size()));
    if (n <= 0) return std::nullopt;  // none, unsupported, or larger than the cap
    buffer.truncate(n);
    return buffer;
}

bool ScreenshotRecognition::isScreenshot(const QString& path, const QString& customName) {
    if (auto answer = markerAnswer(readMarker(path))) return *answer;
    return hasScreenshotName(QFileInfo(path).fileName(), customName);
}

bool ScreenshotRecognition::isImageFileName(const QString& fileName) {
    const QMimeDatabase db;
    // Matching by extension does not open the file, so this is cheap enough to run on each folder
    // entry, and a text file named "a.png" passes.
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() && type.name().startsWith(QLatin1String("image/"));
}

}  // namespace tolva
