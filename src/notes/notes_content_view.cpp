#include "notes/notes_content_view.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

#include "support/safe_paste_text_edit.h"
#include <QSlider>
#include <QToolButton>

#include "notes/notes_drag_view.h"
#include "notes/notes_text_status.h"
#include "support/icon_registry.h"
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

NotesContentView::NotesContentView(const QString& text, double backgroundOpacity, QWidget* parent)
    : QWidget(parent), backgroundOpacity_(std::clamp(backgroundOpacity, kMinimumOpacity, kMaximumOpacity)) {
    // Back to front: paper, strips, bar, editor, placeholder.
    paper_ = new Paper(this);
    topFrame_ = new NotesDragView(this);
    leftFrame_ = new NotesDragView(this);
    rightFrame_ = new NotesDragView(this);
    bottomBar_ = new NotesDragView(this);

    textView_ = new SafePasteTextEdit(this);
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
    textView_->setPlainText(text);

    placeholder_ = new QLabel(QStringLiteral("Start typing…"), this);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setFont(font);
    placeholder_->setForegroundRole(QPalette::PlaceholderText);

    buildBar();

    connect(textView_, &QPlainTextEdit::textChanged, this, [this] {
        updateTextStatus();
        if (!settingText_ && onTextChange) onTextChange(textView_->toPlainText());
    });
    updateTextStatus();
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

void NotesContentView::updateTextStatus() {
    const QString text = textView_->toPlainText();
    placeholder_->setVisible(text.isEmpty());
    statusLabel_->setText(NotesTextStatus::text(text));
}

void NotesContentView::setTextSilently(const QString& text) {
    settingText_ = true;
    textView_->setPlainText(text);
    settingText_ = false;
    updateTextStatus();
}

}  // namespace tolva
