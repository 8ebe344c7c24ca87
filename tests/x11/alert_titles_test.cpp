// x11-layouts: single
//
// Alerts of the real program, brought up by its shortcuts, show their titles
// whole in the window manager's title bar however short their texts make
// them: the too-large clipboard image's "Nothing to pin" and the repeated
// snip's "Could not capture the screen", never cut to "Noth… o pin".
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/selection_owner.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/title_bar.h"
#include "x11/support/waiting.h"
#include "x11/support/xclip_owner.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

TEST(AlertTitlesX11Test, EveryAlertShowsItsTitleWhole) {
    QTemporaryDir dir;
    // A PNG of 20000 x 20000 pixels, one bit each, so that the file stays
    // small: too large to pin.
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    {
        QImage image(20000, 20000, QImage::Format_Mono);
        image.fill(0);
        ASSERT_TRUE(image.save(huge, "png"));
    }
    std::unique_ptr<XclipOwner> owner;
    const struct {
        const char* title;
        const char* key;
        std::function<bool()> before;
    } cases[] = {
        {"Nothing to pin", "ctrl+alt+shift+v",
         [&] {
             owner = std::make_unique<XclipOwner>(huge, QStringLiteral("image/png"));
             return owner->started() && waitUntil([] { return selectionOwner("CLIPBOARD") != 0; });
         }},
        {"Could not capture the screen", "ctrl+alt+r", [] { return true; }},
    };
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        ASSERT_TRUE(c.before());
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromUtf8(c.key)}));
        QString alert;
        ASSERT_TRUE(waitUntil([&] { return !(alert = visibleWindow(title)).isEmpty(); }, 10000))
            << program.output().toStdString();
        std::string why;
        EXPECT_TRUE(showsTitleWhole(alert.toUInt(), title, &why)) << why;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil([&] { return visibleWindow(title).isEmpty(); }, 10000));
    }
    EXPECT_TRUE(program.terminate(2000));
}

}  // namespace
}  // namespace tolva::test
