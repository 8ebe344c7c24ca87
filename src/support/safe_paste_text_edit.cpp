/*
 * Splits pastes by who holds the text. Text from the program itself or from a drop is inserted at
 * once; on the xcb platform, contents owned by another program are requested through a QtClipboard
 * reader and inserted in its callback, which may run after the editor has changed or gone. Text on
 * both ways passes admits(), where refusePaste can turn it away, and ends in the virtual
 * insertPasted(), after which the moved cursor is set back on the editor.
 */
#include "support/safe_paste_text_edit.h"

#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QTextCursor>

#include "platform/qt_clipboard.h"
#include "support/log.h"

namespace tolva {

SafePasteTextEdit::SafePasteTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

// Defined here, where QtClipboard is complete, because the unique_ptr members must be able to
// delete it.
SafePasteTextEdit::~SafePasteTextEdit() = default;

std::optional<QClipboard::Mode> SafePasteTextEdit::foreignMode(const QMimeData* source) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Elsewhere the platform's clipboard answers at once.
    if (!source || !clipboard || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    // The pointer tells the sources apart: data from a drop is neither of the clipboard's own
    // objects, so it yields no mode.
    if (source == clipboard->mimeData(QClipboard::Clipboard) && !clipboard->ownsClipboard())
        return QClipboard::Clipboard;
    if (clipboard->supportsSelection() && source == clipboard->mimeData(QClipboard::Selection) &&
        !clipboard->ownsSelection())
        return QClipboard::Selection;
    return std::nullopt;
}

QtClipboard& SafePasteTextEdit::reader(QClipboard::Mode mode) {
    std::unique_ptr<QtClipboard>& reader =
        mode == QClipboard::Selection ? selectionReader_ : clipboardReader_;
    if (!reader) reader = std::make_unique<QtClipboard>(mode);
    return *reader;
}

bool SafePasteTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    // Asking another program would wait on it; whether it has text is
    // known once the paste reads it.
    if (foreignMode(source)) return true;
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void SafePasteTextEdit::insertFromMimeData(const QMimeData* source) {
    if (const auto mode = foreignMode(source)) {
        pasteFromOtherProgram(*mode);
        return;
    }
    if (refusePaste && source && source->hasText() && !admits(source->text())) return;
    if (source && source->hasText() && !isReadOnly()) {
        // textCursor() returns a copy, so the caret moves only when setTextCursor() hands it back.
        QTextCursor cursor = textCursor();
        insertPasted(cursor, source->text());
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void SafePasteTextEdit::insertPasted(QTextCursor& at, const QString& text) { at.insertText(text); }

bool SafePasteTextEdit::admits(const QString& text) {
    if (!refusePaste) return true;
    const QString reason = refusePaste(text);
    if (reason.isEmpty()) return true;
    emit pasteRefused(reason);
    return false;
}

void SafePasteTextEdit::pastePlainText() {
    // Checked here because inserting through a cursor does not look at the editor's read-only
    // flag.
    if (isReadOnly()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    const QMimeData* contents = clipboard->mimeData(QClipboard::Clipboard);
    if (foreignMode(contents)) {
        pasteFromOtherProgram(QClipboard::Clipboard);
        return;
    }
    const QString text = clipboard->text(QClipboard::Clipboard);
    if (!admits(text)) return;
    QTextCursor cursor = textCursor();
    insertPasted(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void SafePasteTextEdit::pasteSelectionAt(int position) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (isReadOnly() || !clipboard || !clipboard->supportsSelection()) return;
    if (foreignMode(clipboard->mimeData(QClipboard::Selection))) {
        pasteFromOtherProgram(QClipboard::Selection, position);
        return;
    }
    const QString text = clipboard->text(QClipboard::Selection);
    if (text.isEmpty() || !admits(text)) return;
    QTextCursor cursor = textCursor();
    // characterCount() includes the closing paragraph separator: for abc it is 4, so the last
    // valid position is 3, and an empty document gives 0.
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    insertPasted(cursor, text);
    setTextCursor(cursor);
}

void SafePasteTextEdit::pasteFromOtherProgram(QClipboard::Mode mode, int position) {
    if (isReadOnly()) return;
    qCDebug(Log::app, "Reading what another program holds to paste it");
    // The answer may come after the editor is destroyed; the callback then finds a null pointer
    // and stops.
    const QPointer<SafePasteTextEdit> self(this);
    // One byte over the limit is asked for, so that a text of exactly 16777216 bytes arrives whole
    // and a longer one is reported as cut.
    reader(mode).read(
        {{QStringLiteral("text/plain"), kMaxPasteBytes + 1, true}}, kReadDeadlineMs,
        [self, position](ClipboardSnapshot snapshot) {
            if (!self || self->isReadOnly()) return;
            const auto text = snapshot.data.find(QStringLiteral("text/plain"));
            // A missing or empty text has three causes, told apart in this order: the read did not
            // complete, there are no formats at all, or there are formats but no text.
            if (text == snapshot.data.end() || text->second.isEmpty()) {
                if (!snapshot.complete) {
                    qCDebug(Log::app, "The owner of the clipboard did not answer; nothing was pasted");
                    emit self->pasteRefused(
                        QStringLiteral("Nothing pasted: the program holding the clipboard did not answer"));
                } else if (snapshot.formats.isEmpty()) {
                    emit self->pasteRefused(QStringLiteral("Nothing pasted: the clipboard is empty"));
                } else {
                    qCDebug(Log::app) << "No plain text to paste among" << snapshot.formats;
                    emit self->pasteRefused(
                        QStringLiteral("Nothing pasted: the clipboard holds no plain text"));
                }
                return;
            }
            if (snapshot.cut.count(text->first)) {
                qCWarning(Log::app, "The text to paste is too large; nothing was pasted");
                emit self->pasteRefused(QStringLiteral("Nothing pasted: the text is over %1")
                                            .arg(QLocale().formattedDataSize(kMaxPasteBytes, 0)));
                return;
            }
            const QString pasted = QString::fromUtf8(text->second);
            if (!self->admits(pasted)) return;
            // The cursor is taken now, not when the paste was asked for, so without a position the
            // text goes where the caret stands on arrival. A given position is clamped because the
            // document may have shrunk since.
            QTextCursor cursor = self->textCursor();
            if (position >= 0)
                cursor.setPosition(std::clamp(position, 0, self->document()->characterCount() - 1));
            self->insertPasted(cursor, pasted);
            self->setTextCursor(cursor);
            self->ensureCursorVisible();
            qCDebug(Log::app, "Pasted what another program holds");
        });
}

}  // namespace tolva
