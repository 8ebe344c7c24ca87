#include <algorithm>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "app/main_menu_builder.h"
#include "core/hotkey_action.h"
#include "core/key_combo.h"
#include "support/menu_key_scope.h"

namespace tolva {
namespace {

using C = MainMenuCommand;

const MainMenuItem* findItem(const std::vector<MainMenu>& menus, const QString& title) {
    for (const MainMenu& m : menus) {
        for (const MainMenuItem& i : m.items) {
            if (!i.separator && i.title == title) return &i;
        }
    }
    return nullptr;
}

TEST(MainMenuBuilderTest, SevenStaticMenusInOrder) {
    const auto menus = MainMenuBuilder::build();
    QStringList titles;
    for (const MainMenu& m : menus) titles << m.title;
    EXPECT_EQ(titles, QStringList({"Tarnwick", "Edit", "Video", "Translate", "View", "Window", "Help"}));

    QStringList view;
    for (const MainMenuItem& i : menus[4].items) view << (i.separator ? QStringLiteral("-") : i.title);
    EXPECT_EQ(view, QStringList({"Toggle Screen Drawing", "Live Pin…", "Repeat Last Snip", "Snip in 3 Seconds",
                                 "Scrolling Screenshot…", "Pin from Clipboard", "Pin a File…",
                                 "Compare Last Two Pins", "-", "Floating Notes", "Mini Calendar", "-",
                                 "Show All Actions", "-", "Enter Full Screen"}));

    // Items that mean nothing on this desktop are left out.
    for (const char* absent : {"Services", "Hide Tarnwick", "Hide Others", "Show All"})
        EXPECT_EQ(findItem(menus, absent), nullptr) << absent;
}

TEST(MainMenuBuilderTest, KeysAndTargets) {
    struct Case {
        const char* title;
        QKeySequence key;
        C command;
        bool toTarget;
    };
    const Case cases[] = {
        {"About Tarnwick", {}, C::about, false},
        {"Settings…", QKeySequence("Ctrl+,"), C::showSettings, true},
        {"Check for Updates…", {}, C::checkForUpdates, true},
        {"Quit Tarnwick", QKeySequence("Ctrl+Q"), C::quit, true},
        {"Undo", QKeySequence("Ctrl+Z"), C::undo, false},
        {"Redo", QKeySequence("Ctrl+Shift+Z"), C::redo, false},
        {"Copy", QKeySequence("Ctrl+C"), C::copy, false},
        {"Paste and Match Style", {}, C::pasteAsPlainText, false},
        {"Delete", {}, C::deleteSelection, false},
        {"Select All", QKeySequence("Ctrl+A"), C::selectAll, false},
        {"Change Video URL…", {}, C::promptVideo, true},
        {"Open Translator", {}, C::openTranslator, true},
        {"Show All Actions", QKeySequence("Ctrl+K"), C::showActions, true},
        {"Enter Full Screen", QKeySequence("F11"), C::toggleFullScreen, false},
        {"Place Window with Mouse", {}, C::placeWindow, true},
        {"Minimize", QKeySequence("Ctrl+M"), C::minimize, false},
        {"Close", QKeySequence("Ctrl+W"), C::close, false},
        {"Quick Start", QKeySequence("Ctrl+?"), C::showQuickStart, true},
        {"Permissions & Relaunch", {}, C::showPermissionsHelp, true},
        {"Contact Support", {}, C::contactSupport, true},
    };
    const auto menus = MainMenuBuilder::build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const MainMenuItem* item = findItem(menus, c.title);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->key, c.key);
        EXPECT_EQ(item->command, c.command);
        EXPECT_EQ(item->toTarget, c.toTarget);
    }
}

// A key the desktop-wide shortcuts grab never reaches a window: no menu item
// may show one of the default global shortcuts as its key.
TEST(MainMenuBuilderTest, NoMenuKeyIsAGlobalShortcut) {
    std::vector<QKeySequence> global;
    for (const auto& [action, combo] : HotkeyAction::defaultCombos())
        global.push_back(QKeySequence(combo.nativeText(), QKeySequence::PortableText));
    // Pin from Clipboard's default, read the way the menu's keys are.
    ASSERT_NE(std::find(global.begin(), global.end(), QKeySequence("Ctrl+Alt+Shift+V")), global.end());
    for (const MainMenu& menu : MainMenuBuilder::build())
        for (const MainMenuItem& item : menu.items)
            for (const QKeySequence& key : global)
                EXPECT_TRUE(item.key.isEmpty() || item.key != key) << item.title.toStdString();
}

// A window of ours: a text field and a view that keeps Ctrl+K for itself.
class OwnKeysView : public QWidget {
public:
    OwnKeysView() { setFocusPolicy(Qt::StrongFocus); }
    int ownCtrlK = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_K && k->modifiers() == Qt::ControlModifier) {
                e->accept();
                return true;
            }
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_K) ++ownCtrlK;
        return QWidget::event(e);
    }
};

class MainMenuShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MenuKeyScope::takeMenuKeys(&window, MenuKeyScope::WindowCommands::all);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(view);
    }

    void showAndFocus(QWidget* focus) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        focus->setFocus();
    }

    std::vector<C> ran;
    MainMenuShortcuts shortcuts{[this](C c) { ran.push_back(c); }};
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    OwnKeysView* view = new OwnKeysView;
};

TEST_F(MainMenuShortcutsTest, KeysReachTheTargetUnlessTheFocusedWidgetKeepsThem) {
    showAndFocus(field);
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ran, std::vector<C>{C::showActions});

    // The text field keeps its editing keys: Ctrl+A selects its text.
    field->setText("hello");
    field->deselect();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "hello");

    // A view that takes Ctrl+K for itself wins over the menu.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(view->ownCtrlK, 1);
    EXPECT_EQ(ran, std::vector<C>{C::showActions});

    QTest::keyClick(view, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<C>{C::showActions, C::showSettings}));
}

TEST_F(MainMenuShortcutsTest, EditingCommandsActOnTheFocusedFieldAndAreOffWithoutOne) {
    QMenuBar* bar = shortcuts.createMenuBar(&window);
    showAndFocus(field);
    field->setText("abc def");
    field->setSelection(0, 3);
    QMenu* edit = bar->actions().at(1)->menu();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(bar->actions().at(1)->text(), "Edit");

    emit edit->aboutToShow();
    EXPECT_TRUE(shortcuts.action(C::copy)->isEnabled());
    shortcuts.action(C::copy)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
    emit edit->aboutToHide();

    field->setSelection(0, 4);
    shortcuts.action(C::deleteSelection)->trigger();
    EXPECT_EQ(field->text(), "def");
    shortcuts.action(C::undo)->trigger();
    EXPECT_EQ(field->text(), "abc def");

    // With a widget that edits nothing in focus, the editing items are off
    // while the menu is open, and the shortcuts work again once it closes.
    view->setFocus();
    emit edit->aboutToShow();
    EXPECT_FALSE(shortcuts.action(C::copy)->isEnabled());
    EXPECT_FALSE(shortcuts.action(C::undo)->isEnabled());
    emit edit->aboutToHide();
    EXPECT_TRUE(shortcuts.action(C::copy)->isEnabled());
    EXPECT_TRUE(ran.empty());
}

// A title's "&" is shown as it is ("Permissions & Relaunch"), never taken
// for a mnemonic that underlines the next letter and hides itself.
TEST(MainMenuBuilderTest, AmpersandsInTitlesAreShown) {
    MainMenuShortcuts shortcuts{[](C) {}};
    for (const MainMenu& menu : MainMenuBuilder::build()) {
        for (const MainMenuItem& entry : menu.items) {
            if (entry.separator) continue;
            const QAction* a = shortcuts.action(entry.command);
            ASSERT_NE(a, nullptr);
            EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << entry.title.toStdString();
            EXPECT_EQ(QString(a->text()).replace("&&", "&"), entry.title);
        }
    }
    EXPECT_EQ(shortcuts.action(C::showPermissionsHelp)->text(), "Permissions && Relaunch");
}

// A window's close event, counted.
class ClosingWindow : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* e) override {
        ++closes;
        QWidget::closeEvent(e);
    }
};

struct ScopeCase {
    const char* name;
    // -1: the window says nothing; else the WindowCommands it takes.
    int scope;
    bool menuKeys;  // Ctrl+K runs the palette command
    bool closes;    // Ctrl+W closes it
    bool resizes;   // Ctrl+M minimises it, F11 makes it full screen
};

class MenuKeyScopeTest : public ::testing::TestWithParam<ScopeCase> {
protected:
    std::vector<C> ran;
    MainMenuShortcuts shortcuts{[this](C c) { ran.push_back(c); }};
};

// Each window gets exactly the menu keys it takes: an overlay, a pin or the
// welcome window none at all, a panel the editing and program keys and
// Close, the settings window all of them.
TEST_P(MenuKeyScopeTest, AWindowGetsOnlyTheMenuKeysItTakes) {
    const ScopeCase& c = GetParam();
    ClosingWindow window;
    if (c.scope >= 0) MenuKeyScope::takeMenuKeys(&window, MenuKeyScope::WindowCommands(c.scope));
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ran.size(), c.menuKeys ? 1u : 0u);

    EXPECT_EQ(shortcuts.hasReceiver(C::minimize), c.resizes);
    QTest::keyClick(&window, Qt::Key_F11);
    EXPECT_EQ(window.isFullScreen(), c.resizes);
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(window.isMinimized(), c.resizes);
    window.setWindowState(Qt::WindowNoState);

    EXPECT_EQ(shortcuts.hasReceiver(C::close), c.closes);
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(window.closes, c.closes ? 1 : 0);
    EXPECT_EQ(window.isVisible(), !c.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MenuKeyScopeTest,
    ::testing::Values(ScopeCase{"overlayPinOrWelcome", -1, false, false, false},
                      ScopeCase{"panel", int(MenuKeyScope::WindowCommands::closeOnly), true, true, false},
                      ScopeCase{"settingsOrEditor", int(MenuKeyScope::WindowCommands::all), true, true, true}),
    [](const ::testing::TestParamInfo<ScopeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolva
