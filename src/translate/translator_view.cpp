/*
 * Builds the translator window's widgets and keeps them in step with the model. User input travels
 * from a widget signal to a model setter or command; the model's changes come back through
 * refresh, which rereads the whole state. Because refresh writes to the same widgets that report
 * input, it blocks their signals while doing so, or each update would return to the model as a new
 * edit. The header and footer must be built before the constructor connects their controls. The
 * painting helpers at the top give the window and its two panes a shared tint.
 */
#include "translate/translator_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

#include "support/safe_paste_text_edit.h"
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/translate_languages.h"
#include "support/icon_registry.h"
#include "support/tolva_theme.h"
#include "translate/translation_text.h"
#include "translate/translator_model.h"

namespace tolva {

namespace {

QFont withPixelSize(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

// A soft wash of the translate colour from the top-left to the bottom-right.
void paintWash(QPainter& painter, const QRectF& rect, double strength) {
    // The tint fades unevenly: a strength of 0.06 gives an opacity of 0.06 in the first corner,
    // 0.021 halfway and nothing in the last.
    QLinearGradient wash(rect.topLeft(), rect.bottomRight());
    wash.setColorAt(0, withAlpha(TolvaTheme::translate(), strength));
    wash.setColorAt(0.5, withAlpha(TolvaTheme::translate(), strength * 0.35));
    wash.setColorAt(1, Qt::transparent);
    painter.fillRect(rect, wash);
}

// A rounded pane over the text background, tinted and outlined in the
// translate colour, clipping what it holds.
class TranslatorPane final : public QWidget {
public:
    TranslatorPane(double baseOpacity, double washStrength, double borderOpacity, QWidget* parent = nullptr)
        : QWidget(parent), base_(baseOpacity), wash_(washStrength), border_(borderOpacity) {
        // Keeps both panes usable when the splitter handle is dragged to either end.
        setMinimumHeight(100);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving the edges in by half a pixel centres the 1 px outline on whole pixels, so it
        // stays sharp and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        painter.setClipPath(shape);
        painter.fillRect(box, withAlpha(palette().color(QPalette::Base), base_));
        paintWash(painter, box, wash_);
        // The clip keeps the fills inside the rounded corners, but it would also cut away the
        // outer half of the outline, so it ends before the stroke.
        painter.setClipping(false);
        painter.setPen(QPen(withAlpha(TolvaTheme::translate(), border_), 1));
        painter.drawPath(shape);
    }

private:
    double base_;
    double wash_;
    double border_;
};

// Each entry shows the language's name and carries its code as item data, which selectCode
// searches and the change handlers read. Filling an empty combo box selects its first entry and
// emits a change, so pickers must be filled before they are connected; otherwise building the
// window would set the model's language.
QComboBox* languagePicker(const QList<TranslateLanguage>& options, const QString& accessibleName,
                          QWidget* parent) {
    auto* picker = new QComboBox(parent);
    for (const TranslateLanguage& language : options) picker->addItem(language.name, language.code);
    picker->setFixedWidth(150);
    picker->setAccessibleName(accessibleName);
    picker->setMaxVisibleItems(20);
    return picker;
}

QPushButton* footerButton(const QString& title, const QColor& tint, const QString& help, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Reachable by Tab, but a click does not take the focus from the text being edited.
    button->setFocusPolicy(Qt::TabFocus);
    if (!help.isEmpty()) button->setToolTip(help);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 11px; border: none; padding: 2px 0px; }"
                       "QPushButton:disabled { color: palette(mid); }")
            .arg(tint.name()));
    return button;
}

// Shows a code from the model without reporting it back as a user's choice. Unblocked, the change
// would call the language setter, which starts a request. A code that is not in the list gives
// index -1, which leaves the picker with no selection.
void selectCode(QComboBox* picker, const QString& code) {
    const int index = picker->findData(code);
    if (picker->currentIndex() == index) return;
    const QSignalBlocker quiet(picker);
    picker->setCurrentIndex(index);
}

}  // namespace

TranslatorView::TranslatorView(TranslatorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setMinimumSize(kMinimumSize);
    setAccessibleName(QStringLiteral("Translator"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());

    split_ = new QSplitter(Qt::Vertical, this);
    // Dragging the handle can shrink a pane to its minimum height but not make it vanish.
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(6);

    auto* sourceHolder = new QWidget(split_);
    auto* sourceMargins = new QVBoxLayout(sourceHolder);
    sourceMargins->setContentsMargins(10, 10, 10, 10);
    auto* sourcePane = new TranslatorPane(0.55, 0.045, 0.20, sourceHolder);
    auto* sourceLayout = new QVBoxLayout(sourcePane);
    sourceLayout->setContentsMargins(2, 2, 2, 2);
    source_ = new SafePasteTextEdit(sourcePane);
    source_->setFrameShape(QFrame::NoFrame);
    // The viewport and the style sheet both have to leave the background unpainted for the pane's
    // tint to show behind the text.
    source_->viewport()->setAutoFillBackground(false);
    source_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; font-size: 14px; }"));
    source_->document()->setDocumentMargin(8);
    source_->setPlaceholderText(QStringLiteral("Type or paste text to translate\u2026"));
    source_->setAccessibleName(QStringLiteral("Text to translate"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    source_->setTabChangesFocus(true);
    sourceLayout->addWidget(source_);
    sourceMargins->addWidget(sourcePane);

    auto* outputHolder = new QWidget(split_);
    auto* outputMargins = new QVBoxLayout(outputHolder);
    // No top margin here, as the source holder above already leaves 10 px at its bottom.
    outputMargins->setContentsMargins(10, 0, 10, 10);
    auto* outputPane = new TranslatorPane(0.35, 0.06, 0.26, outputHolder);
    outputPane->setAccessibleName(QStringLiteral("Translation"));
    auto* outputLayout = new QVBoxLayout(outputPane);
    outputLayout->setContentsMargins(2, 2, 2, 2);
    auto* scroll = new QScrollArea(outputPane);
    scroll->setFrameShape(QFrame::NoFrame);
    // The label follows the width of the scroll area, so long translations wrap and scroll
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    translation_ = new QLabel(scroll);
    translation_->setWordWrap(true);
    translation_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Text that happens to contain markup is shown literally instead of being rendered as rich
    // text.
    translation_->setTextFormat(Qt::PlainText);
    translation_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    translation_->setContentsMargins(12, 12, 12, 12);
    translation_->setAccessibleName(QStringLiteral("Translation"));
    translation_->setFont(withPixelSize(translation_->font(), 14));
    scroll->setWidget(translation_);
    outputLayout->addWidget(scroll);
    outputMargins->addWidget(outputPane);

    // The order decides the layout: the source goes above the translation.
    split_->addWidget(sourceHolder);
    split_->addWidget(outputHolder);
    column->addWidget(split_, 1);
    column->addWidget(makeFooter());

    connect(source_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = source_->toPlainText();
        // The model counts equal values as edits too, so a signal that leaves the text as it was
        // must not restart the typing pause.
        if (text != model_.sourceText()) model_.setSourceText(text);
    });
    // Connected after makeHeader has filled the pickers, so only later changes reach the model.
    connect(sourcePicker_, &QComboBox::currentIndexChanged, this,
            [this] { model_.setSourceLanguage(sourcePicker_->currentData().toString()); });
    connect(targetPicker_, &QComboBox::currentIndexChanged, this,
            [this] { model_.setTargetLanguage(targetPicker_->currentData().toString()); });
    connect(swap_, &QToolButton::clicked, this, [this] { model_.swapDirection(); });
    connect(open_, &QPushButton::clicked, this, [this] { model_.openInGoogle(); });
    connect(copy_, &QPushButton::clicked, this, [this] { model_.copyTranslation(); });
    connect(clear_, &QPushButton::clicked, this, [this] {
        model_.clear();
        // The click or key press may have left the focus elsewhere; this lets the user type the
        // next text straight away.
        focusSourceEditor();
    });
    connect(translate_, &QPushButton::clicked, this, [this] { model_.translateNow(); });
    // Qt tells the main Return key from Enter on the keypad, so each needs its own shortcut.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        // The shortcut works while the focus is on this view or any widget inside it, including
        // the text editor.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut belongs to the view, not to the button, so the button's disabled state
            // has to be checked here.
            if (translate_->isEnabled()) model_.translateNow();
        });
    }
    // Puts the model's present state into the new widgets, which until now show the pickers' first
    // entries and empty labels.
    refresh();
}

TranslatorView::~TranslatorView() = default;

QWidget* TranslatorView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);

    auto* symbol = new QLabel(header);
    // Rendered at the screen's pixel ratio, so an 18 px symbol stays sharp on a scaled display: at
    // a ratio of 2 it has 36 device pixels a side.
    symbol->setPixmap(IconRegistry::icon(QStringLiteral("character.bubble.fill"), TolvaTheme::translate())
                          .pixmap(QSize(18, 18), devicePixelRatioF()));
    row->addWidget(symbol);

    sourcePicker_ =
        languagePicker(TranslateLanguages::sourceOptions(), QStringLiteral("Translate from"), header);
    row->addWidget(sourcePicker_);

    swap_ = new QToolButton(header);
    swap_->setIcon(IconRegistry::icon(QStringLiteral("arrow.left.arrow.right"), TolvaTheme::translate()));
    swap_->setIconSize(QSize(14, 14));
    swap_->setFixedSize(24, 24);
    swap_->setAutoRaise(true);
    swap_->setCursor(Qt::PointingHandCursor);
    swap_->setToolTip(QStringLiteral("Swap languages and translate the result back"));
    swap_->setAccessibleName(QStringLiteral("Swap languages"));
    row->addWidget(swap_);

    targetPicker_ =
        languagePicker(TranslateLanguages::targetOptions(), QStringLiteral("Translate to"), header);
    row->addWidget(targetPicker_);
    // Takes up the spare width, which keeps the language controls at the left and the progress bar
    // and detected language at the right.
    row->addStretch(1);
    row->addSpacing(4);

    progress_ = new QProgressBar(header);
    // An empty range turns the bar into a busy indicator, as the model knows only whether a
    // request is running, not how far it is.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(44, 8);
    progress_->setAccessibleName(QStringLiteral("Translating"));
    row->addWidget(progress_);

    detected_ = new QLabel(header);
    detected_->setFont(withPixelSize(detected_->font(), 10));
    QPalette secondary = detected_->palette();
    secondary.setColor(QPalette::WindowText, withAlpha(palette().color(QPalette::WindowText), 0.6));
    detected_->setPalette(secondary);
    row->addWidget(detected_);
    return header;
}

QWidget* TranslatorView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    status_ = new QLabel(footer);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Status lines include error messages from the service, which are shown as literal text.
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(withPixelSize(status_->font(), 10));
    status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The status line takes the spare width, so the buttons keep their own size at the right.
    row->addWidget(status_, 1);
    row->addSpacing(4);

    open_ = footerButton(QStringLiteral("Open in Google"), TolvaTheme::app(),
                         QStringLiteral("Open this text and direction on ") + TranslatorModel::websiteHost(),
                         footer);
    copy_ = footerButton(QStringLiteral("Copy"), TolvaTheme::calendar(),
                         QStringLiteral("Copy the translation"), footer);
    clear_ = footerButton(QStringLiteral("Clear"), TolvaTheme::danger(),
                          QStringLiteral("Clear the translator text"), footer);
    translate_ = new QPushButton(QStringLiteral("Translate"), footer);
    translate_->setToolTip(QStringLiteral("Ctrl+Return"));
    translate_->setFocusPolicy(Qt::TabFocus);
    translate_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; font-size: 11px; font-weight: 500;"
                       " border: none; border-radius: 5px; padding: 3px 10px; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:disabled { background: palette(mid); color: palette(window); }")
            .arg(TolvaTheme::translate().name(), TolvaTheme::translate().darker(120).name()));
    for (QPushButton* button : {open_, copy_, clear_, translate_}) row->addWidget(button);
    return footer;
}

// Rereads everything instead of tracking what changed, so it can be called after any change and
// repeated without side effects on the model.
void TranslatorView::refresh() {
    // Replacing the text resets the cursor and the undo history, so it is done only when the model
    // holds something else, as after a swap or clear. While the user types, the texts match and
    // the editor is left alone.
    if (source_->toPlainText() != model_.sourceText()) {
        // Without the block, setPlainText would emit textChanged, and the text could return to the
        // model as an edit.
        const QSignalBlocker quiet(source_);
        source_->setPlainText(model_.sourceText());
        // setPlainText leaves the cursor at the start; the end is where typing goes on.
        source_->moveCursor(QTextCursor::End);
    }
    selectCode(sourcePicker_, model_.sourceLanguage());
    selectCode(targetPicker_, model_.targetLanguage());

    progress_->setVisible(model_.isTranslating());
    const std::optional<QString>& detected = model_.detectedSourceLanguage();
    // A code that is not a concrete language gets no label, and neither does a missing detection.
    const bool showDetected = detected && TranslateLanguages::isConcrete(*detected);
    detected_->setText(showDetected ? QStringLiteral("Detected: ") + TranslateLanguages::name(*detected)
                                    : QString());
    detected_->setVisible(showDetected);

    const QColor text = palette().color(QPalette::WindowText);
    QPalette output = translation_->palette();
    // The hint is ordinary label text in a fainter colour. The model's translation stays empty, so
    // Copy remains disabled and the hint is never copied by it.
    if (model_.translatedText().isEmpty()) {
        translation_->setText(QStringLiteral("Translation appears here."));
        output.setColor(QPalette::WindowText, withAlpha(text, 0.35));
    } else {
        translation_->setText(model_.translatedText());
        output.setColor(QPalette::WindowText, text);
    }
    translation_->setPalette(output);

    QPalette footerText = status_->palette();
    // Both lines wrap beside the buttons, up to three lines at the narrowest.
    status_->setWordWrap(true);
    // Limits the label to three lines and 2 px of slack: a line spacing of 13 px gives 41 px.
    // Longer messages cannot push the footer higher.
    status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * 3 + 2);
    if (const std::optional<QString>& message = model_.statusMessage()) {
        status_->setText(*message);
        footerText.setColor(QPalette::WindowText, withAlpha(text, 0.6));
    } else {
        status_->setText(QStringLiteral("Text is sent to Google Translate only when you translate."));
        footerText.setColor(QPalette::WindowText, withAlpha(text, 0.35));
    }
    status_->setPalette(footerText);

    // The same trimmed test as in translateNow, so the button is off for text of blanks alone,
    // which would send nothing.
    const bool hasText = !TranslationText::trimmed(model_.sourceText()).isEmpty();
    open_->setEnabled(model_.canOpenInGoogle());
    copy_->setEnabled(!model_.translatedText().isEmpty());
    translate_->setEnabled(hasText);
}

void TranslatorView::focusSourceEditor() { source_->setFocus(Qt::OtherFocusReason); }

void TranslatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The opaque window colour comes first, because the wash over it is mostly transparent.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    paintWash(painter, rect(), 0.07);
}

}  // namespace tolva
