#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "harness/test_environment.h"
#include "platform/linux/ini_defaults_store.h"

namespace tolva {
namespace {

constexpr QFileDevice::Permissions kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther;

TEST(IniDefaultsStoreTest, StandardPathIsUnderTheUsersConfigFolder) {
    EXPECT_EQ(IniDefaultsStore::standardPath(),
              test::sandboxRoot() + QStringLiteral("/config/com.brellin.tarnwick/defaults.ini"));
}

TEST(IniDefaultsStoreTest, ValuesSurviveANewInstanceWithTheirTypes) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tarnwick/defaults.ini");
    // Bytes that INI text would mangle if they were stored as a string.
    const QByteArray bytes("{\"a\":[1,2],\"b\":\"x=y;z\"}\n\0\xff", 27);
    {
        IniDefaultsStore store(path);
        ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.settings.v1"), bytes));
        ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.radialMenu.enabled"), false));
        ASSERT_TRUE(store.setValue(QStringLiteral("Tarnwick.gone"), 3));
        ASSERT_TRUE(store.remove(QStringLiteral("Tarnwick.gone")));
    }
    IniDefaultsStore reopened(path);
    const QVariant read = reopened.value(QStringLiteral("Tarnwick.settings.v1"));
    EXPECT_EQ(read.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(read.toByteArray(), bytes);
    EXPECT_FALSE(reopened.value(QStringLiteral("Tarnwick.radialMenu.enabled")).toBool());
    EXPECT_TRUE(reopened.contains(QStringLiteral("Tarnwick.radialMenu.enabled")));
    EXPECT_FALSE(reopened.contains(QStringLiteral("Tarnwick.gone")));
    EXPECT_FALSE(reopened.value(QStringLiteral("Tarnwick.missing")).isValid());
}

TEST(IniDefaultsStoreTest, FileAndFolderAreReadableByTheOwnerOnly) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/new-folder");
    const QString path = folder + QStringLiteral("/defaults.ini");
    IniDefaultsStore store(path);
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), QByteArray("v")));
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), QByteArray("w")));
    EXPECT_EQ(QFileInfo(path).permissions() & kGroupOrOther, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(folder).permissions() & kGroupOrOther, QFileDevice::Permissions());
}

TEST(IniDefaultsStoreTest, AnExistingFileOpenToOthersIsMadePrivateOnTheNextWrite) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nkept=1\n");
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    IniDefaultsStore store(path);
    EXPECT_EQ(store.value(QStringLiteral("kept")).toInt(), 1);
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), QByteArray("v")));
    EXPECT_EQ(QFileInfo(path).permissions() & kGroupOrOther, QFileDevice::Permissions());
    EXPECT_EQ(store.value(QStringLiteral("kept")).toInt(), 1);
}

}  // namespace
}  // namespace tolva
