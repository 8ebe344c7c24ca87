#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "common/i_notes_window_controller.h"
#include "common/kept_panel.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"

class QWidget;

namespace tolva {

class Dialogs;
class FocusRestorer;
class HUD;
class IDefaultsStore;
class ISaveFilePrompt;
class ISpellChecker;
class IWindowSystem;
class NotesContentView;
class NotesStore;
class SettingsStore;

// The floating notepad: a small titled window above ordinary windows on
// every desktop, built on first show and then only hidden. Its close button
// hides it; hiding writes the note at once and gives the focus back.
class NotesWindowController final : public QObject, public INotesWindowController {
public:
    // The saved frame of the window in the user defaults.
    static const QString frameKey;

    struct Services {
        SettingsStore& settings;
        IScheduler& scheduler;
        FocusRestorer& focus;
        IWindowSystem& windowSystem;
        Dialogs& dialogs;
        HUD& hud;
        IDefaultsStore& defaults;
        ISaveFilePrompt& savePrompt;
        // The pointer in Qt's screen coordinates, to open on the display under it.
        std::function<QPoint()> pointer;
        // The dictionary of the user's language, asked for once, when the
        // window is built; none (or no answer) means no spell checking.
        std::function<std::unique_ptr<ISpellChecker>()> spellChecker = {};
    };

    NotesWindowController(Services services, std::unique_ptr<NotesStore> notes);
    ~NotesWindowController() override;

    void show() override;
    void hide() override;
    void applyPreferences() override;
    bool isPanelVisible() const override;
    void flushNote() override;

    void saveAs() override;
    void clearWithConfirmation(bool focusEditor) override;
    QString noteText() const override;
    QString noteFilePath() const override;
    QMetaObject::Connection observeNote(QObject* context, std::function<void()> changed) override;

    QWidget* panel() const;
    NotesContentView* content() const { return content_; }
    NotesStore& notes() { return *notes_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensurePanel();
    QRect defaultFrame() const;
    QRect initialFrame() const;

    Services s_;
    std::unique_ptr<NotesStore> notes_;
    std::unique_ptr<QWidget> panel_;
    NotesContentView* content_ = nullptr;
    KeptPanel keeper_;
};

}  // namespace tolva
