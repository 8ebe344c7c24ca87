// x11-layouts: single
//
// What another program puts on the CLIPBOARD never stops the real program
// from answering: with deeply nested HTML of a few MB (plain-text copy on),
// or with an owner that never answers, a Ctrl+C and Pin from Clipboard leave
// the snip shortcut opening its overlay within a second; the HTML stays on
// the clipboard as it was; 50 MB of text pins at once as one card, and the
// program that copied it still holds it. WebP and GIF images pin, and an
// image too large to pin is told as such. Ctrl+V and the middle button in the
// notepad paste what another program holds, and with an owner that never
// answers leave the note as it was and the program running.
#include <sys/socket.h>

#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/selection_owner.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xclip_owner.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

const QString kOverlayUp = QStringLiteral("Selection overlay holds the keyboard.");
const QString kOverlayGone = QStringLiteral("Selection overlay dismissed.");
const QString kCopyReading = QStringLiteral("Reading the clipboard after a copy");
const QString kCopyRead = QStringLiteral("Read the clipboard after a copy");
const QString kPinReading = QStringLiteral("Reading the clipboard to pin it");

// Another client that takes the CLIPBOARD and then never answers a request
// (it reads none of its events).
class SilentOwner {
public:
    SilentOwner() : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "CLIPBOARD";
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
        xcb_set_selection_owner(c_, window_, reply ? reply->atom : XCB_ATOM_NONE, XCB_CURRENT_TIME);
        std::free(reply);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~SilentOwner() { xcb_disconnect(c_); }
    std::uint32_t window() const { return window_; }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
};

// Another client that offers an image and text at once and answers every
// request, from a thread of its own, with what it holds under that type.
class TwoTypeOwner {
public:
    explicit TwoTypeOwner(std::map<QByteArray, QByteArray> offers)
        : c_(xcb_connect(nullptr, nullptr)), offers_(std::move(offers)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        for (const auto& [type, bytes] : offers_) atoms_[atom(type)] = type;
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        thread_ = std::thread([this] { serve(); });
    }
    ~TwoTypeOwner() {
        // Closing the connection ends the thread's wait for events.
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
        ::shutdown(xcb_get_file_descriptor(c_), SHUT_RDWR);
        thread_.join();
        xcb_disconnect(c_);
    }
    std::uint32_t window() const { return window_; }

private:
    xcb_atom_t atom(const QByteArray& name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, std::uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return a;
    }
    void serve() {
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
            std::free(e);
        }
    }
    void answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property;
        if (request.target == targets_) {
            std::vector<xcb_atom_t> list{targets_};
            for (const auto& [a, type] : atoms_) list.push_back(a);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                std::uint32_t(list.size()), list.data());
        } else if (auto it = atoms_.find(request.target); it != atoms_.end()) {
            const QByteArray& bytes = offers_.at(it->second);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                std::uint32_t(bytes.size()), bytes.constData());
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    std::map<QByteArray, QByteArray> offers_;
    std::map<xcb_atom_t, QByteArray> atoms_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t targets_ = 0;
    std::thread thread_;
};

// What the CLIPBOARD holds as `type`, read by another client.
QByteArray clipboardAs(const QString& type) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), type});
    if (!xclip.waitForStarted(5000)) return {};
    QByteArray out;
    waitUntil(
        [&] {
            out += xclip.readAllStandardOutput();
            return xclip.state() == QProcess::NotRunning;
        },
        20000);
    out += xclip.readAllStandardOutput();
    return out;
}

class HostileClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        seedSettings([](AppSettings& s) { s.clipboard.stripFormattingOnCopy = true; });
        ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
        editor = ForeignWindow::spawn(QStringLiteral("Editor"));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(activateWithXdotool(editor->window()));
    }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
        return path;
    }

    // The snip shortcut opens the overlay within a second, and Escape
    // closes it again.
    void expectTheOverlayWithinASecond() {
        const int before = int(program.output().count(kOverlayUp));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        EXPECT_TRUE(waitUntil([&] { return program.output().count(kOverlayUp) > before; }, 1000))
            << program.output().toStdString();
        ASSERT_TRUE(program.waitForOutput(kOverlayUp, 10000));
        const int gone = int(program.output().count(kOverlayGone));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&] { return program.output().count(kOverlayGone) > gone; }, 10000));
    }

    // Opens the notepad with its link and waits until it has the focus.
    bool openNotepad() {
        if (TarnwickProcess::runOnce({QStringLiteral("tarnwick://notes")}) != 0) return false;
        if (!waitFor([&] {
                window = xdotoolOutput({"search", "--onlyvisible", "--name", "^Notes$"}).section('\n', 0, 0);
                return !window.isEmpty();
            }))
            return false;
        return waitFor([&] { return xdotoolOutput({"getactivewindow"}) == window; });
    }

    QString window;

    QTemporaryDir dir;
    TarnwickProcess program;
    std::unique_ptr<ForeignWindow> editor;
};

TEST_F(HostileClipboardTest, DeeplyNestedHtmlLeavesTheProgramAnsweringAndTheClipboardAsItWas) {
    QByteArray html = "<html><body>";
    for (int i = 0; i < 100000; ++i) html += "<table><tr><td>";
    html += "deep";
    for (int i = 0; i < 100000; ++i) html += "</td></tr></table>";
    html += "</body></html>";
    ASSERT_GT(html.size(), 3 * 1000 * 1000);
    XclipOwner owner(write(QStringLiteral("nested.html"), html), QStringLiteral("text/html"));
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitUntil([] { return selectionOwner("CLIPBOARD") != 0; }));

    // Copied in another program: the plain-text copy reads it and works on it.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    ASSERT_TRUE(program.waitForOutput(kCopyRead, 10000)) << program.output().toStdString();
    expectTheOverlayWithinASecond();
    EXPECT_EQ(clipboardAs(QStringLiteral("text/html")), html) << "the clipboard holds the HTML as copied";
}

TEST_F(HostileClipboardTest, AnOwnerThatNeverAnswersLeavesTheProgramAnswering) {
    SilentOwner owner;
    ASSERT_TRUE(waitUntil([&] { return selectionOwner("CLIPBOARD") == owner.window(); }));
    // The plain-text copy and Pin from Clipboard both wait on it.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    ASSERT_TRUE(program.waitForOutput(kCopyReading, 10000)) << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+v")}));
    ASSERT_TRUE(program.waitForOutput(kPinReading, 10000)) << program.output().toStdString();
    expectTheOverlayWithinASecond();
    // Pin from Clipboard gives up and says why.
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("The clipboard's owner did not answer in time"), 10000))
        << program.output().toStdString();
}

TEST_F(HostileClipboardTest, FiftyMegabytesOfTextPinAtOnceAsOneCard) {
    QByteArray text;
    text.reserve(50 * 1024 * 1024 + 64);
    const QByteArray line = "The quick brown fox jumps over the lazy dog, again and again and again.\n";
    while (text.size() < 50 * 1024 * 1024) text += line;
    XclipOwner owner(write(QStringLiteral("big.txt"), text), QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitUntil([] { return selectionOwner("CLIPBOARD") != 0; }));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+v")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Presented pin at"), 5000))
        << program.output().toStdString();
    EXPECT_EQ(program.output().count(QStringLiteral("Presented pin at")), 1);
    expectTheOverlayWithinASecond();
    // Only the beginning was needed, and the owner still holds all of it.
    EXPECT_EQ(clipboardAs(QStringLiteral("UTF8_STRING")), text);
}

TEST_F(HostileClipboardTest, PinFromClipboardPinsTheTextWhenTheImageBesideItDoesNotDecode) {
    TwoTypeOwner owner({{"image/png", "these bytes are no PNG"}, {"UTF8_STRING", "plain words here"}});
    ASSERT_TRUE(waitUntil([&] { return selectionOwner("CLIPBOARD") == owner.window(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+v")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Presented pin at"), 10000))
        << program.output().toStdString();
    // A text card is 560 points wide.
    EXPECT_TRUE(program.output().contains(
        QRegularExpression(QStringLiteral(R"(Presented pin at \{\{[-\d.]+, [-\d.]+\}, \{560,)"))))
        << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(QStringLiteral("Nothing to pin")));
}

// Images of any type the readers take pin from another program's
// clipboard, not only PNG, TIFF, JPEG and BMP.
TEST_F(HostileClipboardTest, PinFromClipboardPinsWebPAndGifImages) {
    QByteArray webp;
    {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(QColor(20, 40, 220));
        QBuffer buffer(&webp);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "webp"));
    }
    // A 1x1 red GIF (Qt reads GIF but does not write it).
    const QByteArray gif = QByteArray::fromHex(
        "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
    // The owner offers the image alone: a pin can only be of it.
    const struct {
        const char* type;
        QByteArray bytes;
    } cases[] = {{"image/webp", webp}, {"image/gif", gif}};
    int pinned = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        XclipOwner owner(write(QString::fromLatin1(c.type).replace('/', '.'), c.bytes),
                         QString::fromLatin1(c.type));
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(waitUntil([] { return selectionOwner("CLIPBOARD") != 0; }));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+v")}));
        ++pinned;
        ASSERT_TRUE(waitUntil(
            [&] { return program.output().count(QStringLiteral("Presented pin at")) == pinned; }, 10000))
            << program.output().toStdString();
    }
    EXPECT_TRUE(visibleWindow(QStringLiteral("Nothing to pin")).isEmpty());
}

// A PNG of 20000 x 20000 pixels (one bit each, so the file stays small) on
// the clipboard: the alert says the image is too large, not that there is
// nothing there.
TEST_F(HostileClipboardTest, PinFromClipboardSaysTheImageIsTooLargeToPin) {
    QImage huge(20000, 20000, QImage::Format_Mono);
    huge.fill(0);
    const QString file = dir.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(huge.save(file, "png"));
    huge = QImage();
    XclipOwner owner(file, QStringLiteral("image/png"));
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitUntil([] { return selectionOwner("CLIPBOARD") != 0; }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+v")}));
    EXPECT_TRUE(program.waitForOutput(QStringLiteral("The clipboard's image is too large to pin"), 10000))
        << program.output().toStdString();
    EXPECT_TRUE(waitUntil([] { return !visibleWindow(QStringLiteral("Nothing to pin")).isEmpty(); }, 10000));
    EXPECT_FALSE(program.output().contains(QStringLiteral("Presented pin at")));
}

TEST_F(HostileClipboardTest,
       CtrlVInTheNotepadPastesAnotherProgramsTextAndNothingFromAnOwnerThatNeverAnswers) {
    ASSERT_TRUE(openNotepad()) << program.output().toStdString();
    ASSERT_TRUE(xdotool({"type", "--delay", "15", "kept "}));
    ASSERT_TRUE(waitFor([] { return noteBytes() == "kept "; })) << noteBytes().toStdString();

    {  // Another program's text arrives at the caret.
        XclipOwner owner(write(QStringLiteral("words.txt"), "pasted words"), QStringLiteral("UTF8_STRING"));
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(waitUntil([] { return selectionOwner("CLIPBOARD") != 0; }));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
        ASSERT_TRUE(waitFor([] { return noteBytes() == "kept pasted words"; })) << noteBytes().toStdString();
    }
    {  // What another program has selected arrives with the middle button,
       // here below the one line of text: at its end.
        XclipOwner owner(write(QStringLiteral("selected.txt"), " and selected"),
                         QStringLiteral("UTF8_STRING"), QStringLiteral("primary"));
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(waitUntil([] { return selectionOwner("PRIMARY") != 0; }));
        ASSERT_TRUE(xdotool({"mousemove", "--window", window, "150", "150", "click", "2"}));
        ASSERT_TRUE(waitFor([] { return noteBytes() == "kept pasted words and selected"; }))
            << noteBytes().toStdString();
    }

    SilentOwner owner;
    ASSERT_TRUE(waitUntil([&] { return selectionOwner("CLIPBOARD") == owner.window(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("did not answer; nothing was pasted"), 10000))
        << program.output().toStdString();
    // Still running and still taking keys; the note holds what was typed.
    ASSERT_TRUE(xdotool({"type", "--delay", "15", " end"}));
    EXPECT_TRUE(waitFor([] { return noteBytes() == "kept pasted words and selected end"; }))
        << noteBytes().toStdString();
    expectTheOverlayWithinASecond();
    EXPECT_NE(program.processId(), 0) << "still running";
}

}  // namespace
}  // namespace tolva::test
