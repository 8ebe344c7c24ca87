#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "fakes/fake_alert_presenter.h"
#include "ocr/ocr_preview_action.h"
#include "ocr/ocr_text_preview_controller.h"
#include "ocr/ocr_text_preview_panel.h"
#include "ocr/ocr_text_preview_view.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_defaults_store.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/settings_store.h"

namespace tolva {
namespace {

class OcrTextPreviewControllerTest : public ::testing::Test {
protected:
    OcrTextPreviewControllerTest() { displays.setDisplays({a}); }

    FakeScheduler clock;
    FakeDefaultsStore defaults;
    SettingsStore settings{defaults, clock};
    FakeWindowSystem windowSystem;
    FakeAlertPresenter presenter;
    FocusRestorer focus{windowSystem};
    Dialogs dialogs{presenter, focus, [](const QUrl&) { return true; }};
    HUD hud{clock, [] { return false; }, [] { return QPoint(10, 10); }};
    FakeClipboard clipboard;
    FakeDisplayList displays;
    std::vector<QUrl> opened;
    OcrTextPreviewController preview{OcrTextPreviewController::Services{settings, clock, hud, clipboard,
                                                                        displays, dialogs, nullptr,
                                                                        [this](const QUrl& url) {
                                                                            opened.push_back(url);
                                                                            return true;
                                                                        },
                                                                        nullptr}};
    DisplayGeometry a{1, Rect(0, 0, 1600, 900), Rect(0, 0, 1600, 870), 1};
};

TEST_F(OcrTextPreviewControllerTest, ShowsInTheCornerAndDismissesAfterItsDelay) {
    preview.show(QStringLiteral("Hello"), {}, 5, a);
    ASSERT_NE(preview.panel(), nullptr);
    EXPECT_TRUE(preview.panel()->isVisible());
    const QRect frame = preview.panel()->geometry();
    EXPECT_EQ(frame.width(), 380);
    // 20 in from the right and bottom edges of the visible frame (the
    // model's y grows upwards).
    EXPECT_EQ(frame, displays.screenSpace().toQtAligned(Rect(1600 - 20 - 380, 20, 380, frame.height())));
    EXPECT_EQ(preview.view()->headerText(), QStringLiteral("Text copied"));
    EXPECT_FALSE(preview.view()->translateButton()->isVisibleTo(preview.view()))
        << "no translation service, no Translate button";

    clock.advance(4.9);
    EXPECT_NE(preview.panel(), nullptr);
    clock.advance(0.2);
    EXPECT_TRUE(preview.isDismissing());
    clock.advance(OcrTextPreviewController::kFadeOut + 0.01);
    EXPECT_EQ(preview.panel(), nullptr);
}

TEST_F(OcrTextPreviewControllerTest, ANewPreviewReplacesOneThatIsFadingOut) {
    preview.show(QStringLiteral("first"), {}, 0, a);
    QTest::keyClick(preview.view(), Qt::Key_Escape);
    ASSERT_TRUE(preview.isDismissing());
    preview.show(QString(), {QStringLiteral("code")}, 0, std::nullopt);
    OcrTextPreviewPanel* second = preview.panel();
    EXPECT_EQ(preview.view()->headerText(), QStringLiteral("Code copied"));
    EXPECT_EQ(preview.view()->bodyText(), QStringLiteral("code"));
    clock.advance(10);
    EXPECT_EQ(preview.panel(), second)
        << "the old fade's end leaves the new preview alone; 0 s never dismisses";
    preview.dismissImmediately();
    EXPECT_EQ(preview.panel(), nullptr);
}

TEST_F(OcrTextPreviewControllerTest, ActionsCopyAndOpen) {
    preview.show(QStringLiteral("x"), {}, 0, a);
    preview.perform(
        {OcrPreviewAction::Kind::copy, QStringLiteral("Copy Link"), {}, {}, QStringLiteral("https://e.com")});
    EXPECT_EQ(clipboard.text(), QStringLiteral("https://e.com"));
    EXPECT_EQ(hud.message(), QStringLiteral("Copied"));
    preview.perform(
        {OcrPreviewAction::Kind::copyMarkdown, QStringLiteral("Copy as Markdown"), {}, {}, QString()});
    EXPECT_EQ(clipboard.writes(), 1) << "an empty Markdown copies nothing";
    preview.perform({OcrPreviewAction::Kind::open,
                     QStringLiteral("Open e.com"),
                     {},
                     QUrl(QStringLiteral("https://e.com")),
                     {}});
    ASSERT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace tolva
