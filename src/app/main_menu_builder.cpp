/*
 * Describes the application menu as data, turns its items into QActions and runs their commands.
 * The actions are made once from build(); those with a key are added to each shown window that
 * takes the menu's keys, which an event filter on the application notices. Menu bars reuse the
 * same actions, so disabling an item in a menu disables its shortcut too. A triggered action ends
 * in run(), which calls the target or looks up the focused widget or active window at that moment;
 * hasReceiver() makes matching checks without acting, to grey out items.
 */
#include "app/main_menu_builder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QWidget>
#include <QWindow>

#include "support/app_info.h"
#include "support/menu_key_scope.h"
#include "support/qt_alert_presenter.h"
#include "support/safe_paste_text_edit.h"

namespace tolva {

namespace {

using C = MainMenuCommand;

// The command of a separator stays at its default, about, so code that walks the items has to test
// `separator` before it reads the command.
MainMenuItem separator() {
    MainMenuItem item;
    item.separator = true;
    return item;
}

// An item without a key gets an empty sequence, which attach() skips: such a command is reached
// through a menu bar or run(), not from the keyboard.
MainMenuItem item(const QString& title, C command, QKeySequence key = {}) {
    MainMenuItem i;
    i.title = title;
    i.command = command;
    i.key = key;
    i.toTarget = MainMenuBuilder::goesToTarget(command);
    return i;
}

// Extra modifiers are joined to Ctrl: ctrl(Qt::Key_Z, Qt::ShiftModifier) gives Ctrl+Shift+Z, the
// key of Redo.
QKeySequence ctrl(Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, key));
}

// Asks the meta-object, so any widget class with a matching slot qualifies without being named
// here. The signature must be in Qt's normalized form, with argument types and no spaces, as in
// "insertPlainText(QString)". A null object has no slot, which covers the case of no focused
// widget.
bool hasSlot(const QObject* object, const char* signature) {
    return object && object->metaObject()->indexOfMethod(signature) >= 0;
}

// Gives the full signature that hasSlot() looks up; run() cuts the parentheses off again before
// invoking. hasReceiver() passes the result on without a null check, so an editing command that
// falls to its default branch needs a case here.
const char* editSlot(C command) {
    switch (command) {
        case C::undo: return "undo()";
        case C::redo: return "redo()";
        case C::cut: return "cut()";
        case C::copy: return "copy()";
        case C::paste: return "paste()";
        case C::selectAll: return "selectAll()";
        default: return nullptr;
    }
}

// Tells run() which commands need the checked window of windowCommandReceiver() instead of
// whichever window is active.
bool isWindowCommand(C command) {
    return command == C::toggleFullScreen || command == C::minimize || command == C::zoom || command == C::close;
}

// The window a window command acts on: the active one, when it takes the
// menu's keys and allows the command.
QWidget* windowCommandReceiver(C command) {
    QWidget* window = QApplication::activeWindow();
    if (!MenuKeyScope::takesMenuKeys(window)) return nullptr;
    // Close is exempt from the resizing rule: a window of fixed size can still be closed, but not
    // minimized, maximized or made full screen from the menu.
    if (command != C::close && !MenuKeyScope::allowsWindowResizing(window)) return nullptr;
    return window;
}

}  // namespace

// Relies on the order of the enum: everything declared before `about` goes to the target.
// contactSupport, the last one before it, gives true; about and close give false. A new command
// must therefore be declared on the proper side of `about`.
bool MainMenuBuilder::goesToTarget(MainMenuCommand command) {
    return static_cast<int>(command) < static_cast<int>(C::about);
}

// Each command appears in one item at most, which action() relies on when it returns the first
// match.
std::vector<MainMenu> MainMenuBuilder::build() {
    // Command maps to Ctrl and Option to Alt. The system's Services, hiding
    // the program and the other programs have no counterpart on X11 and are
    // left out.
    return {
        {QStringLiteral("Tarnwick"),
         {
             item(QStringLiteral("About Tarnwick"), C::about),
             separator(),
             item(QStringLiteral("Settings…"), C::showSettings, ctrl(Qt::Key_Comma)),
             item(QStringLiteral("Check for Updates…"), C::checkForUpdates),
             separator(),
             item(QStringLiteral("Quit Tarnwick"), C::quit, ctrl(Qt::Key_Q)),
         }},
        {QStringLiteral("Edit"),
         {
             item(QStringLiteral("Undo"), C::undo, ctrl(Qt::Key_Z)),
             item(QStringLiteral("Redo"), C::redo, ctrl(Qt::Key_Z, Qt::ShiftModifier)),
             separator(),
             item(QStringLiteral("Cut"), C::cut, ctrl(Qt::Key_X)),
             item(QStringLiteral("Copy"), C::copy, ctrl(Qt::Key_C)),
             item(QStringLiteral("Paste"), C::paste, ctrl(Qt::Key_V)),
             // No key: Ctrl+Alt+Shift+V is grabbed for the whole desktop by
             // Pin from Clipboard, so it would never reach this window.
             item(QStringLiteral("Paste and Match Style"), C::pasteAsPlainText),
             item(QStringLiteral("Delete"), C::deleteSelection),
             item(QStringLiteral("Select All"), C::selectAll, ctrl(Qt::Key_A)),
         }},
        {QStringLiteral("Video"),
         {
             item(QStringLiteral("Watch Video"), C::watchVideo),
             item(QStringLiteral("Change Video URL…"), C::promptVideo),
             separator(),
             item(QStringLiteral("Close Video Window"), C::closeVideo),
         }},
        {QStringLiteral("Translate"), {item(QStringLiteral("Open Translator"), C::openTranslator)}},
        {QStringLiteral("View"),
         {
             item(QStringLiteral("Toggle Screen Drawing"), C::toggleScreenDraw),
             item(QStringLiteral("Live Pin…"), C::livePin),
             item(QStringLiteral("Repeat Last Snip"), C::repeatSnip),
             item(QStringLiteral("Snip in 3 Seconds"), C::delayedSnip),
             item(QStringLiteral("Scrolling Screenshot…"), C::scrollingSnip),
             item(QStringLiteral("Pin from Clipboard"), C::pinClipboard),
             item(QStringLiteral("Pin a File…"), C::pinFile),
             item(QStringLiteral("Compare Last Two Pins"), C::comparePins),
             separator(),
             item(QStringLiteral("Floating Notes"), C::toggleNotes),
             item(QStringLiteral("Mini Calendar"), C::toggleCalendar),
             separator(),
             item(QStringLiteral("Show All Actions"), C::showActions, ctrl(Qt::Key_K)),
             separator(),
             item(QStringLiteral("Enter Full Screen"), C::toggleFullScreen, QKeySequence(Qt::Key_F11)),
         }},
        {QStringLiteral("Window"),
         {
             item(QStringLiteral("Place Window with Mouse"), C::placeWindow),
             separator(),
             item(QStringLiteral("Minimize"), C::minimize, ctrl(Qt::Key_M)),
             item(QStringLiteral("Maximize"), C::zoom),
             separator(),
             item(QStringLiteral("Close"), C::close, ctrl(Qt::Key_W)),
         }},
        {QStringLiteral("Help"),
         {
             item(QStringLiteral("Quick Start"), C::showQuickStart, ctrl(Qt::Key_Question)),
             item(QStringLiteral("Permissions & Relaunch"), C::showPermissionsHelp),
             item(QStringLiteral("Known Limitations"), C::showKnownLimitations),
             separator(),
             item(QStringLiteral("Copy Diagnostics"), C::copyDiagnostics),
             item(QStringLiteral("Contact Support"), C::contactSupport),
         }},
    };
}

// The actions belong to actionOwner_, not to a window or menu bar, so they survive the closing of
// any window that carries them. Destroying the owner deletes them, and Qt then takes them off the
// widgets they were added to.
MainMenuShortcuts::MainMenuShortcuts(std::function<void(MainMenuCommand)> target, QObject* parent)
    : QObject(parent), target_(std::move(target)), menus_(MainMenuBuilder::build()),
      actionOwner_(std::make_unique<QObject>()) {
    for (const MainMenu& menu : menus_) {
        for (const MainMenuItem& entry : menu.items) {
            if (entry.separator) continue;
            // An ampersand in a title is shown, never taken for a mnemonic
            // ("Permissions & Relaunch").
            auto* a = new QAction(QString(entry.title).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                  actionOwner_.get());
            a->setShortcut(entry.key);
            // The key fires while a window carrying the action is active, so attach() alone
            // decides where the shortcuts work.
            a->setShortcutContext(Qt::WindowShortcut);
            // Without this, Qt may guess a role from titles such as "About" or "Quit" and move the
            // item to another menu on platforms with a native application menu.
            a->setMenuRole(QAction::NoRole);
            connect(a, &QAction::triggered, this, [this, command = entry.command] { run(command); });
            actions_.emplace_back(entry.command, a);
        }
    }
    // Windows already on screen have had their Show event, so the filter installed below would
    // miss them until they are shown again.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) attach(w);
    }
    qApp->installEventFilter(this);
}

// qApp is null when the application object was destroyed first; there is then no filter left to
// remove.
MainMenuShortcuts::~MainMenuShortcuts() {
    if (qApp) qApp->removeEventFilter(this);
}

QAction* MainMenuShortcuts::action(MainMenuCommand command) const {
    for (const auto& [c, a] : actions_) {
        if (c == command) return a;
    }
    return nullptr;
}

// Safe to repeat for the same window: actions it already carries are left alone, so hiding and
// showing it adds nothing twice. Child widgets, whose Show events arrive here as well, are turned
// away by isWindow().
void MainMenuShortcuts::attach(QWidget* window) {
    if (!window || !window->isWindow() || !MenuKeyScope::takesMenuKeys(window)) return;
    const QList<QAction*> present = window->actions();
    for (const auto& [command, a] : actions_) {
        if (!a->shortcut().isEmpty() && !present.contains(a)) window->addAction(a);
    }
}

// Returning false lets the event go on to its widget; the filter merely observes.
bool MainMenuShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) attach(static_cast<QWidget*>(watched));
    return false;
}

// The bar belongs to `parent`. Each lookup of an action succeeds because the actions were made
// from the same menus_ that are walked here.
QMenuBar* MainMenuShortcuts::createMenuBar(QWidget* parent) const {
    auto* bar = new QMenuBar(parent);
    for (const MainMenu& menu : menus_) {
        QMenu* m = bar->addMenu(menu.title);
        for (const MainMenuItem& entry : menu.items) {
            if (entry.separator) {
                m->addSeparator();
                continue;
            }
            m->addAction(action(entry.command));
        }
        // An item is enabled exactly while its command finds a receiver;
        // closing the menu enables the shortcuts again.
        connect(m, &QMenu::aboutToShow, m, [this, m] {
            // Limited to the actions of the menu being opened, so shortcuts from the other menus
            // keep working meanwhile.
            for (const auto& [command, a] : actions_) {
                if (m->actions().contains(a)) a->setEnabled(hasReceiver(command));
            }
        });
        // A disabled action ignores its shortcut too. Were Copy left greyed after a look at the
        // menu with no text field focused, Ctrl+C would stay dead in a field focused later.
        connect(m, &QMenu::aboutToHide, m, [this, m] {
            for (const auto& [command, a] : actions_) {
                if (m->actions().contains(a)) a->setEnabled(true);
            }
        });
    }
    return bar;
}

// Has to stay in step with run(): a test that differs would grey out a working item or offer one
// that does nothing.
bool MainMenuShortcuts::hasReceiver(MainMenuCommand command) const {
    if (MainMenuBuilder::goesToTarget(command)) return static_cast<bool>(target_);
    const QWidget* focus = QApplication::focusWidget();
    switch (command) {
        case C::about: return true;
        case C::pasteAsPlainText: return hasSlot(focus, "insertPlainText(QString)") || hasSlot(focus, "paste()");
        case C::deleteSelection: return hasSlot(focus, "cut()");
        case C::toggleFullScreen:
        case C::minimize:
        case C::zoom:
        case C::close: return windowCommandReceiver(command) != nullptr;
        default: return hasSlot(focus, editSlot(command));
    }
}

void MainMenuShortcuts::run(MainMenuCommand command) {
    if (MainMenuBuilder::goesToTarget(command)) {
        if (target_) target_(command);
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    // The About box takes any active window as its parent, whereas a window command gets null
    // unless its window passes the checks.
    QWidget* window = isWindowCommand(command) ? windowCommandReceiver(command) : QApplication::activeWindow();
    switch (command) {
        case C::about: {
            // Modal to its window only, as every alert of ours: a shortcut
            // pressed while it is up still reaches its overlay.
            auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Tarnwick"),
                                        QStringLiteral("Tarnwick ") + AppInfo::version(), QMessageBox::Ok, window);
            box->setWindowFlags(alertWindowFlags());
            // show() returns at once, so the box has to free itself when it is closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
            box->show();
            return;
        }
        case C::pasteAsPlainText:
            // Tried first so that this editor's own plain paste is used and not the general slot.
            // The last fallback, paste(), serves widgets such as QLineEdit, which hold plain text
            // anyway.
            if (auto* editor = qobject_cast<SafePasteTextEdit*>(focus)) {
                editor->pastePlainText();
            } else if (hasSlot(focus, "insertPlainText(QString)")) {
                QMetaObject::invokeMethod(focus, "insertPlainText",
                                          Q_ARG(QString, QGuiApplication::clipboard()->text()));
            } else if (hasSlot(focus, "paste()")) {
                QMetaObject::invokeMethod(focus, "paste");
            }
            return;
        case C::deleteSelection:
            // Text widgets delete their selection on the Delete key.
            if (hasSlot(focus, "cut()")) {
                // Having cut() marks the widget as an editor, but calling it would overwrite the
                // clipboard; a Delete key does not. sendEvent() delivers before it returns, so the
                // events may live on the stack.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
                QApplication::sendEvent(focus, &press);
                QApplication::sendEvent(focus, &release);
            }
            return;
        case C::toggleFullScreen:
            // Flips the full-screen bit and keeps the others: a maximized window that enters and
            // leaves full screen is maximized again.
            if (window) window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
            return;
        case C::minimize:
            if (window) window->showMinimized();
            return;
        case C::zoom:
            if (window) window->setWindowState(window->windowState() ^ Qt::WindowMaximized);
            return;
        case C::close:
            // Through the window system, as its close button does, so that
            // a window that only hides on its close button hides here too.
            if (!window) return;
            // A widget whose native window has not been created has no handle and is closed
            // directly.
            if (QWindow* handle = window->windowHandle())
                handle->close();
            else
                window->close();
            return;
        default:
            if (const char* slot = editSlot(command); slot && hasSlot(focus, slot)) {
                // The lookup needs the signature, invokeMethod() the bare name: "undo()" loses its
                // last two characters and becomes "undo".
                const QByteArray name = QByteArray(slot).chopped(2);
                QMetaObject::invokeMethod(focus, name.constData());
            }
            return;
    }
}

}  // namespace tolva
