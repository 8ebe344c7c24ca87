#include "notes/notes_window_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include "common/i_save_file_prompt.h"
#include "core/atomic_file.h"
#include "notes/notes_content_view.h"
#include "notes/notes_spell_checking.h"
#include "notes/notes_store.h"
#include "notes/notes_text_edit.h"
#include "notes/notes_window_geometry.h"
#include "platform/defaults_store.h"
#include "platform/linux/memory_return.h"
#include "platform/spell_checker.h"
#include "platform/window_system.h"
#include "platform/x11/x11_window_hints.h"
#include "support/alert.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/menu_key_scope.h"
#include "support/settings_store.h"
#include "support/tolva_theme.h"

namespace tolva {

const QString NotesWindowController::frameKey = QStringLiteral("Tarnwick.NotesWindow.v2");
const QString NotesWindowController::caretKey = QStringLiteral("Tarnwick.NotesCaret");

namespace {

constexpr double kOpacityTolerance = 0.001;

double resolvedOpacity(const SettingsStore& settings) {
    return std::clamp(settings.settings().notes.resolvedBackgroundOpacity(),
                      NotesContentView::kMinimumOpacity, NotesContentView::kMaximumOpacity);
}

}  // namespace

NotesWindowController::NotesWindowController(Services services, std::unique_ptr<NotesStore> notes)
    : s_(std::move(services)),
      notes_(std::move(notes)),
      keeper_({s_.scheduler, s_.defaults, s_.windowSystem, s_.focus}, frameKey, [this] { hide(); }),
      dictionaryRelease_(s_.scheduler) {
    // The note is written at every change and at hiding, and the caret's
    // place is kept; what goes with the window is its undo history and the
    // dictionary.
    keeper_.dropWhenLongHidden([this] { dropPanel(); });
    // A window another program destroyed is built again at the next
    // showing; the content gives its last edits to the store as it goes,
    // and they are written at once.
    keeper_.rebuildWhenDestroyed([this] {
        dropPanel();
        notes_->flush();
        if (onChange) onChange();
    });
}

void NotesWindowController::dropPanel() {
    if (!panel_) return;
    caretKept_ = content_->caretPosition();
    // A note still going in is read from the store again.
    const bool whole = content_->holdsWholeNote();
    // Its underlines come off the document while the view is whole.
    delete spelling_.data();
    content_ = nullptr;
    panel_.reset();  // the content gives its text to the store as it goes
    if (!whole) document_.reset();
}

NotesWindowController::~NotesWindowController() {
    // Its answer, posted to this controller, goes with it.
    if (dictionaryOpener_.joinable()) dictionaryOpener_.join();
}

QWidget* NotesWindowController::panel() const { return panel_.get(); }

bool NotesWindowController::isPanelVisible() const { return panel_ && panel_->isVisible(); }

QRect NotesWindowController::defaultFrame() const {
    return NotesWindowGeometry::defaultFrame(
        KeptPanel::visibleAreaUnder(s_.pointer ? s_.pointer() : QPoint()));
}

QRect NotesWindowController::initialFrame() const {
    return keeper_.savedFrame(NotesWindowGeometry::kMinimumSize).value_or(defaultFrame());
}

void NotesWindowController::ensurePanel() {
    if (panel_) return;
    panel_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                                    Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    panel_->setWindowTitle(QStringLiteral("Notes"));
    MenuKeyScope::takeMenuKeys(panel_.get(), MenuKeyScope::WindowCommands::closeOnly);
    panel_->setAccessibleName(QStringLiteral("Notes"));
    panel_->setMinimumSize(NotesWindowGeometry::kMinimumSize);
    // The paper shows what lies behind it only where something composes the
    // screen; without a compositor the window stays opaque.
    if (s_.windowSystem.compositorRunning()) panel_->setAttribute(Qt::WA_TranslucentBackground);
    panel_->setGeometry(initialFrame());
    panel_->winId();  // the native window exists before the hints go on
    X11WindowHints::makeStickyUtility(panel_->windowHandle());
    keeper_.watch(panel_.get());
    panel_->installEventFilter(this);

    // A document kept from the window let go holds the note and its undo
    // history; a new one takes the note from the store.
    std::optional<QString> text;
    if (!document_) {
        document_ = NotesContentView::makeDocument();
        text = notes_->text();
    }
    content_ = new NotesContentView(*document_, text, resolvedOpacity(s_.settings), panel_.get());
    content_->onEdit = [this] {
        notes_->edited([content = QPointer<NotesContentView>(content_)]() -> std::optional<QString> {
            if (!content || !content->holdsWholeNote()) return std::nullopt;
            return content->noteText();
        });
    };
    content_->onClosing = [this] { notes_->takeEdits(); };
    content_->onPasteRefused = [this](const QString& reason) {
        qCDebug(Log::app, "The notepad tells: %s", qUtf8Printable(reason));
        s_.hud.show(reason, 3.0, HUD::kDefaultFadeDuration);
    };
    content_->onOpacityChange = [this](double opacity) {
        AppSettings next = s_.settings.settings();
        next.notes.backgroundOpacity = opacity;
        s_.settings.setSettings(next);
    };
    content_->onSave = [this] { saveAs(); };
    content_->onClear = [this] { clearWithConfirmation(true); };
    notes_->onChange = [this](const QString& text) {
        // Cleared while the window is let go: the next one starts afresh.
        if (!content_) {
            document_.reset();
            return;
        }
        const QPlainTextEdit* editor = content_->textView();
        if (text.isEmpty() ? !editor->document()->isEmpty() : content_->noteText() != text)
            content_->setTextSilently(text);
    };
    notes_->onWriteFailed = [this](const QString& reason) {
        s_.hud.show(QStringLiteral("Could not save notes: ") + reason, 3.0, HUD::kDefaultFadeDuration);
    };
    content_->setGeometry(panel_->rect());
    content_->placeCaret(caretKept_ ? *caretKept_ : firstCaret());
    caretKept_.reset();
}

int NotesWindowController::firstCaret() const {
    const QStringList kept = s_.defaults.value(caretKey).toString().split(QLatin1Char(' '));
    bool position = false, length = false;
    const int at = kept.value(0).toInt(&position);
    const qsizetype size = kept.value(1).toLongLong(&length);
    // A note changed since (by another program) puts it at the end.
    const qsizetype now = notes_->text().size();
    if (position && length && size == now && at >= 0 && at <= now) return at;
    return std::numeric_limits<int>::max();
}

void NotesWindowController::keepCaret() {
    if (!content_ || !content_->holdsWholeNote()) return;
    const QString kept =
        QStringLiteral("%1 %2").arg(content_->caretPosition()).arg(content_->editor()->noteLength());
    if (s_.defaults.value(caretKey).toString() != kept) s_.defaults.setValue(caretKey, kept);
}

NotesSpellChecking* NotesWindowController::spelling() const { return spelling_.data(); }

namespace {

// What the notepad says of a note's file it could not read, or nothing.
std::optional<Alert> unreadableNoteAlert(const NotesFileContent& found, const QString& path) {
    const QLocale locale;
    QString what;
    switch (found.problem) {
        case NotesFileProblem::none:
            return std::nullopt;
        case NotesFileProblem::tooLarge:
            what = QStringLiteral("%1 holds %2; the notepad opens notes of up to %3.")
                       .arg(path, locale.formattedDataSize(found.bytes, 1),
                            locale.formattedDataSize(NotesFileStore::kMaximumBytes, 0));
            break;
        case NotesFileProblem::notText:
            what = QStringLiteral("%1 does not hold UTF-8 text.").arg(path);
            break;
        case NotesFileProblem::folder:
            what = QStringLiteral("%1 is a folder, not a file.").arg(path);
            break;
        case NotesFileProblem::notRegular:
            what = QStringLiteral("%1 is not a regular file.").arg(path);
            break;
        case NotesFileProblem::danglingLink:
            what = QStringLiteral("%1 is a link to a file that does not exist.").arg(path);
            break;
        case NotesFileProblem::readFailed:
            what = QStringLiteral("%1 could not be read: %2.").arg(path, found.systemError);
            break;
    }
    const bool tooLarge = found.problem == NotesFileProblem::tooLarge;
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.message = tooLarge ? QStringLiteral("The note is too large to open")
                             : QStringLiteral("The note could not be read");
    alert.informativeText = what + QStringLiteral(
                                       " The file is left as it is. What you type here starts a new note, "
                                       "and the %1 file is then kept beside it under another name.")
                                       .arg(tooLarge ? QStringLiteral("large") : QStringLiteral("old"));
    alert.buttons = {QStringLiteral("OK")};
    return alert;
}

}  // namespace

void NotesWindowController::tellIfUnreadable() {
    if (toldUnreadable_) return;
    const std::optional<Alert> alert = unreadableNoteAlert(notes_->found(), noteFilePath());
    if (!alert) return;
    toldUnreadable_ = true;
    QPointer<QObject> alive(this);
    s_.dialogs.ask(
        *alert,
        [this, alive](int) {
            if (!alive || !content_) return;
            // The keyboard goes back to the note, where the user types next.
            if (isPanelVisible()) s_.windowSystem.activateOwnWindow(panel_->windowHandle());
            content_->textView()->setFocus(Qt::OtherFocusReason);
        },
        panel_.get());
}

void NotesWindowController::ensureSpelling() {
    dictionaryRelease_.cancel();
    if (spelling_ || dictionaryComing_ || !content_ || !s_.spellChecker) return;
    // Opening a dictionary reads megabytes of word lists: off the GUI
    // thread, so that the window answers at once; the underlines come when
    // it is open.
    if (dictionaryOpener_.joinable()) dictionaryOpener_.join();
    dictionaryComing_ = true;
    dictionaryOpener_ = std::thread([this, open = s_.spellChecker] {
        auto checker = std::make_shared<std::unique_ptr<ISpellChecker>>(open());
        QMetaObject::invokeMethod(
            this,
            [this, checker] {
                dictionaryComing_ = false;
                if (spelling_ || !content_ || !*checker) return;
                spelling_ = new NotesSpellChecking(content_->textView(), std::move(*checker));
                // Hidden meanwhile for good: let go as it would have been.
                if (!isPanelVisible() && !dictionaryRelease_.isPending()) releaseDictionaryLater();
            },
            Qt::QueuedConnection);
    });
}

void NotesWindowController::releaseDictionaryLater() {
    dictionaryRelease_.start(kDictionaryKeepSeconds, [this] {
        if (isPanelVisible() || !spelling_) return;
        delete spelling_.data();
        // Its word lists were thousands of small blocks of the heap.
        MemoryReturn::trimHeap();
    });
}

void NotesWindowController::show() {
    ensurePanel();
    ensureSpelling();
    keeper_.rememberFrontmost();
    keeper_.placeForShowing(NotesWindowGeometry::kMinimumSize, defaultFrame());
    applyPreferences();
    panel_->show();
    panel_->raise();
    s_.windowSystem.activateOwnWindow(panel_->windowHandle());
    content_->textView()->setFocus(Qt::OtherFocusReason);
    // Over the notepad in front, so that the question takes the keyboard.
    tellIfUnreadable();
    if (onChange) onChange();
}

void NotesWindowController::hide() {
    if (!isPanelVisible()) return;
    notes_->flush();
    keepCaret();
    keeper_.hide();
    releaseDictionaryLater();
    if (onChange) onChange();
}

void NotesWindowController::flushNote() {
    notes_->flush();
    keepCaret();
}

void NotesWindowController::applyPreferences() {
    if (!content_) return;
    const double opacity = resolvedOpacity(s_.settings);
    if (std::abs(opacity - content_->backgroundOpacity()) > kOpacityTolerance)
        content_->setBackgroundOpacity(opacity);
}

bool NotesWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Beside what the keeper does with them, the content follows the size.
    if (watched == panel_.get() && event->type() == QEvent::Resize && content_)
        content_->setGeometry(panel_->rect());
    return false;
}

void NotesWindowController::saveAs() {
    // The copy holds the note as it is when the dialog opens.
    const QString text = content_ && content_->holdsWholeNote() ? content_->noteText() : notes_->text();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const ISaveFilePrompt::Request request{QStringLiteral("Save Notes"), QString(), folder,
                                           QStringLiteral("Notes.txt")};
    // The dialog and what follows it hand the keyboard back to the notepad,
    // not to the window the window manager would pick next.
    const FocusHolder previous = s_.focus.rememberHolder();
    QPointer<QObject> alive(this);
    s_.savePrompt.ask(panel_.get(), request, [this, alive, text, previous](std::optional<QString> path) {
        if (!alive) return;
        s_.focus.giveBack(previous);
        if (!path) return;
        const std::optional<AtomicFileError> error = AtomicFile::write(*path, text.toUtf8());
        if (!error) {
            s_.hud.show(QStringLiteral("Notes saved"), HUD::kDefaultDuration, HUD::kDefaultFadeDuration);
            return;
        }
        Alert alert;
        alert.style = AlertStyle::warning;
        alert.message = QStringLiteral("Could not save the note");
        alert.informativeText = error->message();
        alert.buttons = {QStringLiteral("OK")};
        s_.dialogs.ask(
            alert,
            [this, alive, previous](int) {
                if (alive) s_.focus.giveBack(previous);
            },
            panel_.get());
    });
}

void NotesWindowController::clearWithConfirmation(bool focusEditor) {
    const auto focusTheEditor = [this, focusEditor] {
        if (focusEditor && content_) content_->textView()->setFocus(Qt::OtherFocusReason);
    };
    if (notes_->text().isEmpty()) {
        focusTheEditor();
        return;
    }
    // Return cancels; "Clear" has no key.
    const Alert alert = Alert::destructiveQuestion(
        QStringLiteral("Clear the note?"),
        QStringLiteral(
            "This removes everything in the floating notepad. Any file you saved elsewhere is not affected."),
        QStringLiteral("Clear"));
    QPointer<QObject> alive(this);
    s_.dialogs.ask(
        alert,
        [this, alive, focusTheEditor](int response) {
            if (!alive || response != Alert::kFirstButton) return;
            notes_->clear();
            if (content_ && !content_->textView()->document()->isEmpty())
                content_->setTextSilently(QString());
            focusTheEditor();
        },
        panel_.get());
}

QString NotesWindowController::noteText() const { return notes_->text(); }

bool NotesWindowController::isNoteEmpty() const {
    // The editor holds the latest text once the whole note is in.
    if (content_ && content_->holdsWholeNote()) return content_->textView()->document()->isEmpty();
    return notes_->text().isEmpty();
}

QString NotesWindowController::noteFilePath() const { return notes_->fileStore().fileUrl().toLocalFile(); }

QMetaObject::Connection NotesWindowController::observeNote(QObject* context, std::function<void()> changed) {
    return QObject::connect(notes_.get(), &NotesStore::textChanged, context,
                            [changed = std::move(changed)] { changed(); });
}

}  // namespace tolva
