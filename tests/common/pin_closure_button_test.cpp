/*
 * Tests PinClosureButton, a small button that shows either a symbol or a title and runs a stored
 * closure when pressed. The click tests show the widget and wait until it is exposed before they
 * send mouse events; the others inspect its properties or render it into an image. An empty
 * closure is valid throughout.
 */
#include <gtest/gtest.h>
#include <QTest>

#include "common/pin_closure_button.h"

namespace tolva {
namespace {

TEST(PinClosureButtonTest, IconAndTitleButtonsTakeTheirSizesAndLabels) {
    int presses = 0;
    PinClosureButton icon(QStringLiteral("xmark"), QStringLiteral("Close pin"), [&] { ++presses; });
    EXPECT_EQ(icon.size(), QSize(24, 24));
    EXPECT_EQ(icon.symbol(), QStringLiteral("xmark"));
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Close pin"));
    EXPECT_EQ(icon.accessibleName(), QStringLiteral("Close pin"));

    PinClosureButton title(PinClosureButton::Title{QStringLiteral("100%")}, QStringLiteral("Zoom level"), {});
    EXPECT_EQ(title.size(), QSize(44, 24));
    EXPECT_EQ(title.text(), QStringLiteral("100%"));
    EXPECT_EQ(title.toolTip(), QStringLiteral("Zoom level"));
}

TEST(PinClosureButtonTest, UnknownSymbolShowsTheQuestionMarkAndKeepsTheLabel) {
    // The fallback changes the symbol alone; tooltip and accessible name still carry the caller's
    // label.
    PinClosureButton button(QStringLiteral("no.such.symbol"), QStringLiteral("Mystery"), {});
    EXPECT_EQ(button.symbol(), QStringLiteral("questionmark"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Mystery"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Mystery"));
}

TEST(PinClosureButtonTest, ClickRunsTheClosureUntilItIsCleared) {
    int presses = 0;
    PinClosureButton button(QStringLiteral("pencil"), QStringLiteral("Pen"), [&] { ++presses; });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(presses, 1);

    // Replaces the closure with an empty one, so the same click no longer reaches the counter.
    button.setOnPress({});
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(presses, 1);
    // Nothing to run, and nothing breaks.
    button.invoke();
}

TEST(PinClosureButtonTest, ClickLeavesTheKeyboardFocusWhereItWas) {
    QWidget window;
    window.resize(100, 40);
    auto* other = new QWidget(&window);
    // Lets this widget take the focus, which gives the click something to steal it from.
    other->setFocusPolicy(Qt::StrongFocus);
    auto* button = new PinClosureButton(QStringLiteral("pencil"), QStringLiteral("Pen"), {}, &window);
    button->move(50, 8);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(other->hasFocus());
}

// The icon is drawn in the tint colour.
TEST(PinClosureButtonTest, IconIsPaintedInItsTint) {
    PinClosureButton button(QStringLiteral("xmark"), QStringLiteral("Close pin"), {});
    button.setContentTintColor(QColor(0, 200, 0));
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    button.render(&image);
    int green = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts pixels close to the pure tint (0, 200, 0). The white background fails on red,
            // and so does an edge pixel blended half with white, at about red 127. More than 10
            // must remain of the 576.
            if (c.green() > 150 && c.red() < 120 && c.blue() < 120) ++green;
        }
    EXPECT_GT(green, 10);
}

}  // namespace
}  // namespace tolva
