#include <set>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tolva
