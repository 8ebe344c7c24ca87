/*
 * Builds a page that only displays shortcuts: a heading, two columns side by side, and hint lines
 * below them. The constructor lays everything out once and calls shortcutColumn() for each of its
 * two action lists. Key texts come from ShortcutRecorder::bindingText() at that moment and are not
 * refreshed, so a binding changed later shows only in a newly built step. Qt parents own the
 * widgets, so nothing is deleted by hand. PlacementCard paints its own background, while its text
 * is made of ordinary child labels.
 */
#include "ui/shortcuts_step.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "support/settings_store.h"
#include "support/tolva_theme.h"
#include "ui/key_cap.h"
#include "ui/shortcut_recorder.h"
#include "ui/symbol_label.h"
#include "ui/text_styles.h"
#include "ui/tinted_gradient.h"

namespace tolva {
namespace {

namespace S = TextStyles;

// Puts a symbol in front of a single line of text. The text has stretch 1 and takes the width the
// symbol leaves; both are aligned to the top, so they start at the same height.
QWidget* symbolText(const QString& symbol, const QString& text, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The tint is drawn into the symbol's pixmap here, so a later palette change does not recolour
    // it. SymbolLabel fixes itself at 13 by 13; the height set next replaces only the vertical
    // part, and the width stays 13.
    auto* icon = new SymbolLabel(symbol, 13, line->palette().color(QPalette::PlaceholderText), line);
    // As tall as the text's first line, so the symbol sits centred on it.
    icon->setFixedHeight(QFontMetrics(S::callout()).height());
    icon->setObjectName(QStringLiteral("lineSymbol"));
    layout->addWidget(icon, 0, Qt::AlignTop);
    // One line: a wrapping label asks for two lines' height whatever its
    // width, which pushed the step past the window.
    QLabel* label = S::secondary(text, S::callout(), line, false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label, 1, Qt::AlignTop);
    return line;
}

// The placement card under the Windows column.
class PlacementCard final : public QWidget {
public:
    explicit PlacementCard(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(6);
        auto* title = new QWidget(this);
        auto* titleLayout = new QHBoxLayout(title);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        titleLayout->setSpacing(6);
        titleLayout->addWidget(
            new SymbolLabel(QStringLiteral("hand.draw"), 13, palette().color(QPalette::WindowText), title));
        QFont medium = S::callout();
        medium.setWeight(QFont::Medium);
        titleLayout->addWidget(S::label(QStringLiteral("Placement is hold-to-preview"), medium, title));
        titleLayout->addStretch(1);
        layout->addWidget(title);
        layout->addWidget(
            S::secondary(QStringLiteral("Hold the placement shortcut. A small wheel appears centered on "
                                        "the pointer; move slightly toward a region, then release. "
                                        "Escape cancels."),
                         S::callout(), this));
        layout->addWidget(S::secondary(
            QStringLiteral(
                "Window resizing is mouse-only. There are no quick-snap shortcuts to learn or forget."),
            S::callout(), this));
    }

protected:
    // Painted from back to front: the base colour, the faint tint over it, then the outline, so
    // that neither fill covers the line.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 1 pixel wide is centred on its path, so on the bare rectangle half of the outline
        // would fall outside the widget. With the inset, a card 330 wide has its path from x 0.5
        // to 329.5 and the whole line stays visible.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 10, 10);
        p.fillPath(shape, palette().color(QPalette::Base));
        p.fillPath(shape, tintedGradient(r, TolvaTheme::windows(), 0.07));
        p.setPen(QPen(withOpacity(TolvaTheme::windows(), 0.18), 1));
        p.drawPath(shape);
    }
};

}  // namespace

// Static and given the settings, so the text can be had without building a step. A binding text of
// "Ctrl+K" would give "Forgot a shortcut? Ctrl+K opens a clickable palette…".
QString ShortcutsStep::paletteHint(const SettingsStore& settings) {
    return QStringLiteral("Forgot a shortcut? ") +
           ShortcutRecorder::bindingText(settings, HotkeyAction::commandLauncher) +
           QStringLiteral(" opens a clickable palette with every action and its live on/off state.");
}

// settings_ is a reference, bound before the body runs because shortcutColumn() reads the bindings
// through it.
ShortcutsStep::ShortcutsStep(const SettingsStore& settings, std::vector<HotkeyAction> actions,
                             std::vector<HotkeyAction> windowActions, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Nested, so that the title and its subtitle sit 5 pixels apart while the step's own blocks
    // keep their 12.
    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->addWidget(S::label(QStringLiteral("Your shortcuts"), S::largeTitle(), this));
    header->addWidget(S::secondary(
        QStringLiteral("These work while Tarnwick is running. You can change them any time in Settings."),
        QApplication::font(), this));
    layout->addLayout(header);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(28);
    // The left column gets what the fixed right column and the gap leave: in a step 800 wide, 800
    // - 330 - 28 = 442. Top alignment keeps both headings level when the columns differ in height.
    columns->addWidget(shortcutColumn(QStringLiteral("Everyday"), actions), 1, Qt::AlignTop);
    auto* right = new QWidget(this);
    right->setFixedWidth(330);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(16);
    // shortcutColumn() parents the column to the step; adding it to this layout moves it under the
    // right-hand widget. The title also selects the heading colour, so it must match the text
    // compared there.
    rightLayout->addWidget(shortcutColumn(QStringLiteral("Windows"), windowActions));
    rightLayout->addWidget(new PlacementCard(right));
    // The notes fill the room beside the long list of shortcuts, so that the
    // whole step fits the window without scrolling.
    auto* notes = new QVBoxLayout;
    notes->setSpacing(6);
    notes->addWidget(S::secondary(
        QStringLiteral(
            "Video windows are transparent and resizable. Screen drawing turns the pointer into a pen; "
            "click-through keeps the ink visible while you work behind it. Notes keep their text, and the "
            "mini calendar is a quick date reference."),
        S::callout(), right));
    notes->addWidget(
        S::secondary(QStringLiteral("Copy Text from Screen uses on-device OCR. Its preview has an optional "
                                    "Translate button; only text you translate is sent to Google "
                                    "Translate."),
                     S::callout(), right));
    rightLayout->addLayout(notes);
    rightLayout->addStretch(1);
    columns->addWidget(right, 0, Qt::AlignTop);
    layout->addLayout(columns);
    // symbolText() does not wrap, so these sentences run the full width under both columns. A
    // longer text raises the step's minimum width.
    layout->addWidget(symbolText(QStringLiteral("square.grid.2x2"), paletteHint(settings), this));
    layout->addWidget(
        symbolText(QStringLiteral("circle.hexagongrid"),
                   QStringLiteral("Hold Ctrl+Alt alone to open the radial action wheel. Point at a "
                                  "symbol and release to run it."),
                   this));
    layout->addWidget(
        S::secondary(QStringLiteral("All shortcuts are in Settings › Shortcuts, where you can rebind them."),
                     S::callout(), this));
    // Takes up spare height, so the blocks stay together at the top.
    layout->addStretch(1);
}

// Makes one column: a heading, then a row with name and key cap for each action, in the order
// given. An empty list leaves just the heading. The object name carries the title, as in
// "column:Everyday".
QWidget* ShortcutsStep::shortcutColumn(const QString& title, const std::vector<HotkeyAction>& actions) {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("column:") + title);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* heading = S::label(title, S::headline(), column);
    // The colour hangs on the exact title: "Windows" gets the windows colour, any other title the
    // capture colour. Rewording the title in the constructor alone would change the colour too.
    S::setTextColor(heading,
                    title == QStringLiteral("Windows") ? TolvaTheme::windows() : TolvaTheme::capture());
    layout->addWidget(heading);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const HotkeyAction action = actions[i];
        auto* row = new QWidget(column);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->setSpacing(12);
        auto* name = new QLabel(action.title(), row);
        // Ignored leaves the name's text width out of the layout's sums, so a long title is cut
        // off instead of widening the column or pushing the key cap out. The minimum of 40 keeps
        // part of it visible.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(40);
        rowLayout->addWidget(name, 1);
        // Comes on top of the row's own spacing of 12, so name and key cap are 24 pixels apart.
        rowLayout->addSpacing(12);
        rowLayout->addWidget(
            new KeyCap(ShortcutRecorder::bindingText(settings_, action), row));
        rows->addWidget(row);
        // Dividers go between rows and not after the last: three actions give two, since at i = 2
        // the test 3 < 3 fails.
        if (i + 1 < actions.size()) {
            auto* divider = new QFrame(column);
            divider->setObjectName(QStringLiteral("rowDivider"));
            divider->setFixedHeight(1);
            // A mid grey at low alpha shows up on light and dark backgrounds alike.
            divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,45); border: none;"));
            rows->addWidget(divider);
        }
    }
    layout->addLayout(rows);
    return column;
}

}  // namespace tolva
