// x11-layouts: single
//
// The welcome window's steps with the real fonts of an X11 desktop: each
// fits the window's fixed size without scrolling, and the symbols before the
// tips sit centred on their text's first line.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "ui/onboarding_view.h"
#include "ui/symbol_label.h"
#include "ui/ui_harness.h"

namespace tolva::test {
namespace {

TEST(WelcomeFitX11Test, EveryStepFitsWithoutScrollingAndTheTipSymbolsSitOnTheirText) {
    UiHarness h;
    OnboardingView view(h.settings, h.permissions, [] {});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        view.setStep(step);
        QApplication::processEvents();
        auto* scroll = view.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
            << "the step is " << scroll->widget()->sizeHint().height() << " px tall in a "
            << scroll->viewport()->height() << " px view";
    }
    int symbols = 0;
    for (QLabel* symbol : view.stepView()->findChildren<QLabel*>("lineSymbol")) {
        QLabel* text = nullptr;
        for (QLabel* l : symbol->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l != symbol) text = l;
        ASSERT_NE(text, nullptr);
        // Where the label really draws its text: its block of lines placed
        // in the label by the label's alignment.
        const QFontMetrics metrics(text->font());
        const QRect contents = text->contentsRect();
        const QSize block = metrics
                                .boundingRect(QRect(0, 0, contents.width(), 1 << 20),
                                              text->wordWrap() ? Qt::TextWordWrap : 0, text->text())
                                .size();
        const QRect drawn = QStyle::alignedRect(text->layoutDirection(), text->alignment(), block, contents);
        const int firstLineCentre = text->geometry().top() + drawn.top() + metrics.height() / 2;
        EXPECT_LE(std::abs(symbol->geometry().center().y() - firstLineCentre), 2) << text->text().toStdString();
        ++symbols;
    }
    EXPECT_EQ(symbols, 2);
}

}  // namespace
}  // namespace tolva::test
