// x11-layouts: single
//
// The real program keeps a user's ink when the session ends it: a file pinned
// through a second launch, annotated with the default shortcut and a drag of
// the real pointer, is written with its ink to the recovery folder on SIGTERM,
// and the next start announces it and consumes the note it left.
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "core/app_settings.h"
#include "harness/test_environment.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/settings_store.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/session_manager.h"
#include "x11/support/tarnwick_process.h"

namespace tolva::test {
namespace {

const QString kFolderKey = QStringLiteral("Tarnwick.recoveredAnnotationsFolder");
const QString kCountKey = QStringLiteral("Tarnwick.recoveredAnnotationsCount");

bool xdotool(const QStringList& arguments) { return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0; }

// Reads the program's windows from outside, as any other client could.
class Windows {
public:
    Windows() : c_(xcb_connect(nullptr, nullptr)) { root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
    ~Windows() { xcb_disconnect(c_); }

    // Where a viewable window of the program of exactly `size` lies on the
    // desktop (empty when there is none).
    QRect ourWindowOfSize(QSize size) {
        QRect found;
        walk(root_, [&](xcb_window_t w, const QRect& where, bool overrideRedirect) {
            Q_UNUSED(overrideRedirect);
            if (where.size() == size && isOurs(w)) found = where;
        });
        return found;
    }

    // A viewable override-redirect window of the program: the toast.
    bool ourOverlayShows() {
        bool found = false;
        walk(root_, [&](xcb_window_t w, const QRect&, bool overrideRedirect) {
            if (overrideRedirect && isOurs(w)) found = true;
        });
        return found;
    }

    // The pointer's current look, as the X server shows it.
    QByteArray cursorImage() {
        if (!xfixesReady_) {
            std::free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr));
            xfixesReady_ = true;
        }
        auto* r = xcb_xfixes_get_cursor_image_reply(c_, xcb_xfixes_get_cursor_image(c_), nullptr);
        if (!r) return {};
        QByteArray image = QByteArray::number(r->width) + 'x' + QByteArray::number(r->height) + '@' +
                           QByteArray::number(r->xhot) + ',' + QByteArray::number(r->yhot);
        image.append(reinterpret_cast<const char*>(xcb_xfixes_get_cursor_image_cursor_image(r)),
                     xcb_xfixes_get_cursor_image_cursor_image_length(r) * 4);
        std::free(r);
        return image;
    }

private:
    bool isOurs(xcb_window_t w) {
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                                         nullptr);
        const bool ours = r && QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                                          xcb_get_property_value_length(r))
                                   .contains("tarnwick");
        std::free(r);
        return ours;
    }

    void walk(xcb_window_t parent, const std::function<void(xcb_window_t, const QRect&, bool)>& visit) {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr);
        if (!tree) return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            const bool overrideRedirect = a && a->override_redirect;
            std::free(a);
            if (!viewable) continue;
            auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
            auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
            if (g && t) visit(w, QRect(t->dst_x, t->dst_y, g->width, g->height), overrideRedirect);
            std::free(g);
            std::free(t);
            walk(w, visit);
        }
        std::free(tree);
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    bool xfixesReady_ = false;
};

QImage patternImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, testPattern(x, y));
    return image;
}

// Pixels of the two images that differ inside `area`.
int differing(const QImage& a, const QImage& b, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) ++n;
    return n;
}

// Pins `file` through a second launch of the running `app` and draws a pen
// stroke across it with the real pointer; returns where the pin lies.
void pinAndInk(TarnwickProcess& app, const QString& file, QSize size, Windows& windows,
               ForeignXClient& screen, QRect* pinOut) {
    ASSERT_EQ(TarnwickProcess::runOnce({file}, 10000), 0);
    ASSERT_TRUE(app.waitForOutput("Presented pin at", 10000)) << app.output().toStdString();
    QRect pin;
    ASSERT_TRUE(waitFor([&] { return !(pin = windows.ourWindowOfSize(size)).isEmpty(); }, 10000))
        << "no pin window of the image's size";

    // With the pointer away from the pin, its look settles.
    ASSERT_TRUE(xdotool({"mousemove", "1800", "1000"}));
    QImage settled;
    ASSERT_TRUE(waitFor([&] {
        const QImage now = screen.screenPixels(pin);
        const bool same = !now.isNull() && now == settled;
        settled = now;
        return same;
    }));

    // The pointer rests where the stroke will start; the default Toggle
    // Annotation shortcut (Control-Option-A) then turns the pointer into the
    // pen's cross.
    const QPoint a = pin.topLeft() + QPoint(60, 120);
    const QPoint b = pin.topLeft() + QPoint(260, 140);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(a.x()), QString::number(a.y())}));
    QByteArray pointer = windows.cursorImage();
    int unchanged = 0;
    ASSERT_TRUE(waitFor([&] {
        const QByteArray now = windows.cursorImage();
        unchanged = now == pointer ? unchanged + 1 : 0;
        pointer = now;
        return unchanged >= 20;
    }));
    // The cursor is set again on the next pointer motion over the pin; one
    // press of the shortcut is enough, however soon after the start.
    int nudge = 1;
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+a"}));
    const bool annotating = waitFor(
        [&] {
            if (windows.cursorImage() != pointer) return true;
            nudge = -nudge;
            xdotool({"mousemove", QString::number(a.x() + nudge), QString::number(a.y())});
            return false;
        },
        5000);
    ASSERT_TRUE(annotating) << "annotation mode did not start";
    ASSERT_TRUE(xdotool({"mousemove", QString::number(a.x()), QString::number(a.y())}));

    // A pen stroke across the middle of the pin, drawn with the real pointer.
    const QImage beforeInk = screen.screenPixels(pin);
    ASSERT_TRUE(xdotool({"mousedown", "1", "mousemove",
                         QString::number((a.x() + b.x()) / 2), QString::number(a.y() + 10), "mousemove",
                         QString::number(b.x()), QString::number(b.y()), "mouseup", "1"}));
    // The ink shows on the screen before the session ends the program.
    ASSERT_TRUE(waitFor([&] {
        const QImage now = screen.screenPixels(pin);
        return differing(now, beforeInk, QRect(QPoint(150, 120), QSize(20, 20))) > 0;
    })) << "no stroke on the screen";
    ASSERT_EQ(windows.ourWindowOfSize(size), pin) << "the drag moved the pin instead of drawing";

    *pinOut = pin;
}

// Pins and inks `file` in the running `app`, then ends it with SIGTERM, which
// saves the pin to the recovery folder.
void inkAndTerminate(TarnwickProcess& app, const QString& file, QSize size, Windows& windows) {
    ForeignXClient screen;
    QRect pin;
    pinAndInk(app, file, size, windows, screen, &pin);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(app.terminate(5000)) << app.output().toStdString();
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(app.output().contains("Saved 1 annotated pin(s) before quitting"))
        << app.output().toStdString();
}

TEST(RecoveryX11Test, SigtermKeepsTheInkAndTheNextStartAnnouncesIt) {
    seedSettings();
    const QSize size(320, 240);
    const QImage original = patternImage(size);
    const QString file = QDir(sandboxRoot()).filePath("drawing.png");
    ASSERT_TRUE(original.save(file));
    const QString recoveryRoot = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                     .filePath(QStringLiteral("Tarnwick/Recovered Annotations"));
    ASSERT_FALSE(QDir(recoveryRoot).exists());

    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();

    Windows windows;
    inkAndTerminate(app, file, size, windows);
    if (HasFatalFailure()) return;

    // One dated folder with "Pin 1.png", named the moment it was saved.
    const QStringList dated = QDir(recoveryRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(dated.size(), 1) << dated.join(", ").toStdString();
    const QDateTime named = QDateTime::fromString(dated.front(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    ASSERT_TRUE(named.isValid()) << dated.front().toStdString();
    EXPECT_LE(std::abs(named.secsTo(QDateTime::currentDateTime())), 10) << dated.front().toStdString();
    const QDir folder(QDir(recoveryRoot).filePath(dated.front()));
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{QStringLiteral("Pin 1.png")});

    const QImage saved(folder.filePath(QStringLiteral("Pin 1.png")));
    ASSERT_EQ(saved.size(), size);
    // The ink is drawn in along the stroke, and the picture is untouched far
    // from it.
    EXPECT_GT(differing(saved, original, QRect(QPoint(150, 120), QSize(20, 20))), 20);
    EXPECT_EQ(differing(saved, original, QRect(QPoint(0, 0), QSize(320, 80))), 0);
    EXPECT_EQ(differing(saved, original, QRect(QPoint(0, 180), QSize(320, 60))), 0);

    // The note for the next start.
    {
        IniDefaultsStore store;
        EXPECT_EQ(store.value(kFolderKey).toString(), folder.absolutePath());
        EXPECT_EQ(store.value(kCountKey).toInt(), 1);
        // A plain termination, which the next start's toast says.
        EXPECT_EQ(store.value(QStringLiteral("Tarnwick.recoveredAnnotationsReason")).toString(), "quit");
    }

    // The next start shows the toast and consumes the note.
    TarnwickProcess next;
    ASSERT_TRUE(next.start());
    ASSERT_TRUE(next.waitForOutput("Started Tarnwick", 10000)) << next.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return windows.ourOverlayShows(); }, 5000)) << "no toast";
    EXPECT_TRUE(waitFor([&] { return !IniDefaultsStore().value(kFolderKey).isValid(); }, 5000));
    EXPECT_FALSE(IniDefaultsStore().value(kCountKey).isValid());
    ASSERT_TRUE(next.terminate(5000));
    // Nothing to keep this time: no second folder.
    EXPECT_EQ(QDir(recoveryRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// The recovery folders are made for the user alone under any umask, in a
// data folder of their own that is there already and keeps its mode.
TEST(RecoveryX11Test, TheRecoveryFoldersAreTheUsersAlone) {
    seedSettings();
    const QSize size(320, 240);
    const QString file = QDir(sandboxRoot()).filePath("private.png");
    ASSERT_TRUE(patternImage(size).save(file));
    const auto octal = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const mode_t mask : {mode_t(000), mode_t(022)}) {
        SCOPED_TRACE(QStringLiteral("umask %1").arg(mask, 3, 8, QLatin1Char('0')).toStdString());
        const QString data =
            QDir(sandboxRoot()).filePath(QStringLiteral("data-umask-%1").arg(mask, 3, 8, QLatin1Char('0')));
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0750), 0);

        TarnwickProcess app;
        app.setEnvironment(QStringLiteral("XDG_DATA_HOME"), data);
        const mode_t before = ::umask(mask);
        const bool started = app.start();
        ::umask(before);
        ASSERT_TRUE(started);
        ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();
        Windows windows;
        inkAndTerminate(app, file, size, windows);
        if (HasFatalFailure()) return;

        const QString recovered = data + QStringLiteral("/Tarnwick/Recovered Annotations");
        const QStringList dated = QDir(recovered).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(dated.size(), 1);
        EXPECT_EQ(octal(data), 0750) << "the data folder keeps its mode";
        for (const QString& folder :
             {data + QStringLiteral("/Tarnwick"), recovered, recovered + '/' + dated.front()})
            EXPECT_EQ(octal(folder), 0700)
                << folder.toStdString() << " is " << QString::number(octal(folder), 8).toStdString();
        // The note for the next start goes: the other tests start with none.
        IniDefaultsStore store;
        for (const QString& key :
             {kFolderKey, kCountKey, QStringLiteral("Tarnwick.recoveredAnnotationsReason")})
            EXPECT_TRUE(store.remove(key));
    }
}

TEST(RecoveryX11Test, LogoutThenTheSessionsSignalKeepThePinOnce) {
    seedSettings();
    const QSize size(320, 240);
    const QString file = QDir(sandboxRoot()).filePath("logout.png");
    ASSERT_TRUE(patternImage(size).save(file));
    const QString recoveryRoot = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                     .filePath(QStringLiteral("Tarnwick/Recovered Annotations"));
    const auto folders = [&] { return QDir(recoveryRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    const int before = int(folders().size());

    SessionManager session;
    ASSERT_TRUE(session.ok());
    TarnwickProcess app;
    app.setEnvironment(QStringLiteral("SESSION_MANAGER"), session.environmentValue());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(session.waitFor([&] { return session.registeredClients() == 1; }))
        << app.output().toStdString();
    ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();

    Windows windows;
    ForeignXClient screen;
    QRect pin;
    pinAndInk(app, file, size, windows, screen, &pin);
    if (HasFatalFailure()) return;

    // The desktop logs out: the program saves the pin when asked, then the
    // session ends it with SIGTERM.
    session.beginLogout();
    ASSERT_TRUE(session.waitFor([&] { return session.savesDone() == 1; })) << app.output().toStdString();
    ASSERT_TRUE(app.waitForOutput("Saved 1 annotated pin(s)", 5000)) << app.output().toStdString();
    EXPECT_EQ(int(folders().size()), before + 1);
    ASSERT_TRUE(app.terminate(5000)) << app.output().toStdString();
    EXPECT_EQ(app.exitCode(), 0);

    EXPECT_EQ(int(folders().size()), before + 1) << folders().join(", ").toStdString();
    EXPECT_EQ(app.output().count("Saved 1 annotated pin(s)"), 1) << app.output().toStdString();
    EXPECT_TRUE(IniDefaultsStore().value(kFolderKey).isValid()) << "the next start announces the saved pin";
    EXPECT_EQ(IniDefaultsStore().value(QStringLiteral("Tarnwick.recoveredAnnotationsReason")).toString(),
              "sessionEnd");
}

}  // namespace
}  // namespace tolva::test
