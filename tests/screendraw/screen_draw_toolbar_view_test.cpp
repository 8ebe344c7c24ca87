#include <vector>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "screendraw/screen_draw_toolbar_view.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

using Action = ScreenDrawToolbarView::Action;

class ScreenDrawToolbarTest : public testing::Test {
protected:
    ScreenDrawToolbarView toolbar{QStringLiteral("Ctrl+Alt+D"), QStringLiteral("Not set")};
    std::vector<Action> sent;
    void SetUp() override {
        toolbar.onAction = [this](const Action& a) { sent.push_back(a); };
    }
};

TEST_F(ScreenDrawToolbarTest, NearestTextSizeAndPenWidthAreMarkedTheEarlierOnATie) {
    const struct {
        double textSize;
        const char* item;
        double penWidth;
        double marked;
    } cases[] = {{18, "16 pt", 5.5, 4}, {100, "48 pt", 6, 7}, {20, "20 pt", 0.5, 2}, {12, "12 pt", 40, 11}};
    for (const auto& c : cases) {
        ScreenDrawToolbarView::State s;
        s.textFontSize = c.textSize;
        s.penWidth = c.penWidth;
        toolbar.update(s);
        EXPECT_EQ(toolbar.textSizeButton()->currentText(), QLatin1String(c.item));
        int marked = 0;
        for (ScreenDrawWidthButton* b : toolbar.widthButtons()) {
            if (!b->isSelected()) continue;
            ++marked;
            EXPECT_EQ(b->widthValue(), c.marked);
        }
        EXPECT_EQ(marked, 1);
    }
}

TEST_F(ScreenDrawToolbarTest, SwatchesFollowThePaletteOrThePickedColour) {
    ScreenDrawToolbarView::State s;
    s.colorIndex = 3;
    toolbar.update(s);
    EXPECT_TRUE(toolbar.colorButtons()[3]->isSelected());
    EXPECT_FALSE(toolbar.customColorButton()->isEnabled());
    EXPECT_EQ(toolbar.customColorButton()->toolTip(),
              QStringLiteral("Picked screen color (use the color picker first)"));

    s.customColor = AnnotationColor{0, 0.5, 1, 1};
    s.usesCustomColor = true;
    toolbar.update(s);
    for (ScreenDrawColorButton* b : toolbar.colorButtons()) EXPECT_FALSE(b->isSelected());
    EXPECT_TRUE(toolbar.customColorButton()->isEnabled());
    EXPECT_TRUE(toolbar.customColorButton()->isSelected());
    EXPECT_EQ(toolbar.customColorButton()->toolTip(), QStringLiteral("Use the color picked from the screen"));
}

TEST_F(ScreenDrawToolbarTest, TheModeLabelAndClickThroughButtonTellTheMode) {
    ScreenDrawToolbarView::State s;
    s.tool = ScreenDrawTool::ruler;
    toolbar.update(s);
    EXPECT_EQ(toolbar.titleLabel()->text(), QStringLiteral("Ruler"));
    EXPECT_EQ(toolbar.titleLabel()->palette().color(QPalette::WindowText), TolvaTheme::notesNS());
    EXPECT_EQ(toolbar.clickThroughButton()->label(),
              QStringLiteral("Let clicks pass through while the ink stays visible (Not set)"));
    s.isClickThrough = true;
    toolbar.update(s);
    EXPECT_EQ(toolbar.titleLabel()->text(), QStringLiteral("Click-through"));
    EXPECT_EQ(toolbar.clickThroughButton()->label(), QStringLiteral("Return to drawing (Not set)"));
    EXPECT_EQ(toolbar.finishButton()->label(), QStringLiteral("Done drawing (Ctrl+Alt+D)"));
}

TEST_F(ScreenDrawToolbarTest, PressesBecomeActionsAndAreDroppedWithoutAnOwner) {
    toolbar.toolButton(ScreenDrawTool::arrow)->invoke();
    toolbar.colorButtons()[2]->click();
    toolbar.widthButtons()[3]->click();
    toolbar.finishButton()->invoke();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].kind, Action::Kind::tool);
    EXPECT_EQ(sent[0].tool, ScreenDrawTool::arrow);
    EXPECT_EQ(sent[1].color, AnnotationColor::palette[2]);
    EXPECT_EQ(sent[1].colorIndex, 2);
    EXPECT_EQ(sent[2].value, 11);
    EXPECT_EQ(sent[3].kind, Action::Kind::finish);
    toolbar.onAction = nullptr;
    toolbar.undoButton()->invoke();
    EXPECT_EQ(sent.size(), 4);
}

}  // namespace
}  // namespace tolva
