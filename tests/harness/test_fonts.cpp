/*
 * Loads three DejaVu families from their files, each on the first call for it, and returns the
 * kept name afterwards. The first call needs a running QGuiApplication, because it goes through
 * QFontDatabase.
 */
#include "harness/test_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace tolva::test {

namespace {

QString loadFamily(const char* file, const char* fallback) {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") +
                                                     QString::fromLatin1(file));
    // The family name comes from the font file itself; a failed load gives no families, and
    // `fallback` is used.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString::fromLatin1(fallback) : families.first();
}

}  // namespace

QString sansFamily() {
    static const QString f = loadFamily("DejaVuSans.ttf", "DejaVu Sans");
    return f;
}
QString serifFamily() {
    static const QString f = loadFamily("DejaVuSerif.ttf", "DejaVu Serif");
    return f;
}
QString monoFamily() {
    static const QString f = loadFamily("DejaVuSansMono.ttf", "DejaVu Sans Mono");
    return f;
}

}  // namespace tolva::test
