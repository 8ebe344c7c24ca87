#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "harness/test_environment.h"

namespace {

// Every run gets its own $HOME and XDG folders so that no test reads or writes
// the user's settings, notes or autostart entries.
void isolateUserFolders(const QString& root) {
    const auto make = [&](const char* var, const char* sub, bool privateDir) {
        const QString path = root + QLatin1Char('/') + QLatin1String(sub);
        QDir().mkpath(path);
        if (privateDir) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(var, QFile::encodeName(path));
    };
    make("HOME", "home", false);
    make("XDG_CONFIG_HOME", "config", false);
    make("XDG_DATA_HOME", "data", false);
    make("XDG_CACHE_HOME", "cache", false);
    make("XDG_RUNTIME_DIR", "runtime", true);
    qputenv("TOLVA_TEST_SANDBOX", QFile::encodeName(root));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir sandbox;
    if (!sandbox.isValid()) return 2;
    isolateUserFolders(sandbox.path());

    if (!tolva::test::isX11Run()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The theme of the machine must not change sizes or colours in tests.
    qputenv("QT_QPA_PLATFORMTHEME", "");
    // Nor the fonts it has: fontconfig sees DejaVu alone, in this process and
    // in every program a test starts.
    qputenv("FONTCONFIG_FILE", TOLVA_TESTS_SOURCE_DIR "/harness/fonts.conf");
    // Scale 1 unless a test runs itself again at another scale on purpose.
    const QByteArray scale = qgetenv("TOLVA_TEST_SCALE_FACTOR");
    qputenv("QT_SCALE_FACTOR", scale.isEmpty() ? QByteArray("1") : scale);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(QFont(tolva::test::testFontFamily()));
    return RUN_ALL_TESTS();
}
