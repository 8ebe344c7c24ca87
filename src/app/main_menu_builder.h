#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QKeySequence>
#include <QObject>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

namespace tolva {

// What an item of the application menu runs. The composition root handles
// the commands that go to the target; the others act on the focused widget
// or the active window of the program.
enum class MainMenuCommand {
    // To the target.
    showSettings,
    checkForUpdates,
    quit,
    watchVideo,
    promptVideo,
    closeVideo,
    openTranslator,
    toggleScreenDraw,
    livePin,
    repeatSnip,
    delayedSnip,
    scrollingSnip,
    pinClipboard,
    pinFile,
    comparePins,
    toggleNotes,
    toggleCalendar,
    showActions,
    placeWindow,
    showQuickStart,
    showPermissionsHelp,
    showKnownLimitations,
    copyDiagnostics,
    contactSupport,
    // To the focused widget or the active window.
    about,
    undo,
    redo,
    cut,
    copy,
    paste,
    pasteAsPlainText,
    deleteSelection,
    selectAll,
    toggleFullScreen,
    minimize,
    zoom,
    close,
};

struct MainMenuItem {
    bool separator = false;
    QString title;
    QKeySequence key;
    MainMenuCommand command = MainMenuCommand::about;
    // True when the composition root runs the command.
    bool toTarget = false;
};

struct MainMenu {
    QString title;
    std::vector<MainMenuItem> items;
};

// The program's static application menu: seven menus whose titles never
// change. Their key equivalents work in the windows that take the menu's
// keys (`MenuKeyScope`) and nowhere else; there a focused widget that takes
// a key for itself (it accepts the key's ShortcutOverride, as text fields do
// for the editing keys) keeps it.
class MainMenuBuilder {
public:
    MainMenuBuilder() = delete;

    // The menus as data, in order: the application menu, Edit, Video,
    // Translate, View, Window, Help.
    static std::vector<MainMenu> build();

    // True for the commands the composition root runs.
    static bool goesToTarget(MainMenuCommand command);
};

// The application menu made live: one QAction per item, shortcuts active in
// the windows that take the menu's keys, and a menu bar made from the same
// actions for a window that shows one. The Window menu's commands act only
// on such a window, and only as far as it allows.
class MainMenuShortcuts final : public QObject {
    Q_OBJECT
public:
    // `target` runs the commands of the composition root.
    explicit MainMenuShortcuts(std::function<void(MainMenuCommand)> target, QObject* parent = nullptr);
    ~MainMenuShortcuts() override;

    // Makes the shortcuts work in `window` when it takes the menu's keys
    // (done by itself for every such window that is shown).
    void attach(QWidget* window);
    // A menu bar with the seven menus, for `parent`.
    QMenuBar* createMenuBar(QWidget* parent) const;

    // The action of a command; null when the menu has none.
    QAction* action(MainMenuCommand command) const;
    // Runs a command as choosing its item does.
    void run(MainMenuCommand command);
    // Whether a command finds something to act on now.
    bool hasReceiver(MainMenuCommand command) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(MainMenuCommand)> target_;
    std::vector<MainMenu> menus_;
    std::vector<std::pair<MainMenuCommand, QAction*>> actions_;
    std::unique_ptr<QObject> actionOwner_;
};

}  // namespace tolva
