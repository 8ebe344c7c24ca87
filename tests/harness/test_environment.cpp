/*
 * Answers questions about the current run from environment variables, read anew on each call, and
 * loads the font that tests measure with.
 */
#include "harness/test_environment.h"

#include <QDir>
#include <QFontDatabase>

namespace tolva::test {

bool isX11Run() { return qEnvironmentVariable("TOLVA_X11_TEST") == QLatin1String("1"); }

QString sandboxRoot() { return qEnvironmentVariable("TOLVA_TEST_SANDBOX"); }

QString testFontFamily() {
    // Loaded on the first call and kept. That call must come after the QApplication exists, as
    // QFontDatabase needs one.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A file that cannot be loaded gives id -1 and an empty list, hence the fixed name.
        return families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
    }();
    return family;
}

QString x11Layout() { return qEnvironmentVariable("TOLVA_X11_LAYOUT"); }

}  // namespace tolva::test
