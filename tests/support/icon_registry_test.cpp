#include <set>

#include <gtest/gtest.h>
#include <QDir>
#include <QFont>
#include <QPainter>

#include "core/hotkey_action.h"
#include "support/icon_registry.h"

namespace tolva {
namespace {

// Every symbol name that the status menu, the pin toolbar and controls, the
// comparison window and the shortcut actions draw with.
const char* const kNamedSymbols[] = {
    // status menu (actions without a shortcut, submenu, fallback menu icon)
    "square.grid.2x2",
    "folder",
    "bookmark",
    "bookmark.fill",
    "character.bubble.fill",
    "rectangle.split.2x1",
    "xmark.circle.fill",
    "rectangle.on.rectangle",
    "cursorarrow.click.2",
    "lock.shield.fill",
    "keyboard.fill",
    "arrow.triangle.2.circlepath",
    "gearshape.fill",
    "sparkles",
    "power",
    "t.square.fill",
    // pin controls: the stand-in for an unknown symbol
    "questionmark",
    // pin toolbar, its live button and overflow button
    "minus.magnifyingglass",
    "plus.magnifyingglass",
    "arrow.up.left.and.arrow.down.right",
    "pause.fill",
    "play.fill",
    "square.and.pencil",
    "arrow.up.and.down.and.arrow.left.and.right",
    "pencil",
    "eraser",
    "textformat",
    "paintpalette",
    "lineweight",
    "arrow.uturn.backward",
    "arrow.uturn.forward",
    "text.viewfinder",
    "doc.on.doc",
    "square.and.arrow.down",
    "circle.lefthalf.filled",
    "cursorarrow.rays",
    "xmark",
    "ellipsis",
    // copied-text preview: its translate button and its "Actions" menu
    "character.bubble",
    "safari",
    "link",
    "envelope",
    "phone",
    "map",
    "qrcode",
    "magnifyingglass",
    "text.alignleft",
    "tablecells",
};

TEST(IconRegistryTest, HasEverySymbolTheProgramNames) {
    std::set<QString> names;
    for (const char* n : kNamedSymbols) names.insert(QString::fromLatin1(n));
    for (const HotkeyAction& action : HotkeyAction::allCases()) names.insert(action.symbolName());
    for (const QString& name : names) EXPECT_TRUE(IconRegistry::contains(name)) << name.toStdString();
    EXPECT_GE(IconRegistry::symbolNames().size(), qsizetype(names.size()));
}

TEST(IconRegistryTest, AnswersNoForNamesItDoesNotHave) {
    for (const char* n : {"", "no.such.symbol", "../app/tarnwick", "icons/xmark"})
        EXPECT_FALSE(IconRegistry::contains(QString::fromLatin1(n))) << n;
    EXPECT_TRUE(IconRegistry::image(QStringLiteral("no.such.symbol"), QSize(16, 16), Qt::red).isNull());
    EXPECT_TRUE(IconRegistry::icon(QStringLiteral("no.such.symbol"), Qt::red).isNull());
}

// Each drawing renders to something visible, in the tint alone.
TEST(IconRegistryTest, EverySymbolDrawsInTheTintOnly) {
    const QColor tint = QColor::fromRgbF(0.62f, 0.42f, 0.96f);
    for (const QString& name : IconRegistry::symbolNames()) {
        SCOPED_TRACE(name.toStdString());
        const QImage img =
            IconRegistry::image(name, QSize(24, 24), tint, 2).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(img.size(), QSize(48, 48));
        int covered = 0;
        bool onlyTint = true;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = QColor::fromRgba(img.pixel(x, y));
                if (c.alpha() < 250) continue;
                ++covered;
                if (std::abs(c.red() - tint.red()) > 2 || std::abs(c.green() - tint.green()) > 2 ||
                    std::abs(c.blue() - tint.blue()) > 2)
                    onlyTint = false;
            }
        }
        EXPECT_GT(covered, 40) << "draws (almost) nothing";
        EXPECT_LT(covered, 48 * 48 * 7 / 10) << "fills the whole square";
        EXPECT_TRUE(onlyTint);
    }
}

// A drawing with a white cut-out over its black ink and a half-transparent
// part: the cut-out and the transparency stay clear, the ink takes the tint
// (with the tint's own alpha), and an anti-aliased edge is partly covered.
TEST(IconRegistryTest, TintKeepsCutOutsAndTransparency) {
    QImage drawing(20, 10, QImage::Format_ARGB32_Premultiplied);
    drawing.fill(Qt::transparent);
    {
        QPainter p(&drawing);
        p.fillRect(0, 0, 10, 10, Qt::black);
        p.fillRect(3, 3, 4, 4, Qt::white);                // the cut-out
        p.fillRect(10, 0, 5, 10, QColor(0, 0, 0, 128));   // half ink
        p.fillRect(15, 0, 5, 10, QColor(128, 128, 128));  // grey: half ink
    }
    const struct {
        QColor tint;
        QPoint at;
        int alpha;
    } cases[] = {
        {Qt::red, {1, 1}, 255},
        {Qt::red, {5, 5}, 0},
        {Qt::red, {12, 5}, 128},
        {Qt::red, {17, 5}, 127},
        {QColor(255, 0, 0, 100), {1, 1}, 100},
        {QColor(255, 0, 0, 100), {5, 5}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " tint alpha " << c.tint.alpha());
        const QColor out = QColor::fromRgba(
            IconRegistry::tinted(drawing, c.tint).convertToFormat(QImage::Format_ARGB32).pixel(c.at));
        EXPECT_NEAR(out.alpha(), c.alpha, 2);
        if (out.alpha() > 0) {
            EXPECT_EQ(out.red(), 255);
            EXPECT_EQ(out.green(), 0);
            EXPECT_EQ(out.blue(), 0);
        }
    }
}

// The filled symbols keep their inner shapes: the tick in the circle, the
// exclamation mark in the octagon, the triangle in the rectangle, at 1x and 2x.
TEST(IconRegistryTest, FilledSymbolsKeepTheirInnerShapes) {
    const struct {
        const char* name;
        QPointF hole;  // in the drawing's 24-unit square
        QPointF ink;
    } cases[] = {
        {"checkmark.circle.fill", {10.5, 15.5}, {12, 4}},
        {"exclamationmark.octagon.fill", {12, 10}, {5, 12}},
        {"exclamationmark.octagon.fill", {12, 16.8}, {5, 12}},
        {"exclamationmark.circle.fill", {12, 10}, {5, 12}},
        {"exclamationmark.triangle.fill", {12, 11.5}, {6, 18}},
        {"info.circle.fill", {12, 14}, {5, 12}},
        {"info.circle.fill", {12, 7.5}, {5, 12}},
        {"play.rectangle.fill", {11.6, 12}, {5, 12}},
        {"pencil.tip.crop.circle.fill", {9.5, 14.5}, {19, 12}},
        {"arrow.clockwise.circle.fill", {7.5, 12}, {12, 20}},
    };
    const QColor tint(0, 160, 80);
    for (const auto& c : cases) {
        for (const qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(c.name) + (dpr > 1 ? " @2x" : " @1x"));
            const QImage img = IconRegistry::image(QString::fromLatin1(c.name), QSize(24, 24), tint, dpr)
                                   .convertToFormat(QImage::Format_ARGB32);
            // The pixel the point lies in; at 1x a thin cut-out covers its
            // pixels only partly, so it need only be mostly clear there.
            const auto at = [&](QPointF p) {
                return QColor::fromRgba(img.pixel(int(p.x() * dpr), int(p.y() * dpr)));
            };
            EXPECT_LT(at(c.hole).alpha(), dpr > 1 ? 40 : 100) << "the cut-out is painted";
            EXPECT_GT(at(c.ink).alpha(), 250);
            EXPECT_EQ(at(c.ink).rgb(), tint.rgb());
        }
    }
}

// Every symbol at 1x and 2x, in a tint over a light and a dark ground, with
// its name: build/test/artefacts/icons-contact-sheet.png, for a person to
// look at.
TEST(IconRegistryTest, ContactSheetForAPersonToLookAt) {
    const QStringList names = IconRegistry::symbolNames();
    constexpr int kColumns = 4, kCellWidth = 300, kCellHeight = 56;
    const int rows = int((names.size() + kColumns - 1) / kColumns);
    QImage sheet(kColumns * kCellWidth, rows * kCellHeight, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QPoint cell(int(i % kColumns) * kCellWidth, int(i / kColumns) * kCellHeight);
        p.fillRect(QRect(cell + QPoint(0, 0), QSize(100, kCellHeight)), QColor(245, 245, 247));
        p.fillRect(QRect(cell + QPoint(100, 0), QSize(100, kCellHeight)), QColor(40, 40, 44));
        const QColor tints[] = {QColor(0, 122, 255), QColor(255, 255, 255)};
        for (int ground = 0; ground < 2; ++ground) {
            const QPoint at = cell + QPoint(100 * ground + 6, 4);
            p.drawImage(at, IconRegistry::image(names[i], QSize(24, 24), tints[ground], 1));
            // The 2x image at its pixel size, so its detail shows.
            QImage twice = IconRegistry::image(names[i], QSize(24, 24), tints[ground], 2);
            twice.setDevicePixelRatio(1);
            p.drawImage(at + QPoint(36, 0), twice);
        }
        p.setPen(Qt::black);
        p.drawText(QRect(cell + QPoint(204, 0), QSize(kCellWidth - 206, kCellHeight)),
                   Qt::AlignVCenter | Qt::TextWrapAnywhere, names[i]);
    }
    p.end();
    const QString dir = QStringLiteral(TOLVA_TESTS_BUILD_DIR "/artefacts");
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(sheet.save(dir + QStringLiteral("/icons-contact-sheet.png")));
}

}  // namespace
}  // namespace tolva
