// x11-layouts: single
//
// Pictures of few colours pin with their colours on the real program: a
// 1-bit PNG of two colours, pinned from a file or from another program's
// clipboard, keeps them when zoomed out to a third with the real minus key;
// TGA pictures the toolkit's reader turns away (colour-mapped, or true colour
// without the version 2 footer) pin from another program's clipboard with
// their pixels.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>

#include "harness/test_environment.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/selection_owner.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xclip_owner.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

const QSize kSize(320, 240);
const QRgb kLeft = qRgb(0x88, 0xaa, 0x44);
const QRgb kRight = qRgb(0x22, 0x33, 0x99);

// Left half one colour, right half the other.
QRgb colourAt(int x) { return x < kSize.width() / 2 ? kLeft : kRight; }

// The two halves as a PNG of one bit a pixel with a table of the two colours.
QString writeOneBitPng(const QString& path) {
    QImage image(kSize, QImage::Format_Mono);
    image.setColorTable({kLeft, kRight});
    for (int y = 0; y < kSize.height(); ++y)
        for (int x = 0; x < kSize.width(); ++x) image.setPixel(x, y, colourAt(x) == kLeft ? 0 : 1);
    return image.save(path, "png") ? path : QString();
}

void putU16(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xff));
    bytes.append(char(value >> 8));
}

void putColour(QByteArray& bytes, QRgb c) {
    bytes.append(char(qBlue(c)));
    bytes.append(char(qGreen(c)));
    bytes.append(char(qRed(c)));
}

// The two halves as a TGA file, rows from the top: colour-mapped (8-bit
// indices into a map of two 24-bit colours) or 24-bit true colour, without
// the version 2 footer, as image programs write them.
QByteArray tgaBytes(bool colourMapped) {
    QByteArray bytes;
    bytes.append(char(0));                      // no image id
    bytes.append(char(colourMapped ? 1 : 0));   // a colour map
    bytes.append(char(colourMapped ? 1 : 2));   // its type
    putU16(bytes, 0);                           // the map's first entry
    putU16(bytes, colourMapped ? 2 : 0);        // its length
    bytes.append(char(colourMapped ? 24 : 0));  // bits of an entry
    putU16(bytes, 0);
    putU16(bytes, 0);
    putU16(bytes, kSize.width());
    putU16(bytes, kSize.height());
    bytes.append(char(colourMapped ? 8 : 24));
    bytes.append(char(0x20));  // top row first
    if (colourMapped) {
        putColour(bytes, kLeft);
        putColour(bytes, kRight);
    }
    for (int y = 0; y < kSize.height(); ++y)
        for (int x = 0; x < kSize.width(); ++x) {
            if (colourMapped)
                bytes.append(char(colourAt(x) == kLeft ? 0 : 1));
            else
                putColour(bytes, colourAt(x));
        }
    return bytes;
}

int channelDifference(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QString describe(QRgb c) { return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0')); }

class PinnedPictureColoursTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok());
        seedSettings();
        start();
    }

    // A fresh copy of the program, with no pins.
    void start() {
        if (program) {
            ASSERT_TRUE(program->terminate(5000));
        }
        program = std::make_unique<TarnwickProcess>();
        ASSERT_TRUE(program->startAndWaitUntilStarted()) << program->output().toStdString();
    }

    QString sandboxFile(const QString& name) const { return QDir(sandboxRoot()).filePath(name); }

    // Pin from Clipboard, by its default shortcut, of what another program
    // offers as `type`; the pin's window once it shows.
    QRect pinFromClipboard(const QString& file, const QString& type) {
        XclipOwner owner(file, type);
        if (!owner.started() || !waitFor([] { return selectionOwner("CLIPBOARD") != 0; })) return {};
        if (!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+v")})) return {};
        return shownPin();
    }

    // The window of the first pin once it shows.
    QRect shownPin() {
        if (!program->waitForOutput(QStringLiteral("Presented pin at"), 10000)) return {};
        QString window;
        if (!waitFor([&] { return !(window = visibleWindow(QStringLiteral("Pin 1"))).isEmpty(); })) return {};
        pinWindow = window;
        return windowGeometry(window);
    }

    QRgb pixel(QPoint at) {
        screen.sync();
        return screen.screenPixels(QRect(at, QSize(1, 1))).pixel(0, 0);
    }

    test::ForeignXClient screen;
    std::unique_ptr<TarnwickProcess> program;
    QString pinWindow;
};

// Five presses of the minus key take a pin from 100 % to 33 %; the picture
// then stands smaller in the middle of the pin.
TEST_F(PinnedPictureColoursTest, AOneBitPictureKeepsItsTwoColoursAtAThird) {
    const QString png = writeOneBitPng(sandboxFile(QStringLiteral("two-colours.png")));
    ASSERT_FALSE(png.isEmpty());
    const struct {
        const char* route;
        bool fromClipboard;
    } routes[] = {{"a file", false}, {"the clipboard", true}};
    bool first = true;
    for (const auto& route : routes) {
        SCOPED_TRACE(route.route);
        if (!first) start();
        if (HasFatalFailure()) return;
        first = false;
        QRect pin;
        if (route.fromClipboard) {
            pin = pinFromClipboard(png, QStringLiteral("image/png"));
        } else {
            ASSERT_EQ(TarnwickProcess::runOnce({png}), 0);
            pin = shownPin();
        }
        ASSERT_EQ(pin.size(), kSize) << program->output().toStdString();

        // A click gives the pin the keyboard; the keys then zoom it out.
        const QPoint centre = pin.center();
        ASSERT_TRUE(xdotool(args({"mousemove", centre.x(), centre.y() + 60, "click", 1})));
        ASSERT_TRUE(waitFor([&] { return xdotoolOutput({"getwindowfocus"}) == pinWindow; }))
            << "the pin did not take the keyboard";
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"),
                             QStringLiteral("minus"), QStringLiteral("minus"), QStringLiteral("minus"),
                             QStringLiteral("minus"), QStringLiteral("minus")}));

        // At a third the picture is about 105 pixels wide: 60 pixels off the
        // middle lies the pin's background, 30 pixels off the two halves.
        const QPoint left = centre - QPoint(30, 0);
        const QPoint right = centre + QPoint(30, 0);
        const auto isPicture = [](QRgb c) {
            return channelDifference(c, kLeft) <= 24 || channelDifference(c, kRight) <= 24;
        };
        ASSERT_TRUE(waitFor([&] {
            return !isPicture(pixel(centre - QPoint(60, 0))) && !isPicture(pixel(centre + QPoint(60, 0)));
        })) << "the pin was not zoomed out to a third";
        QRgb shownLeft = 0;
        QRgb shownRight = 0;
        EXPECT_TRUE(waitFor(
            [&] {
                shownLeft = pixel(left);
                shownRight = pixel(right);
                return channelDifference(shownLeft, kLeft) <= 2 && channelDifference(shownRight, kRight) <= 2;
            },
            3000))
            << "shown " << describe(shownLeft).toStdString() << " and " << describe(shownRight).toStdString();
    }
}

TEST_F(PinnedPictureColoursTest, TgaPicturesFromAnotherProgramsClipboardPinWithTheirPixels) {
    const struct {
        const char* name;
        bool colourMapped;
    } cases[] = {{"colour-mapped", true}, {"24-bit true colour", false}};
    int pinned = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = sandboxFile(QStringLiteral("halves-%1.tga").arg(pinned));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(tgaBytes(c.colourMapped)), qint64(tgaBytes(c.colourMapped).size()));
        out.close();

        XclipOwner owner(file, QStringLiteral("image/x-tga"));
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(waitFor([] { return selectionOwner("CLIPBOARD") != 0; }));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+v")}));
        ++pinned;
        ASSERT_TRUE(waitFor([&] {
            return program->output().count(QStringLiteral("Presented pin at")) == pinned;
        })) << program->output().toStdString();
        QString window;
        ASSERT_TRUE(waitFor(
            [&] { return !(window = visibleWindow(QStringLiteral("Pin %1").arg(pinned))).isEmpty(); }));
        const QRect pin = windowGeometry(window);
        ASSERT_EQ(pin.size(), kSize);

        // The picture at its own size, away from the toolbar at the top.
        const QRect inside(20, 70, 280, 150);
        int worst = 0;
        EXPECT_TRUE(waitFor([&] {
            screen.sync();
            const QImage shown = screen.screenPixels(inside.translated(pin.topLeft()));
            worst = 0;
            for (int y = 0; y < shown.height(); y += 7)
                for (int x = 0; x < shown.width(); ++x)
                    worst =
                        std::max(worst, channelDifference(shown.pixel(x, y), colourAt(inside.left() + x)));
            return worst <= 2;
        })) << "largest channel difference "
            << worst;
    }
    EXPECT_FALSE(program->output().contains(QStringLiteral("Nothing to pin")));
}

}  // namespace
}  // namespace tolva::test
