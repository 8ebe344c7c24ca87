/*
 * Draws the preview card and turns input on it into callbacks, leaving windows, settings and the
 * network to whoever supplied them. The card's text is painted directly, while buttons, language
 * list and spinner are child widgets placed at matching coordinates. The translation section is
 * driven by four members, for visible, running, text and error: methods that change them call
 * updateSubviews, and updateHeight too when the section opens or closes. A request leaves through
 * onTranslate, and its result comes back through setTranslationOutcome, or abortTranslation if it
 * is called off.
 */
#include "ocr/ocr_text_preview_view.h"

#include <cmath>

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWheelEvent>

#include "core/translate_languages.h"
#include "ocr/ocr_preview_spinner.h"
#include "ocr/ocr_preview_text_layout.h"
#include "support/icon_registry.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// The body's top edge; placeControls and paintEvent both derive the translation section's position
// from it.
constexpr int kBodyTop = 44;
constexpr int kBodyLeft = 16;
constexpr int kBodyWidth = 348;

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QPushButton* smallButton(QWidget* parent, const QString& title, int pixelSize, const QColor& tint,
                         QFont::Weight weight = QFont::DemiBold) {
    auto* b = new QPushButton(title, parent);
    b->setFont(systemFont(pixelSize, weight));
    // Clicking a button leaves the keyboard focus where it is, so Escape keeps reaching the view.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    // The tint colours the title (and the symbol, drawn in it).
    QPalette palette = b->palette();
    palette.setColor(QPalette::ButtonText, tint);
    b->setPalette(palette);
    return b;
}

}  // namespace

OcrTextPreviewView::OcrTextPreviewView(QString text, QStringList barcodes, QString targetLanguage,
                                       bool canTranslate, Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      barcodes_(std::move(barcodes)),
      targetLanguage_(std::move(targetLanguage)),
      canTranslate_(canTranslate),
      cb_(std::move(callbacks)) {
    // Measured with a practically unlimited height to learn what the whole text needs, then
    // clamped. The result is fixed for the view's lifetime, and bodyLayout has to fit longer text
    // into it.
    const int measured = OcrPreviewTextLayout(bodyText(), systemFont(12), kBodyWidth, 1 << 20).fullHeight();
    bodyHeight_ = std::clamp(measured, kMinBodyHeight, kMaxBodyHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Copied text preview. Drag sideways to dismiss."));
    setToolTip(QStringLiteral("Drag sideways to dismiss"));
    setFocusPolicy(Qt::ClickFocus);

    actionsButton_ = smallButton(this, QStringLiteral("Actions"), 10, TolvaTheme::appNS());
    actionsButton_->setToolTip(QStringLiteral("Open links, email, call, search, or copy as Markdown/table"));
    actionsButton_->setAccessibleName(QStringLiteral("Text actions"));
    // Focus is requested before the menu opens. The button's bottom() is 6 + 24 - 1 = 29, so the
    // menu starts at y = 33 in the view, converted to screen coordinates.
    connect(actionsButton_, &QPushButton::clicked, this, [this] {
        if (cb_.onWantsFocus) cb_.onWantsFocus();
        if (cb_.onShowActions)
            cb_.onShowActions(
                mapToGlobal(QPoint(actionsButton_->x(), actionsButton_->geometry().bottom() + 4)));
    });

    translateButton_ = smallButton(this, QStringLiteral("Translate"), 11, TolvaTheme::translateNS());
    translateButton_->setIcon(IconRegistry::icon(QStringLiteral("character.bubble"), TolvaTheme::translateNS()));
    translateButton_->setIconSize(QSize(14, 14));
    connect(translateButton_, &QPushButton::clicked, this, &OcrTextPreviewView::toggleTranslation);

    targetPopup_ = new QComboBox(this);
    targetPopup_->setFont(systemFont(11));
    targetPopup_->setFocusPolicy(Qt::NoFocus);
    targetPopup_->setAccessibleName(QStringLiteral("Translate to"));
    for (const TranslateLanguage& language : TranslateLanguages::targetOptions())
        targetPopup_->addItem(language.name, language.code);
    // A saved language that is not on the list falls back to the default one. This happens before
    // the signal is connected, and activated reports only the user's own choices, so nothing is
    // saved here.
    int index = targetPopup_->findData(targetLanguage_);
    if (index < 0) index = targetPopup_->findData(TranslateLanguages::defaultTargetLanguage());
    if (index >= 0) targetPopup_->setCurrentIndex(index);
    connect(targetPopup_, &QComboBox::activated, this, [this](int) { targetChanged(); });

    spinner_ = new OcrPreviewSpinner(this);
    spinner_->setColor(TolvaTheme::translateNS());
    spinner_->hide();

    copyButton_ = smallButton(this, QStringLiteral("Copy"), 11, TolvaTheme::calendarNS(), QFont::Normal);
    copyButton_->setAccessibleName(QStringLiteral("Copy translation"));
    connect(copyButton_, &QPushButton::clicked, this, [this] {
        if (cb_.onCopyTranslation) cb_.onCopyTranslation(translationText_);
    });

    // The controls are placed explicitly because Qt holds back the resize event of a widget that
    // is not yet visible.
    resize(kWidth, preferredHeight());
    updateSubviews();
    placeControls();
}

// The barcodes stand in, one per line, only when there is no text; with both, the body shows just
// the text.
QString OcrTextPreviewView::bodyText() const { return text_.isEmpty() ? barcodes_.join(u'\n') : text_; }

OcrPreviewTextLayout OcrTextPreviewView::bodyLayout() const {
    return OcrPreviewTextLayout(bodyText(), systemFont(12), kBodyWidth, bodyHeight_);
}

OcrPreviewTextLayout OcrTextPreviewView::translationLayout() const {
    return OcrPreviewTextLayout(translationAreaText(), systemFont(12), width() - 32, kTranslationTextHeight);
}

QStringList OcrTextPreviewView::bodyLines() const { return bodyLayout().lineTexts(); }

QStringList OcrTextPreviewView::translationLines() const {
    return translationVisible_ ? translationLayout().lineTexts() : QStringList();
}

QString OcrTextPreviewView::headerText() const {
    return text_.isEmpty() ? QStringLiteral("Code copied") : QStringLiteral("Text copied");
}

// The 84 is the 44 above the body plus 40 below it for the footer: a body of 100 gives 184, and an
// open translation section adds kTranslationHeight.
int OcrTextPreviewView::preferredHeight() const {
    return bodyHeight_ + 84 + (translationVisible_ ? kTranslationHeight : 0);
}

// Empty when nothing is selected or the entry carries no string code; callers then keep the
// previous language.
std::optional<QString> OcrTextPreviewView::selectedTargetCode() const {
    const QVariant data = targetPopup_->currentData();
    if (targetPopup_->currentIndex() < 0 || data.typeId() != QMetaType::QString) return std::nullopt;
    return data.toString();
}

void OcrTextPreviewView::updateSubviews() {
    // A preview that holds only barcodes gets no Translate button, even with a translation
    // service.
    translateButton_->setVisible(canTranslate_ && !text_.isEmpty());
    translateButton_->setText(translationVisible_ ? QStringLiteral("Hide") : QStringLiteral("Translate"));
    translateButton_->setToolTip(translationVisible_ ? QStringLiteral("Hide translation")
                                                     : QStringLiteral("Translate the copied text"));
    translateButton_->setAccessibleName(translationVisible_ ? QStringLiteral("Hide translation")
                                                            : QStringLiteral("Translate copied text"));
    targetPopup_->setVisible(translationVisible_);
    // Copy appears only once there is a translation, so neither an error nor the waiting text can
    // be copied with it.
    copyButton_->setVisible(translationVisible_ && !translationText_.isEmpty());
    spinner_->setVisible(translationVisible_ && isTranslating_);
    spinner_->setSpinning(translationVisible_ && isTranslating_);
    update();
}

// Resizes the view first and then reports the size, so the owner can fit the window around it. The
// window's own resize hands back the same size, and the early return keeps an unchanged height
// from being reported.
void OcrTextPreviewView::updateHeight() {
    const int height = preferredHeight();
    if (std::abs(height - this->height()) <= 0) return;
    resize(kWidth, height);
    placeControls();
    if (cb_.onResize) cb_.onResize(QSize(kWidth, height));
}

// The header buttons hang on the right edge: Actions ends at w - 134, 8 pixels before Translate at
// w - 126, which ends at w - 36. The row at y0 starts 12 below the body and must match the y0 in
// paintEvent.
void OcrTextPreviewView::placeControls() {
    const int w = width();
    translateButton_->setGeometry(w - 126, 6, 90, 24);
    actionsButton_->setGeometry(w - 198, 6, 64, 24);
    const int y0 = bodyHeight_ + kBodyTop + 12;
    targetPopup_->setGeometry(90, y0, 154, 24);
    copyButton_->setGeometry(w - 64, y0, 48, 24);
    // right() is the last column inside, 90 + 154 - 1 = 243, so the spinner starts at 252, 8
    // pixels after the list. The 5 centres its 14 pixels in the 24-pixel row.
    spinner_->setGeometry(targetPopup_->geometry().right() + 1 + 8, y0 + 5, 14, 14);
}

void OcrTextPreviewView::resizeEvent(QResizeEvent*) { placeControls(); }

void OcrTextPreviewView::toggleTranslation() {
    if (translationVisible_) {
        translationVisible_ = false;
        translationText_.clear();
        translationError_.reset();
        isTranslating_ = false;
        // Tells the owner to drop the running request; its answer would otherwise arrive for a
        // closed section.
        if (cb_.onCancelTranslation) cb_.onCancelTranslation();
    } else {
        translationVisible_ = true;
        isTranslating_ = true;
        translationText_.clear();
        translationError_.reset();
        if (cb_.onWantsFocus) cb_.onWantsFocus();
        // Opening the section also reports the listed language, so it is saved even if the user
        // never touches the list.
        if (const std::optional<QString> code = selectedTargetCode()) {
            targetLanguage_ = *code;
            if (cb_.onTargetLanguageChanged) cb_.onTargetLanguageChanged(*code);
        }
    }
    // Laid out before the request goes out: the request may ask the user
    // first, and the preview shows its open section meanwhile.
    updateSubviews();
    updateHeight();
    // Kept last because the call can come back into abortTranslation before it returns, and the
    // section is then closed again.
    if (translationVisible_ && cb_.onTranslate) cb_.onTranslate(targetLanguage_);
}

// Selecting from code does not emit activated, so the follow-up is called by hand. Unknown codes
// change nothing.
void OcrTextPreviewView::selectTarget(const QString& code) {
    const int index = targetPopup_->findData(code);
    if (index < 0) return;
    targetPopup_->setCurrentIndex(index);
    targetChanged();
}

void OcrTextPreviewView::targetChanged() {
    const std::optional<QString> code = selectedTargetCode();
    if (!code) return;
    targetLanguage_ = *code;
    if (cb_.onTargetLanguageChanged) cb_.onTargetLanguageChanged(*code);
    // With the section closed the choice is only remembered, and the next opening uses it.
    if (!translationVisible_) return;
    translationText_.clear();
    translationError_.reset();
    isTranslating_ = true;
    // No updateHeight here: the section is already open, and its height does not depend on its
    // content.
    updateSubviews();
    if (cb_.onTranslate) cb_.onTranslate(*code);
}

// Closes the section like the hiding branch of toggleTranslation, but without onCancelTranslation,
// because the owner calls this after it has cancelled the request itself.
void OcrTextPreviewView::abortTranslation() {
    translationVisible_ = false;
    translationText_.clear();
    translationError_.reset();
    isTranslating_ = false;
    updateSubviews();
    updateHeight();
}

// An error wins over any translation passed with it, so at most one of the two is kept. The
// section keeps its height, so only the controls and the painting are refreshed.
void OcrTextPreviewView::setTranslationOutcome(const QString& translation,
                                               const std::optional<QString>& error) {
    isTranslating_ = false;
    translationText_ = error ? QString() : translation;
    translationError_ = error;
    updateSubviews();
}

void OcrTextPreviewView::showNotice(const QString& notice) {
    notice_ = notice;
    // The notice is painted and not a label, so this is how assistive technology can learn of it.
    // An empty notice brings back the standard footer.
    setAccessibleDescription(notice);
    update();
}

QString OcrTextPreviewView::footerText() const {
    return notice_.isEmpty() ? QStringLiteral("Copied to clipboard \u00B7 Drag sideways to dismiss") : notice_;
}

QString OcrTextPreviewView::translationAreaText() const {
    // The order matters: a running request hides any result, and an error hides the placeholder.
    if (isTranslating_) return QStringLiteral("Translating\u2026");
    if (translationError_) return *translationError_;
    if (!translationText_.isEmpty()) return translationText_;
    return QStringLiteral("Translation appears here.");
}

void OcrTextPreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = TolvaTheme::translateNS();
    const QColor label = palette().color(QPalette::WindowText);
    QColor secondary = label;
    secondary.setAlphaF(0.6);
    QColor tertiary = label;
    tertiary.setAlphaF(0.4);

    QPainterPath card;
    // The half-pixel inset puts the one-pixel outline in the middle of the edge pixels; on the
    // bare rectangle half of it would be cut off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.97);
    p.fillPath(card, fill);
    QColor wash = accent;
    wash.setAlphaF(0.055);
    p.fillPath(card, wash);
    QColor stroke = accent;
    stroke.setAlphaF(0.3);
    p.setPen(QPen(stroke, 1));
    p.drawPath(card);

    p.setFont(systemFont(11, QFont::DemiBold));
    p.setPen(accent);
    // drawText takes the baseline, so adding the ascent makes 12 the top of the line.
    p.drawText(QPointF(16, 12 + QFontMetricsF(p.font()).ascent()), headerText());

    const QRectF close = QRectF(closeRect()).adjusted(4, 4, -4, -4);
    QColor closeFill = accent;
    closeFill.setAlphaF(0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(closeFill);
    p.drawEllipse(close);
    p.setPen(QPen(secondary, 1.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF x = QRectF(closeRect()).adjusted(8, 8, -8, -8);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());

    p.setPen(label);
    bodyLayout().draw(p, QPointF(kBodyLeft, kBodyTop));

    if (translationVisible_) {
        const int y0 = bodyHeight_ + kBodyTop + 12;
        QColor separator = label;
        separator.setAlphaF(0.35 * 0.3);
        p.setPen(QPen(separator, 1));
        p.drawLine(QPointF(16, y0 - 6), QPointF(width() - 16, y0 - 6));
        p.setFont(systemFont(11, QFont::Medium));
        p.setPen(accent);
        p.drawText(QPointF(16, y0 + 5 + QFontMetricsF(p.font()).ascent()), QStringLiteral("Translate to"));
        // Only a finished translation gets the full text colour; an error is dimmed, and waiting
        // text or the placeholder is dimmed further.
        const bool plain = !isTranslating_ && !translationError_ && !translationText_.isEmpty();
        p.setPen(plain ? label : (translationError_ ? secondary : tertiary));
        translationLayout().draw(p, QPointF(16, y0 + 30));
    }

    p.setFont(systemFont(10, notice_.isEmpty() ? QFont::Normal : QFont::DemiBold));
    p.setPen(notice_.isEmpty() ? tertiary : label);
    // Measured from the bottom edge, so the footer moves down when the translation section opens.
    // Text wider than the card less 16 on each side is cut with an ellipsis.
    p.drawText(QPointF(16, height() - 29 + QFontMetricsF(p.font()).ascent()),
               QFontMetricsF(p.font()).elidedText(footerText(), Qt::ElideRight, width() - 32));
}

void OcrTextPreviewView::mousePressEvent(QMouseEvent* event) {
    if (closeRect().contains(event->position().toPoint())) {
        // Marks the press as used up, so moving the mouse before releasing it cannot dismiss a
        // second time with a direction.
        didDismiss_ = true;
        if (cb_.onDismiss) cb_.onDismiss(0);
        return;
    }
    dragStart_ = event->position();
    didDismiss_ = false;
    if (cb_.onWantsFocus) cb_.onWantsFocus();
}

// Fires at most once per press, as soon as the sideways distance is reached and without waiting
// for the release. The sign of dx tells the owner which way to slide.
void OcrTextPreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (didDismiss_ || !dragStart_) return;
    const double dx = event->position().x() - dragStart_->x();
    if (std::abs(dx) >= kSwipeDistance) {
        didDismiss_ = true;
        if (cb_.onDismiss) cb_.onDismiss(dx);
    }
}

void OcrTextPreviewView::mouseReleaseEvent(QMouseEvent*) { dragStart_.reset(); }

void OcrTextPreviewView::wheelEvent(QWheelEvent* event) {
    // One wheel notch (120) counts as 12 points of a trackpad swipe.
    const QPointF delta =
        !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 10.0;
    // A mostly vertical movement is ignored, so ordinary scrolling over the card does not add up
    // to a swipe.
    if (std::abs(delta.x()) < std::abs(delta.y())) return;
    // Steps add up across events and opposite ones cancel out: three notches right and one left
    // leave 36 - 12 = 24.
    swipeAccumulator_ += delta.x();
    if (std::abs(swipeAccumulator_) >= kSwipeDistance) {
        const double sum = swipeAccumulator_;
        // Reset before the callback, so the next swipe starts from zero.
        swipeAccumulator_ = 0;
        if (cb_.onDismiss) cb_.onDismiss(sum);
    }
}

// Works only while the view has the keyboard focus, which it asks for through onWantsFocus. Other
// keys go to the base class, which lets them travel on to the parent.
void OcrTextPreviewView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (cb_.onDismiss) cb_.onDismiss(0);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tolva
