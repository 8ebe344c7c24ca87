/*
 * Drives a toolbar in both directions. Going in, a test fills a State, hands it to update() and
 * reads the result back from the buttons, the title label and the text size box. Coming out, a
 * test presses buttons and reads the Actions that onAction collected in `sent`. The fixture gives
 * each test a new toolbar and attaches the callback in SetUp(), so no selection or recorded press
 * carries over from one test to the next.
 */
#include <vector>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QTest>

#include "screendraw/screen_draw_toolbar_view.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

using Action = ScreenDrawToolbarView::Action;

class ScreenDrawToolbarTest : public testing::Test {
protected:
    // These two texts come back in the button labels: the first as the keys of "Done drawing
    // (Ctrl+Alt+D)", the second as the "(Not set)" of the click-through button. Changing one here
    // means changing the expected labels too.
    ScreenDrawToolbarView toolbar{QStringLiteral("Ctrl+Alt+D"), QStringLiteral("Not set")};
    std::vector<Action> sent;
    void SetUp() override {
        toolbar.onAction = [this](const Action& a) { sent.push_back(a); };
    }
};

// Each row tests two separate roundings. 18 is 2 away from both 16 and 20, so "16 pt" wins; 5.5 is
// 1.5 away from both 4 and 7, so 4 wins. 6 is nearer to 7. Values beyond the ends go to the last
// choice on that side: 100 to "48 pt", 0.5 to 2 and 40 to 11.
TEST_F(ScreenDrawToolbarTest, NearestTextSizeAndPenWidthAreMarkedTheEarlierOnATie) {
    const struct {
        double textSize;
        const char* item;
        double penWidth;
        double marked;
    } cases[] = {{18, "16 pt", 5.5, 4}, {100, "48 pt", 6, 7}, {20, "20 pt", 0.5, 2}, {12, "12 pt", 40, 11}};
    // One toolbar serves all rows, so update() must also take the mark off the width that the
    // previous row selected.
    for (const auto& c : cases) {
        ScreenDrawToolbarView::State s;
        s.textFontSize = c.textSize;
        s.penWidth = c.penWidth;
        toolbar.update(s);
        EXPECT_EQ(toolbar.textSizeButton()->currentText(), QLatin1String(c.item));
        // The count is needed because the check inside the loop runs only for selected buttons:
        // with none selected it would pass without having tested anything.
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

    // The same State is used again and colorIndex is still 3, so this shows that usesCustomColor
    // outranks the index: swatch 3 has to lose its mark.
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
    // The tool is still the ruler here, yet the title changes, so click-through takes precedence
    // over the tool's name.
    s.isClickThrough = true;
    toolbar.update(s);
    EXPECT_EQ(toolbar.titleLabel()->text(), QStringLiteral("Click-through"));
    EXPECT_EQ(toolbar.clickThroughButton()->label(), QStringLiteral("Return to drawing (Not set)"));
    EXPECT_EQ(toolbar.finishButton()->label(), QStringLiteral("Done drawing (Ctrl+Alt+D)"));
}

// Every button says what it does and, where it has them, its keys in the
// names this desktop uses; no glyphs and no Meta for the Super key.
TEST_F(ScreenDrawToolbarTest, EveryToolAndCommandHasATooltipWithItsNameAndKeys) {
    // The texts contain dashes and a degree sign, which is why they are read with fromUtf8() and
    // not as Latin-1.
    const struct {
        ScreenDrawIconButton* button;
        const char* tooltip;
    } cases[] = {
        {toolbar.toolButton(ScreenDrawTool::pen), "Pen — drag to draw freehand"},
        {toolbar.toolButton(ScreenDrawTool::line), "Line — hold Shift for 45° steps"},
        {toolbar.toolButton(ScreenDrawTool::rectangle), "Rectangle — hold Shift for a square"},
        {toolbar.toolButton(ScreenDrawTool::text), "Text — click to type a note, click elsewhere to finish it; Escape ends the screen drawing"},
        {toolbar.toolButton(ScreenDrawTool::eyedropper), "Color picker — click to copy a hex color"},
        {toolbar.toolButton(ScreenDrawTool::ruler), "Ruler — drag to measure points and pixels"},
        {toolbar.undoButton(), "Undo (Ctrl+Z)"},
        {toolbar.redoButton(), "Redo (Ctrl+Shift+Z)"},
        {toolbar.clearButton(), "Clear all ink (Super+Alt+Backspace)"},
        {toolbar.saveButton(), "Save a screenshot with the ink (Ctrl+S)"},
        {toolbar.finishButton(), "Done drawing (Ctrl+Alt+D)"},
    };
    for (const auto& c : cases) {
        // Stops the test before a null button is dereferenced, and prints the tooltip to show
        // which row was missing.
        ASSERT_NE(c.button, nullptr) << c.tooltip;
        EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.tooltip));
    }
    QStringList symbols;
    // Goes through allCases() rather than the table above, so a tool added there is checked
    // without a new row.
    for (ScreenDrawTool tool : ScreenDrawTool::allCases()) {
        const QString tip = toolbar.toolButton(tool)->toolTip();
        EXPECT_TRUE(tip.startsWith(tool.title(), Qt::CaseInsensitive)) << tip.toStdString();
        for (const QChar glyph : {QChar(0x2318), QChar(0x2325), QChar(0x21E7), QChar(0x2303)})
            EXPECT_FALSE(tip.contains(glyph)) << tip.toStdString();
        EXPECT_FALSE(tip.contains(QStringLiteral("Meta"))) << tip.toStdString();
        symbols << toolbar.toolButton(tool)->symbol();
    }
    // Each tool has an icon of its own.
    EXPECT_EQ(QSet<QString>(symbols.begin(), symbols.end()).size(), symbols.size());
}

TEST_F(ScreenDrawToolbarTest, PressesBecomeActionsAndAreDroppedWithoutAnOwner) {
    toolbar.toolButton(ScreenDrawTool::arrow)->invoke();
    toolbar.colorButtons()[2]->click();
    toolbar.widthButtons()[3]->click();
    toolbar.finishButton()->invoke();
    toolbar.saveButton()->invoke();
    // An assertion that ends the test, because the lines below index into `sent`.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].kind, Action::Kind::tool);
    EXPECT_EQ(sent[0].tool, ScreenDrawTool::arrow);
    EXPECT_EQ(sent[1].color, AnnotationColor::palette[2]);
    EXPECT_EQ(sent[1].colorIndex, 2);
    // The fourth width button carries 11, the same value that a pen width of 40 is rounded to in
    // the first test.
    EXPECT_EQ(sent[2].value, 11);
    EXPECT_EQ(sent[3].kind, Action::Kind::finish);
    EXPECT_EQ(sent[4].kind, Action::Kind::save);
    // With the callback cleared, a press has to notice that nobody listens before it calls. The
    // count staying at 5 shows that the old callback was not reached either.
    toolbar.onAction = nullptr;
    toolbar.undoButton()->invoke();
    EXPECT_EQ(sent.size(), 5);
}

}  // namespace
}  // namespace tolva
