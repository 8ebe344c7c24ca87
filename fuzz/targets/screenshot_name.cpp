// How the screenshot watcher recognises a new file: the screen-capture
// marker's bytes (a binary or XML property list, or anything else a file
// system holds), and the file's name against the names screenshot tools
// give. A marker that is there always answers; a screenshot prefix
// followed by anything is a screenshot's name.

#include "screenshot/screenshot_recognition.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const QByteArray payload = fuzz::bytes(data + 1, size - 1);

    if ((data[0] & 1) == 0) {
        const auto answer = ScreenshotRecognition::markerAnswer(payload);
        FUZZ_CHECK(answer.has_value() == !payload.isEmpty(), "a marker that is there answers");
        return 0;
    }

    // A name, then a custom name, separated by the unit separator. A file
    // name holds neither NUL nor "/" (Qt's MIME lookup is not safe with NUL).
    const QList<QByteArray> parts = payload.split('\x1f');
    const QString name = QString::fromUtf8(parts.first()).remove(QChar(0)).remove(QLatin1Char('/'));
    const QString custom = parts.size() > 1 ? QString::fromUtf8(parts[1]) : QString();
    (void)ScreenshotRecognition::hasScreenshotName(name, custom);
    (void)ScreenshotRecognition::isImageFileName(name);

    QString tail;
    for (QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('/')) tail += c;
    for (const QString& prefix : ScreenshotRecognition::prefixes()) {
        const QString fileName = prefix.toUpper() + QLatin1Char(' ') + tail + QStringLiteral(".png");
        FUZZ_CHECK(ScreenshotRecognition::hasScreenshotName(fileName),
                   "a screenshot prefix makes a screenshot's name");
        if (!custom.isEmpty() && !custom.contains(QLatin1Char('/')) && !custom.contains(QLatin1Char('.')))
            FUZZ_CHECK(
                ScreenshotRecognition::hasScreenshotName(custom + tail + QStringLiteral(".png"), custom),
                "the custom name makes a screenshot's name");
    }
    return 0;
}
