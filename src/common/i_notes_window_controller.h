#pragma once

#include <functional>

#include <QMetaObject>
#include <QString>

class QObject;

namespace tolva {

// The floating notepad and its store.
class INotesWindowController {
public:
    virtual ~INotesWindowController() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void applyPreferences() = 0;
    virtual bool isPanelVisible() const = 0;
    // Cancels the note's delayed save and writes it now.
    virtual void flushNote() = 0;
    // Asks for a file and writes a copy of the note there.
    virtual void saveAs() = 0;
    // Asks "Clear the note?" unless the note is empty, then clears it;
    // `focusEditor` then puts the keyboard focus into the notepad.
    virtual void clearWithConfirmation(bool focusEditor) = 0;
    virtual QString noteText() const = 0;
    // Whether the note is empty, without copying it (it may be megabytes).
    virtual bool isNoteEmpty() const { return noteText().isEmpty(); }
    // The file the note is kept in.
    virtual QString noteFilePath() const = 0;
    // Calls `changed` after every change of the note, while `context` lives.
    virtual QMetaObject::Connection observeNote(QObject* context, std::function<void()> changed) = 0;

    std::function<void()> onChange;
};

}  // namespace tolva
