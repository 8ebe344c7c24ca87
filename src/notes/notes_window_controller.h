#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "common/i_notes_window_controller.h"
#include "common/kept_panel.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"

class QTextDocument;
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
class NotesSpellChecking;
class NotesStore;
class SettingsStore;

// The floating notepad: a small titled window above ordinary windows on
// every desktop, built on first show. Its close button hides it; hiding
// writes the note at once and gives the focus back. The spelling dictionary
// (megabytes of word lists) is let go once the window has been hidden for
// `kDictionaryKeepSeconds` and asked for again at the next showing; a window
// hidden that long goes too (`KeptPanel::dropWhenLongHidden`) and is built
// again with the note and the caret's place, as is one another program
// destroyed (`KeptPanel::rebuildWhenDestroyed`).
class NotesWindowController final : public QObject, public INotesWindowController {
public:
    // The saved frame of the window in the user defaults.
    static const QString frameKey;
    // Where the caret was in the note when the program last let it go, with
    // the note's length then: "<position> <length>".
    static const QString caretKey;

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
        // The dictionary of the user's language, asked for (on a thread of
        // its own) when the window shows without one; none (or no answer)
        // means no spell checking.
        std::function<std::unique_ptr<ISpellChecker>()> spellChecker = {};
    };

    static constexpr double kDictionaryKeepSeconds = 30;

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
    bool isNoteEmpty() const override;
    QString noteFilePath() const override;
    QMetaObject::Connection observeNote(QObject* context, std::function<void()> changed) override;

    QWidget* panel() const;
    NotesContentView* content() const { return content_; }
    // The spell checking of the note; none while no dictionary is held.
    NotesSpellChecking* spelling() const;
    NotesStore& notes() { return *notes_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensurePanel();
    // Lets the window go, keeping the caret's place for the next one.
    void dropPanel();
    void ensureSpelling();
    // The caret's place in the note, kept for the next run.
    void keepCaret();
    // Where the caret goes in a window built for the first time in a run:
    // where it was when the last run let the note go, or the end of the note.
    int firstCaret() const;
    // Once per run: the note's file could not be read (too large, not
    // UTF-8 text, not a file); the notepad starts a new note.
    void tellIfUnreadable();
    void releaseDictionaryLater();
    QRect defaultFrame() const;
    QRect initialFrame() const;

    Services s_;
    std::unique_ptr<NotesStore> notes_;
    // The editor's document: the note as the editor holds it and its undo
    // history, kept when the window is let go (before it, so that it goes
    // after the window).
    std::unique_ptr<QTextDocument> document_;
    std::unique_ptr<QWidget> panel_;
    NotesContentView* content_ = nullptr;
    // Where the caret was in a window let go while hidden.
    std::optional<int> caretKept_;
    KeptPanel keeper_;
    QPointer<NotesSpellChecking> spelling_;
    ScheduledTask dictionaryRelease_;
    bool toldUnreadable_ = false;
    std::thread dictionaryOpener_;
    bool dictionaryComing_ = false;
};

}  // namespace tolva
