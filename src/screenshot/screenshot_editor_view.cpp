/*
 * Builds the editor's toolbar above the canvas and passes clicks on to the canvas or, for saving,
 * to the owner's callbacks. Tool, color and width choices go straight to the canvas, which then
 * gets the keyboard focus back. Undo and redo availability flows the other way: the canvas reports
 * a change and the buttons are read afresh from it. The canvas must exist before the bar is built,
 * because the bar reads its color.
 */
#include "screenshot/screenshot_editor_view.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "screenshot/screenshot_editor_canvas.h"
#include "support/icon_registry.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// Icon name and tooltip of one tool button; the tooltip doubles as the accessible name.
struct ToolSegment {
    const char* symbol;
    const char* tooltip;
};

// In the canvas's tool order.
constexpr ToolSegment kToolSegments[] = {
    {"cursorarrow", "Select and move"}, {"pencil.tip", "Draw"},
    {"camera.filters", "Blur"},         {"crop", "Crop"},
    {"line.diagonal", "Line"},          {"rectangle", "Rectangle"},
    {"arrow.up.right", "Arrow"},        {"circle", "Ellipse"},
    {"paintbrush.fill", "Fill"},
};

// The popup's rows and these widths share an index: picking row 2 sends 8 to the canvas.
constexpr double kWidths[] = {2, 4, 8, 12};

QString shortcutText(QKeyCombination keys) { return QKeySequence(keys).toString(QKeySequence::NativeText); }

// The file's name, shortened in the middle when the bar is short of room.
class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // A plain label asks for room for its whole text. A minimum of 24 pixels lets the layout
    // squeeze a long name instead of the buttons.
    QSize minimumSizeHint() const override { return QSize(24, QLabel::minimumSizeHint().height()); }

protected:
    // Shortens the text for the current width at each paint, so text() keeps the full name and a
    // wider window brings it back.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight, shown);
    }
};

QIcon symbolIcon(const char* symbol, const QColor& tint) {
    QIcon icon = IconRegistry::icon(QString::fromLatin1(symbol), tint);
    // A symbol without an icon becomes a transparent picture of the same size, so callers get an
    // icon that is not null.
    if (icon.isNull()) {
        QPixmap empty(16, 16);
        empty.fill(Qt::transparent);
        icon = QIcon(empty);
    }
    return icon;
}

QIcon swatch(const QColor& color) {
    QPixmap pixmap(20, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(color);
    // The half-pixel inset puts the 1-pixel outline on pixel centres: 0.5 + 19 = 19.5 stays inside
    // the width of 20, so no side is cut off.
    p.drawRoundedRect(QRectF(0.5, 0.5, 19, 13), 3, 3);
    return QIcon(pixmap);
}

void tint(QPushButton* button, const QColor& color) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, color);
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
}

}  // namespace

ScreenshotEditorView::ScreenshotEditorView(QImage image, QString filePath, QWidget* parent)
    : QWidget(parent), filePath_(std::move(filePath)) {
    // paintEvent() fills the whole widget itself, so Qt need not fill the background first.
    setAutoFillBackground(false);
    canvas_ = new ScreenshotEditorCanvas(std::move(image), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBar());
    column->addWidget(canvas_, 1);
    // refreshButtons() uses the undo and redo buttons, so neither this hook nor the first call may
    // come before buildBar().
    canvas_->onChange = [this] { refreshButtons(); };
    refreshButtons();
}

QWidget* ScreenshotEditorView::buildBar() {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(bar);
    // The bottom margin of 2 keeps the controls off the 2-pixel strip that paintEvent() draws
    // along the bar's lower edge.
    row->setContentsMargins(12, 0, 12, 2);
    row->setSpacing(8);

    auto* tools = new QWidget(bar);
    tools->setAccessibleName(QStringLiteral("Screenshot tools"));
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(0);
    toolGroup_ = new QButtonGroup(this);
    toolGroup_->setExclusive(true);
    int index = 0;
    for (const ToolSegment& segment : kToolSegments) {
        auto* button = new QToolButton(tools);
        button->setCheckable(true);
        button->setFixedSize(30, 24);
        button->setIcon(symbolIcon(segment.symbol, palette().color(QPalette::ButtonText)));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(QString::fromLatin1(segment.tooltip));
        button->setAccessibleName(QString::fromLatin1(segment.tooltip));
        // The id is the position in kToolSegments, counted from 0, and the click handler turns it
        // back into a tool. Reordering the table without the canvas's tools would make buttons
        // pick the wrong one.
        toolGroup_->addButton(button, index++);
        toolRow->addWidget(button);
    }
    // setChecked() does not emit idClicked, so this only shows the pen as chosen. It has to match
    // the tool the canvas starts with.
    toolGroup_->button(int(ScreenshotEditorCanvas::Tool::pen))->setChecked(true);
    connect(toolGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        if (auto tool = ScreenshotEditorCanvas::toolFromIndex(id)) canvas_->setTool(*tool);
        focusCanvas();
    });
    row->addWidget(tools);

    colorWell_ = new QToolButton(bar);
    colorWell_->setFixedSize(34, 24);
    colorWell_->setIconSize(QSize(20, 14));
    colorWell_->setIcon(swatch(canvas_->color()));
    colorWell_->setToolTip(QStringLiteral("Drawing color"));
    colorWell_->setAccessibleName(QStringLiteral("Drawing color"));
    connect(colorWell_, &QToolButton::clicked, this, [this] { chooseColor(); });
    row->addWidget(colorWell_);

    widthPopup_ = new QComboBox(bar);
    widthPopup_->setFixedWidth(72);
    for (double w : kWidths) widthPopup_->addItem(QStringLiteral("%1 px").arg(w));
    // Row 1 is 4 px. The activated signal comes only from a user's choice, so this does not reach
    // the canvas, and the row must agree with the width the canvas starts with.
    widthPopup_->setCurrentIndex(1);
    widthPopup_->setToolTip(QStringLiteral("Line width"));
    connect(widthPopup_, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < int(std::size(kWidths))) canvas_->setLineWidth(kWidths[i]);
        focusCanvas();
    });
    row->addWidget(widthPopup_);

    auto makeHistoryButton = [this, bar](const char* symbol, const QString& label) {
        auto* button = new QToolButton(bar);
        button->setAutoRaise(true);
        button->setFixedSize(26, 24);
        button->setIcon(symbolIcon(symbol, TolvaTheme::appNS()));
        button->setToolTip(label);
        button->setAccessibleName(label);
        button->setEnabled(false);
        return button;
    };
    undoButton_ = makeHistoryButton("arrow.uturn.backward", QStringLiteral("Undo"));
    redoButton_ = makeHistoryButton("arrow.uturn.forward", QStringLiteral("Redo"));
    connect(undoButton_, &QToolButton::clicked, this, [this] {
        undo();
        focusCanvas();
    });
    connect(redoButton_, &QToolButton::clicked, this, [this] {
        redo();
        focusCanvas();
    });
    row->addWidget(undoButton_);
    row->addWidget(redoButton_);
    row->addStretch(1);

    nameLabel_ = new MiddleElidedLabel(QFileInfo(filePath_).fileName(), bar);
    QFont small = nameLabel_->font();
    small.setPixelSize(11);
    small.setWeight(QFont::Medium);
    nameLabel_->setFont(small);
    nameLabel_->setToolTip(filePath_);
    nameLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(nameLabel_, 0);

    saveButton_ = new QPushButton(QStringLiteral("Save"), bar);
    saveButton_->setToolTip(QStringLiteral("Save to the original screenshot (%1)")
                                .arg(shortcutText(Qt::ControlModifier | Qt::Key_S)));
    tint(saveButton_, TolvaTheme::calendarNS());
    // The callback is looked up at the click, so the owner may set it after construction; while it
    // is unset, the click does nothing.
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        if (onSave) onSave();
    });
    row->addWidget(saveButton_);

    saveAsButton_ = new QPushButton(QStringLiteral("Save As…"), bar);
    saveAsButton_->setToolTip(QStringLiteral("Save a copy to a new location (%1)")
                                  .arg(shortcutText(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S)));
    tint(saveAsButton_, TolvaTheme::calendarNS());
    connect(saveAsButton_, &QPushButton::clicked, this, [this] {
        if (onSaveAs) onSaveAs();
    });
    row->addWidget(saveAsButton_);
    return bar;
}

void ScreenshotEditorView::refreshButtons() {
    undoButton_->setEnabled(canvas_->canUndo());
    redoButton_->setEnabled(canvas_->canRedo());
}

void ScreenshotEditorView::undo() {
    canvas_->undo();
    refreshButtons();
}

void ScreenshotEditorView::redo() {
    canvas_->redo();
    refreshButtons();
}

// Keeps canvas and swatch in step; a color set on the canvas directly would leave the old swatch
// showing.
void ScreenshotEditorView::setColor(const QColor& color) {
    canvas_->setColor(color);
    colorWell_->setIcon(swatch(color));
}

void ScreenshotEditorView::chooseColor() {
    // open() returns at once, so the choice arrives later through colorSelected; cancelling does
    // not emit it and the color stays. The dialog deletes itself on closing and, as a child of
    // this view, also goes with it.
    auto* dialog = new QColorDialog(canvas_->color(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Drawing color"));
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& color) {
        setColor(color);
        focusCanvas();
    });
    dialog->open();
}

// A clicked button or popup can keep the keyboard focus, and keys meant for the canvas would then
// go there.
void ScreenshotEditorView::focusCanvas() { canvas_->setFocus(Qt::OtherFocusReason); }

// Paints from back to front: the window color, a slightly darker bar, then the strip over the
// bar's last two pixel rows, 48 and 49 at the height of 50.
void ScreenshotEditorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect bar(0, 0, width(), kBarHeight);
    p.fillRect(bar, palette().color(QPalette::Window).darker(106));
    QColor strip = TolvaTheme::captureNS();
    strip.setAlphaF(0.75f);
    p.fillRect(QRect(0, kBarHeight - 2, width(), 2), strip);
}

void ScreenshotEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The label fits its text to its width while painting, so a repaint is all it needs here.
    nameLabel_->update();
}

}  // namespace tolva
