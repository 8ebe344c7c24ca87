// x11-layouts: single
//
// "Pin a File…" with the real file dialog on the X server: a path typed and
// confirmed with Enter, and a file double-clicked in the list, both reach the
// program; Escape reaches nothing. The filter offers every image format the
// reader knows, with text, first.
#include <optional>

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/pin_file_chooser.h"
#include "common/floating_snip_panel.h"
#include "platform/screen_space.h"
#include "platform/x11/x11_window_system.h"
#include "x11/support/foreign_window.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

class PinFileChooserX11Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(folder.filePath(QStringLiteral("shot.png"))));
        QFile text(folder.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("a line\n");
    }

    // Opens the chooser and waits until it has the keyboard.
    void open() {
        chosen.reset();
        dialog = PinFileChooser::open([this](const QList<QUrl>& urls) { chosen = urls; });
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
        ASSERT_TRUE(xdotool(args({"windowactivate", "--sync", qulonglong(dialog->winId())})));
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data()));
    }

    QTemporaryDir folder;
    QPointer<QFileDialog> dialog;
    std::optional<QList<QUrl>> chosen;
};

TEST_F(PinFileChooserX11Test, OffersImagesAndTextFirst) {
    const QStringList filters = PinFileChooser::nameFilters();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Images and text ("))) << filters[0].toStdString();
    for (const char* pattern : {"*.png", "*.jpg", "*.gif", "*.bmp", "*.txt"})
        EXPECT_TRUE(filters[0].contains(QString::fromLatin1(pattern))) << pattern;
    EXPECT_TRUE(filters.filter(QStringLiteral("(*.png)")).size() == 1) << "PNG alone";
    EXPECT_TRUE(filters.filter(QStringLiteral("Text (")).size() == 1);

    open();
    EXPECT_EQ(dialog->selectedNameFilter(), filters[0]);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    xdotool(args({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); })) << "the dialog closes and goes away";
    EXPECT_FALSE(chosen.has_value()) << "dismissing chooses nothing";
}

// Our windows from the bottom of the window manager's stacking order up.
QList<std::uint32_t> stackingOrder() {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    p.waitForFinished(5000);
    QList<std::uint32_t> ids;
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('#'), 1);
    for (const QString& id : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << id.trimmed().toUInt(nullptr, 16);
    return ids;
}

// The chooser opens above a pin that covers the screen, as the alerts do,
// with the keyboard, so its list and its button can be used.
TEST_F(PinFileChooserX11Test, OpensAboveThePinsWithTheFocus) {
    FloatingSnipPanel pin(ScreenSpace::current().toModel(QRect(40, 40, 1840, 1000)));
    pin.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stackingOrder().contains(std::uint32_t(pin.winId())); }));

    X11WindowSystem windowSystem;
    dialog = PinFileChooser::open([this](const QList<QUrl>& urls) { chosen = urls; }, &windowSystem);
    ASSERT_TRUE(dialog);
    const auto dialogId = std::uint32_t(dialog->winId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::activeWindow() == dialogId; }, 5000)) << "it has the keyboard";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QList<std::uint32_t> order = stackingOrder();
        return order.indexOf(dialogId) > order.indexOf(std::uint32_t(pin.winId()));
    })) << "the pin covers it";
    xdotool(args({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
}

TEST_F(PinFileChooserX11Test, ATypedPathAndEnterPinsIt) {
    open();
    const QString path = folder.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(xdotool(args({"type", "--delay", "5", path})));
    ASSERT_TRUE(xdotool(args({"key", "Return"})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }));
    ASSERT_EQ(chosen->size(), 1);
    EXPECT_EQ(chosen->front().toLocalFile(), path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
}

TEST_F(PinFileChooserX11Test, ADoubleClickedFilePinsIt) {
    open();
    dialog->setDirectory(folder.path());
    QAbstractItemView* list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || !view->model()) continue;
            // Both files listed: the folder has loaded and the rows have
            // their final places.
            const QModelIndexList hits = view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                                              Qt::DisplayRole, QStringLiteral("shot.png"));
            if (view->model()->rowCount(view->rootIndex()) == 2 && !hits.isEmpty() &&
                !view->visualRect(hits[0]).isEmpty()) {
                list = view;
                return true;
            }
        }
        return false;
    }));
    // The model may still sort the rows after they appear: aim again until
    // the row under the pointer is the file, seen twice in a row.
    const auto rowUnderPointer = [&] {
        const QModelIndex under = list->indexAt(list->viewport()->mapFromGlobal(QCursor::pos()));
        return under.data(Qt::DisplayRole).toString();
    };
    int steady = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QModelIndex item = list->model()->match(list->model()->index(0, 0, list->rootIndex()),
                                                      Qt::DisplayRole, QStringLiteral("shot.png"))[0];
        const QPoint at = list->viewport()->mapToGlobal(list->visualRect(item).center());
        if (QCursor::pos() != at) xdotool(args({"mousemove", "--sync", at.x(), at.y()}));
        steady = rowUnderPointer() == QStringLiteral("shot.png") ? steady + 1 : 0;
        return steady >= 2;
    }));
    ASSERT_TRUE(xdotool(args({"click", "--repeat", "2", "--delay", "80", "1"})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }));
    ASSERT_EQ(chosen->size(), 1);
    EXPECT_EQ(chosen->front().toLocalFile(), folder.filePath(QStringLiteral("shot.png")));
}

}  // namespace
}  // namespace tolva::test
