#include "notes/notes_content_view.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "core/notes_file_store.h"
#include "notes/notes_drag_view.h"
#include "notes/notes_text_edit.h"
#include "notes/notes_text_status.h"
#include "support/icon_registry.h"
#include "support/safe_paste_text_edit.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

constexpr int kSliderSteps = 1000;
constexpr int kFontPointSize = 15;
constexpr int kTextInset = 16;

int sliderValue(double opacity) { return int(std::lround(opacity * kSliderSteps)); }

QToolButton* barButton(const QString& title, const QString& symbol, const QString& help, const QColor& tint,
                       QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setIcon(IconRegistry::icon(symbol, tint));
    button->setIconSize(QSize(14, 14));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    return button;
}

}  // namespace

// The note's paper: the text background at the chosen opacity, a thin
// separator-coloured border, no rounding.
class NotesContentView::Paper final : public QWidget {
public:
    explicit Paper(NotesContentView* owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor paper = palette().color(QPalette::Base);
        paper.setAlphaF(float(owner_->backgroundOpacity()));
        p.fillRect(rect(), paper);
        QColor border = palette().color(QPalette::Mid);
        border.setAlphaF(0.65f);
        p.setPen(border);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    NotesContentView* owner_;
};

std::unique_ptr<QTextDocument> NotesContentView::makeDocument() {
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    return document;
}

NotesContentView::NotesContentView(QTextDocument& document, const std::optional<QString>& text,
                                   double backgroundOpacity, QWidget* parent)
    : QWidget(parent), backgroundOpacity_(std::clamp(backgroundOpacity, kMinimumOpacity, kMaximumOpacity)) {
    // Back to front: paper, strips, bar, editor, placeholder.
    paper_ = new Paper(this);
    topFrame_ = new NotesDragView(this);
    leftFrame_ = new NotesDragView(this);
    rightFrame_ = new NotesDragView(this);
    bottomBar_ = new NotesDragView(this);

    auto* editor = new NotesTextEdit(this);
    textView_ = editor;
    // Before the rest of the set-up, which goes to the editor's document.
    textView_->setDocument(&document);
    document.documentLayout()->setPaintDevice(textView_->viewport());
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setUndoRedoEnabled(true);
    textView_->setTabChangesFocus(false);
    textView_->setAccessibleName(QStringLiteral("Note"));
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textView_->document()->setDocumentMargin(kTextInset);
    QFont font = textView_->font();
    font.setPixelSize(kFontPointSize);
    textView_->setFont(font);
    QPalette editorPalette = textView_->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    textView_->setPalette(editorPalette);
    textView_->viewport()->setAutoFillBackground(false);
    if (text) fill(*text);
    // What pastes in stays within what the note's file may hold (counted in
    // characters: a byte each for most notes).
    editor->refusePaste = [this](const QString& pasted) {
        const QTextCursor caret = textView_->textCursor();
        const qint64 after = qint64(textView_->noteLength()) -
                             (textView_->notePosition(caret.selectionEnd()) -
                              textView_->notePosition(caret.selectionStart())) +
                             pasted.size();
        if (after <= NotesFileStore::kMaximumBytes) return QString();
        return QStringLiteral("Nothing pasted: the note would grow past %1, the most it can hold")
            .arg(QLocale().formattedDataSize(NotesFileStore::kMaximumBytes, 0));
    };
    connect(editor, &SafePasteTextEdit::pasteRefused, this, [this](const QString& reason) {
        if (onPasteRefused) onPasteRefused(reason);
    });

    placeholder_ = new QLabel(QStringLiteral("Start typing…"), this);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setFont(font);
    placeholder_->setForegroundRole(QPalette::PlaceholderText);

    buildBar();

    // Before the view's own handling of a change (and before textChanged).
    recountAllWords();
    connect(textView_->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { recountWords(position, added); });
    connect(textView_, &QPlainTextEdit::textChanged, this, [this] {
        updateTextStatus();
        if (settingText_) return;
        if (!rest_.isEmpty()) {
            editedWhileFilling_ = true;  // told once the whole note is in
            return;
        }
        if (onEdit) onEdit();
    });
    updateTextStatus();
}

QPlainTextEdit* NotesContentView::textView() const { return textView_; }

QString NotesContentView::noteText() const { return textView_->noteText(); }

NotesContentView::~NotesContentView() {
    // A note still coming in is not the whole note: the store keeps its own.
    if (rest_.isEmpty() && onClosing) onClosing();
    // The document may outlive the editor: nothing of this view may hear of
    // it, nor draw with the editor's viewport, once they are gone.
    QTextDocument* document = textView_->document();
    document->disconnect(this);
    document->documentLayout()->setPaintDevice(nullptr);
}

void NotesContentView::buildBar() {
    auto* row = new QHBoxLayout(bottomBar_);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    auto* icon = new QLabel(bottomBar_);
    icon->setPixmap(QPixmap::fromImage(IconRegistry::image(
        QStringLiteral("circle.lefthalf.filled"), QSize(14, 14), TolvaTheme::notes(), devicePixelRatioF())));
    icon->setAccessibleDescription(QStringLiteral("Note paper opacity"));
    row->addWidget(icon);

    opacitySlider_ = new QSlider(Qt::Horizontal, bottomBar_);
    opacitySlider_->setRange(sliderValue(kMinimumOpacity), sliderValue(kMaximumOpacity));
    opacitySlider_->setValue(sliderValue(backgroundOpacity_));
    opacitySlider_->setFixedWidth(96);
    opacitySlider_->setFocusPolicy(Qt::NoFocus);
    opacitySlider_->setToolTip(QStringLiteral("Note paper opacity"));
    opacitySlider_->setAccessibleName(QStringLiteral("Note paper opacity"));
    connect(opacitySlider_, &QSlider::valueChanged, this, &NotesContentView::opacityChanged);
    row->addWidget(opacitySlider_);

    row->addStretch(1);

    statusLabel_ = new QLabel(bottomBar_);
    statusLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = statusLabel_->font();
    small.setPixelSize(11);
    statusLabel_->setFont(small);
    statusLabel_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(statusLabel_);

    saveButton_ = barButton(QStringLiteral("Save…"), QStringLiteral("square.and.arrow.down"),
                            QStringLiteral("Save a copy of the note"), TolvaTheme::calendar(), bottomBar_);
    connect(saveButton_, &QToolButton::clicked, this, [this] {
        if (onSave) onSave();
    });
    row->addWidget(saveButton_);

    clearButton_ = barButton(QStringLiteral("Clear"), QStringLiteral("trash"),
                             QStringLiteral("Clear the note"), TolvaTheme::danger(), bottomBar_);
    connect(clearButton_, &QToolButton::clicked, this, [this] {
        if (onClear) onClear();
    });
    row->addWidget(clearButton_);
}

void NotesContentView::resizeEvent(QResizeEvent*) { layoutViews(); }

void NotesContentView::layoutViews() {
    const int w = width(), h = height();
    const int middleTop = kTopFrameInset;
    const int middleHeight = std::max(0, h - kTopFrameInset - kBarHeight);
    topFrame_->setGeometry(0, 0, w, kTopFrameInset);
    bottomBar_->setGeometry(0, h - kBarHeight, w, kBarHeight);
    leftFrame_->setGeometry(0, middleTop, kFrameInset, middleHeight);
    rightFrame_->setGeometry(w - kFrameInset, middleTop, kFrameInset, middleHeight);
    const QRect paper(kFrameInset, middleTop, std::max(0, w - 2 * kFrameInset), middleHeight);
    paper_->setGeometry(paper);
    textView_->setGeometry(paper.adjusted(1, 1, -1, -1));
    placeholder_->adjustSize();
    placeholder_->move(paper.x() + kTextInset + 1, paper.y() + kTextInset + 1);
}

void NotesContentView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Light and dark palettes resolve to other colours: repaint the paper and
    // the strips.
    if (event->type() == QEvent::PaletteChange) update();
}

void NotesContentView::setBackgroundOpacity(double opacity) {
    backgroundOpacity_ = opacity;
    const QSignalBlocker block(opacitySlider_);
    opacitySlider_->setValue(sliderValue(opacity));
    paper_->update();
}

void NotesContentView::opacityChanged(int value) {
    backgroundOpacity_ = std::clamp(double(value) / kSliderSteps, kMinimumOpacity, kMaximumOpacity);
    paper_->update();
    if (onOpacityChange) onOpacityChange(backgroundOpacity_);
}

int NotesContentView::wordsAdded(const QTextBlock& block) {
    return NotesTextStatus::wordCount(block.text()) - (splitsWord(block) ? 1 : 0);
}

void NotesContentView::recountAllWords() {
    blockWords_.clear();
    words_ = 0;
    const QTextDocument* document = textView_->document();
    blockWords_.reserve(size_t(document->blockCount()));
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        blockWords_.push_back(wordsAdded(block));
        words_ += blockWords_.back();
    }
}

// The edit lies within [position, position + added) of the document as it
// is now: the paragraphs before it are as they were, and those after it are
// the old ones shifted by the paragraphs it added or took away. So the old
// counts of the paragraphs it touched (and of the one after, whose cut word
// depends on the paragraph before it) give way to new ones.
void NotesContentView::recountWords(int position, int added) {
    const QTextDocument* document = textView_->document();
    const QTextBlock first = document->findBlock(position);
    QTextBlock last = document->findBlock(position + added);
    if (!last.isValid()) last = document->lastBlock();
    if (!first.isValid() || blockWords_.empty()) {
        recountAllWords();
        return;
    }
    const qsizetype from = first.blockNumber();
    const qsizetype grown = qsizetype(document->blockCount()) - qsizetype(blockWords_.size());
    qsizetype to = last.blockNumber() + 1;  // the new paragraphs [from, to), and the next one
    if (last.next().isValid()) ++to;
    const qsizetype oldTo = to - grown;
    if (oldTo < from || oldTo > qsizetype(blockWords_.size())) {
        recountAllWords();
        return;
    }
    for (qsizetype i = from; i < oldTo; ++i) words_ -= blockWords_[size_t(i)];
    std::vector<int> counts;
    counts.reserve(size_t(to - from));
    QTextBlock block = first;
    for (qsizetype i = from; i < to; ++i, block = block.next()) {
        counts.push_back(wordsAdded(block));
        words_ += counts.back();
    }
    const auto at = blockWords_.begin() + from;
    if (oldTo - from == to - from) {
        std::copy(counts.begin(), counts.end(), at);
    } else {
        blockWords_.erase(at, blockWords_.begin() + oldTo);
        blockWords_.insert(blockWords_.begin() + from, counts.begin(), counts.end());
    }
}

void NotesContentView::updateTextStatus() {
    placeholder_->setVisible(textView_->document()->isEmpty());
    statusLabel_->setText(NotesTextStatus::forCount(words_));
}

bool NotesContentView::splitsWord(const QTextBlock& block) {
    if (!NotesTextEdit::joinsPrevious(block) || block.length() < 2) return false;
    const QTextBlock before = block.previous();
    const QString head = block.text().left(1);
    return before.length() >= 2 && !head.at(0).isSpace() && !before.text().back().isSpace();
}

void NotesContentView::setTextSilently(const QString& text) {
    fill(text);
    updateTextStatus();
}

void NotesContentView::fill(const QString& text) {
    rest_.clear();
    editedWhileFilling_ = false;
    const qsizetype first = pieceEnd(text, 0);
    settingText_ = true;
    // Undo would hold every piece as an edit of the user's.
    textView_->setUndoRedoEnabled(false);
    textView_->setPlainText(QString());
    QTextCursor start(textView_->document());
    textView_->insertNoteText(start, QStringView(text).left(first));
    if (first < text.size()) {
        rest_ = text.mid(first);
        fillPoint_ = QTextCursor(textView_->document());
        fillPoint_.movePosition(QTextCursor::End);
        fillPoint_.setKeepPositionOnInsert(true);
        QMetaObject::invokeMethod(this, &NotesContentView::fillMore, Qt::QueuedConnection);
    } else {
        textView_->setUndoRedoEnabled(true);
    }
    textView_->moveCursor(QTextCursor::Start);
    settingText_ = false;
}

qsizetype NotesContentView::pieceEnd(const QString& text, qsizetype from) {
    // At most `kFillLines` lines: each is a paragraph of the document, and
    // making one costs far more than its characters do (a million short
    // lines would hold the program for seconds at once).
    const qsizetype limit = std::min(text.size(), from + kFillPiece);
    qsizetype lines = 0;
    for (qsizetype i = from; i < limit; ++i) {
        const QChar c = text.at(i);
        const bool lineEnd = c == u'\n' || (c == u'\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n'));
        if (lineEnd && ++lines == kFillLines) return i + 1;
    }
    if (text.size() - from <= kFillPiece) return text.size();
    // Whole lines where there are lines, else after a white space; never
    // between the halves of a character or of a "\r\n".
    qsizetype end = from + kFillPiece;
    const qsizetype before = text.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (before >= from + kFillPiece / 2) return before + 1;
    for (qsizetype i = end; i > from + kFillPiece / 2; --i) {
        if (text.at(i - 1).isSpace() && text.at(i - 1) != u'\r') return i;
    }
    while (end < text.size() && (text.at(end - 1).isHighSurrogate() || text.at(end - 1) == u'\r')) ++end;
    return end;
}

void NotesContentView::fillMore() {
    if (rest_.isEmpty()) return;
    const qsizetype end = pieceEnd(rest_, 0);
    settingText_ = true;
    // A fresh cursor: text typed at the fill point moved its anchor along.
    QTextCursor at(textView_->document());
    at.setPosition(fillPoint_.position());
    textView_->insertNoteText(at, QStringView(rest_).left(end));
    fillPoint_.setPosition(at.position());
    settingText_ = false;
    rest_.remove(0, end);
    if (!rest_.isEmpty()) {
        QMetaObject::invokeMethod(this, &NotesContentView::fillMore, Qt::QueuedConnection);
        return;
    }
    rest_.squeeze();
    fillPoint_ = QTextCursor();
    textView_->setUndoRedoEnabled(true);
    if (caretWhenFilled_ && !editedWhileFilling_) placeCaret(*caretWhenFilled_);
    caretWhenFilled_.reset();
    if (std::exchange(editedWhileFilling_, false) && onEdit) onEdit();
}

void NotesContentView::placeCaret(int position) {
    if (!rest_.isEmpty()) {
        caretWhenFilled_ = position;
        // Typing before the rest is in goes after the whole note.
        QTextCursor caret(textView_->document());
        caret.setPosition(fillPoint_.position());
        textView_->setTextCursor(caret);
        textView_->ensureCursorVisible();
        return;
    }
    QTextCursor caret = textView_->textCursor();
    caret.setPosition(textView_->documentPosition(std::max(position, 0)));
    textView_->setTextCursor(caret);
    textView_->ensureCursorVisible();
}

int NotesContentView::caretPosition() const {
    if (!rest_.isEmpty() && caretWhenFilled_) return *caretWhenFilled_;
    return textView_->notePosition(textView_->textCursor().position());
}

}  // namespace tolva
