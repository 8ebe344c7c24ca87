/*
 * Lays out a greeting page from top to bottom: title, a diagram of three steps, an explanation, a
 * tip, and three lines that pair a key cap with what it does. The key texts are read from the
 * settings while the constructor runs and no reference is kept, so the page is a snapshot and does
 * not follow later rebinding. PinFlowDiagram paints only its panel; the symbols and captions on it
 * are child widgets.
 */
#include "ui/welcome_step.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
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

// Stacks a symbol over its caption, both centred. The minimum width of 88 gives short captions
// such as "Pin" the same room as longer ones, so the arrows between the tiles are evenly spaced.
QWidget* diagramStep(const QString& symbol, const QString& title, const QColor& color, QWidget* parent) {
    auto* tile = new QWidget(parent);
    tile->setMinimumWidth(88);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new SymbolLabel(symbol, 24, color, tile), 0, Qt::AlignHCenter);
    QFont font = S::callout();
    font.setWeight(QFont::Medium);
    layout->addWidget(S::label(title, font, tile), 0, Qt::AlignHCenter);
    return tile;
}

// Snip → Pin → Dismiss on a softly tinted panel.
class PinFlowDiagram final : public QWidget {
public:
    explicit PinFlowDiagram(QWidget* parent) : QWidget(parent) {
        // The symbols are plain pixmaps, so this sentence is what tells a screen reader the
        // meaning of the whole diagram.
        setAccessibleName(QStringLiteral("Snip a region, pin it above your windows, then dismiss it."));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 14, 0, 14);
        layout->setSpacing(10);
        // Drawn into the arrows' pixmaps once, so they keep this colour if the palette changes.
        // paintEvent() reads the base colour anew on each repaint.
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        // Equal stretches at both ends keep the row centred. Tiles, arrows and gaps need at least
        // 3 * 88 + 2 * 16 + 4 * 10 = 336 pixels.
        layout->addStretch(1);
        layout->addWidget(
            diagramStep(QStringLiteral("viewfinder"), QStringLiteral("Snip"), TolvaTheme::capture(), this));
        layout->addWidget(new SymbolLabel(QStringLiteral("arrow.right"), 16, secondary, this));
        layout->addWidget(
            diagramStep(QStringLiteral("pin.fill"), QStringLiteral("Pin"), TolvaTheme::pins(), this));
        layout->addWidget(new SymbolLabel(QStringLiteral("arrow.right"), 16, secondary, this));
        layout->addWidget(diagramStep(QStringLiteral("xmark.circle"), QStringLiteral("Dismiss"),
                                      TolvaTheme::danger(), this));
        layout->addStretch(1);
    }

protected:
    // There is no outline here, so the shape can use the full rectangle without a half-pixel
    // inset. The tint has to follow the base fill, which would otherwise hide it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, palette().color(QPalette::Base));
        p.fillPath(shape, tintedGradient(QRectF(rect()), TolvaTheme::pins(), 0.07));
    }
};

// One line of key cap and description. The trailing stretch keeps the two together on the left,
// and the accessible name joins them so that they are read as one phrase, for example "Ctrl+W to
// dismiss the focused pin".
QWidget* shortcutLine(const QString& keys, const QString& text, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new KeyCap(keys, line));
    layout->addWidget(S::secondary(text, QApplication::font(), line, false));
    layout->addStretch(1);
    line->setAccessibleName(keys + QLatin1Char(' ') + text);
    return line;
}

}  // namespace

WelcomeStep::WelcomeStep(const SettingsStore& settings, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    // A row of its own with a stretch at the end, so the symbol stays next to the title instead of
    // drifting apart on a wide page.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(9);
    titleRow->addWidget(new SymbolLabel(QStringLiteral("sparkles"), 24, TolvaTheme::app(), this));
    titleRow->addWidget(S::label(QStringLiteral("Welcome to Tarnwick"), S::largeTitle(), this));
    titleRow->addStretch(1);
    header->addLayout(titleRow);
    header->addWidget(
        S::secondary(QStringLiteral("Pin anything. Arrange everything."), S::title3(), this, false));
    layout->addLayout(header);

    layout->addWidget(new PinFlowDiagram(this));
    layout->addWidget(
        S::label(QStringLiteral("Drag to snip a region of the screen. It stays pinned above your windows "
                                "so you can read it while you work. Dismiss it when you are done."),
                 QApplication::font(), this, true));
    // The zoom keys are fixed in this text and not read from the settings, unlike the lines below.
    // NativeText spells them the platform's way, and the two-argument arg() fills both places in
    // one pass.
    layout->addWidget(S::secondary(
        QStringLiteral("Tip: drag any edge or corner of a pin to resize it; zoom with %1 / %2 or Ctrl+scroll.")
            .arg(QKeySequence(Qt::CTRL | Qt::Key_Plus).toString(QKeySequence::NativeText),
                 QKeySequence(Qt::CTRL | Qt::Key_Minus).toString(QKeySequence::NativeText)),
        S::callout(), this));

    auto* lines = new QVBoxLayout;
    lines->setSpacing(8);
    // Each line takes its key text from the current binding, so a shortcut rebound earlier appears
    // here as the user set it.
    lines->addWidget(shortcutLine(ShortcutRecorder::bindingText(settings, HotkeyAction::snip),
                                  QStringLiteral("to snip and pin a region"), this));
    lines->addWidget(shortcutLine(ShortcutRecorder::bindingText(settings, HotkeyAction::closePin),
                                  QStringLiteral("to dismiss the focused pin"), this));
    lines->addWidget(shortcutLine(ShortcutRecorder::bindingText(settings, HotkeyAction::closeAllPins),
                                  QStringLiteral("to dismiss every pin"), this));
    layout->addLayout(lines);
    // Takes the spare height, so the blocks above keep their spacing in a tall window.
    layout->addStretch(1);
}

}  // namespace tolva
