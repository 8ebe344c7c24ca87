/*
 * Builds a settings page from cards whose switches and pickers are bound through one
 * SettingsBinder, each with a getter and a setter over AppSettings. The preset list is the part
 * that changes: the constructor makes an empty container and registers a follower with the binder,
 * and that follower calls showPresets to clear the container and fill it again from the settings.
 * Deleting a preset changes nothing on screen directly; it writes the settings through the binder.
 * Running a preset and saving the last snip leave the pane through the two callbacks given to the
 * constructor.
 */
#include "ui/capture_pane.h"

#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/icon_registry.h"
#include "support/tolva_theme.h"
#include "ui/pane_rows.h"
#include "ui/settings_binder.h"
#include "ui/settings_card.h"
#include "ui/settings_pane_column.h"
#include "ui/text_styles.h"
#include "ui/toggle_switch.h"

namespace tolva {
namespace {

// Cuts toward zero instead of rounding, so 199.9 gives "199". NaN and the infinities are answered
// first, because converting them to an integer is undefined behaviour.
QString wholePoints(double v) {
    if (!std::isfinite(v)) return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::trunc(v)));
}

}  // namespace

// Each side is cut on its own: a selection 640.7 wide and 480.2 high reads "640 × 480 pt".
QString CapturePane::sizeText(const CapturePreset& preset) {
    const Rect& r = preset.region.selection;
    return wholePoints(r.width()) + QStringLiteral(" × ") + wholePoints(r.height()) + QStringLiteral(" pt");
}

// The binder is made in the initialiser list because the body needs it from the first card on; as
// a child of the pane it is freed with it. onRunCapturePreset is kept as a member because the rows
// made later by showPresets call it, while onSaveLastSnipAsPreset has a single button and moves
// into that button's handler.
CapturePane::CapturePane(SettingsStore& settings,
                         std::function<void(const CapturePreset&)> onRunCapturePreset,
                         std::function<void()> onSaveLastSnipAsPreset, QWidget* parent)
    : QWidget(parent),
      binder_(new SettingsBinder(settings, this)),
      onRunCapturePreset_(std::move(onRunCapturePreset)) {
    auto* column = new SettingsPaneColumn(this);
    PaneRows::fill(this, column);
    const QColor capture = TolvaTheme::capture();

    // The getter and the setter must name the same field, or the switch would show one setting and
    // change another. This holds for each toggle and picker below.
    ToggleSwitch* copy = binder_->toggle(
        QStringLiteral("capture.copyToClipboardWhenSaving"), QStringLiteral("Copy to clipboard after saving"),
        [](const AppSettings& s) { return s.capture.copyToClipboardWhenSaving; },
        [](AppSettings& s, bool on) { s.capture.copyToClipboardWhenSaving = on; });
    ToggleSwitch* cursor = binder_->toggle(
        QStringLiteral("capture.includeCursor"), QStringLiteral("Show the pointer in snips"),
        [](const AppSettings& s) { return s.capture.includeCursor; },
        [](AppSettings& s, bool on) { s.capture.includeCursor = on; });
    column->addCard(new SettingsCard(
        QStringLiteral("Snips"), QStringLiteral("viewfinder"), capture,
        QStringLiteral(
            "The pointer is captured exactly where it is when you start selecting. The snip sound and "
            "video audio live in Sound."),
        PaneRows::column(
            {PaneRows::labelled(QStringLiteral("Copy to clipboard after saving"), copy), PaneRows::divider(),
             PaneRows::labelled(QStringLiteral("Show the pointer in snips"), cursor)},
            10)));

    // Explanation only: nothing here is bound to a setting. The three seconds are written into the
    // texts, so a change of the delay has to be made here as well.
    column->addCard(new SettingsCard(
        QStringLiteral("Timed & Scrolling"), QStringLiteral("timer"), capture,
        QStringLiteral(
            "The delayed snip waits three seconds before showing the selection overlay. For a scrolling "
            "screenshot, select a region, scroll the app underneath, then use Add Frame and Finish."),
        PaneRows::column({PaneRows::symbolText(QStringLiteral("timer"), QStringLiteral("Snip in 3 seconds"),
                                               TextStyles::callout()),
                          PaneRows::symbolText(QStringLiteral("scroll"),
                                               QStringLiteral("Scrolling screenshot with Add Frame / Finish"),
                                               TextStyles::callout())},
                         6)));

    // Starts out empty. The container and its layout have to exist before follow() is called
    // below, since showPresets uses both.
    presetList_ = new QWidget;
    presetRows_ = new QVBoxLayout(presetList_);
    presetRows_->setContentsMargins(0, 0, 0, 0);
    presetRows_->setSpacing(10);
    auto* save = new QPushButton(QStringLiteral("Save Last Snip as Preset…"));
    save->setObjectName(QStringLiteral("saveLastSnipAsPreset"));
    // Qt turns push buttons inside a QDialog into auto-default ones, which Return can press; this
    // keeps the button to deliberate presses whatever window holds the pane.
    save->setAutoDefault(false);
    // The handler owns the callback from here on. Calling an empty std::function throws, so a pane
    // built without one gets a button that does nothing.
    connect(save, &QPushButton::clicked, this, [callback = std::move(onSaveLastSnipAsPreset)] {
        if (callback) callback();
    });
    column->addCard(new SettingsCard(
        QStringLiteral("Capture Presets"), QStringLiteral("bookmark.fill"), capture,
        QStringLiteral(
            "Presets reuse the exact region from a previous snip. Save the last snip as a preset, then "
            "capture it again from here or the tray menu."),
        PaneRows::column({presetList_, PaneRows::divider(), PaneRows::row({save}, 10)}, 10)));
    // The only place that calls showPresets. The settings passed in are ignored, because
    // showPresets reads them from the binder itself.
    binder_->follow([this](const AppSettings&) { showPresets(); });

    // The getter goes through resolvedLivePinRefreshSeconds() while the setter stores the plain
    // field, so the picker shows the interval the settings resolve to and not necessarily the raw
    // stored number. Choosing "2 seconds" stores 2.0.
    QComboBox* interval = binder_->picker(
        QStringLiteral("capture.livePinRefreshSeconds"), QStringLiteral("Refresh every"),
        {{QStringLiteral("0.5 seconds"), 0.5},
         {QStringLiteral("1 second"), 1.0},
         {QStringLiteral("2 seconds"), 2.0},
         {QStringLiteral("5 seconds"), 5.0}},
        [](const AppSettings& s) { return QVariant(s.capture.resolvedLivePinRefreshSeconds()); },
        [](AppSettings& s, const QVariant& v) { s.capture.livePinRefreshSeconds = v.toDouble(); });
    column->addCard(new SettingsCard(
        QStringLiteral("Live Pins"), QStringLiteral("dot.radiowaves.left.and.right"), capture,
        QStringLiteral(
            "Drag a region or click a window after choosing Live Pin. The pin keeps a fresh copy of that "
            "region or window on top of your other work. Pause updates from the pin toolbar."),
        PaneRows::labelled(QStringLiteral("Refresh every"), interval)));

    // The options and the getter both use qint64, so the variants being matched hold the same
    // type. 0 is the entry for no automatic dismissal; "10 seconds" stores 10.
    QComboBox* preview = binder_->picker(
        QStringLiteral("capture.ocrPreviewAutoDismissSeconds"), QStringLiteral("Keep the preview on screen"),
        {{QStringLiteral("Until I dismiss it"), qint64(0)},
         {QStringLiteral("5 seconds"), qint64(5)},
         {QStringLiteral("10 seconds"), qint64(10)},
         {QStringLiteral("15 seconds"), qint64(15)},
         {QStringLiteral("30 seconds"), qint64(30)}},
        [](const AppSettings& s) { return QVariant(qint64(s.capture.ocrPreviewAutoDismissSeconds)); },
        [](AppSettings& s, const QVariant& v) { s.capture.ocrPreviewAutoDismissSeconds = v.toLongLong(); });
    // The text states the default in words, so it must be kept in step with the default of
    // ocrPreviewAutoDismissSeconds.
    column->addCard(new SettingsCard(
        QStringLiteral("Text Preview"), QStringLiteral("text.viewfinder"), TolvaTheme::translate(),
        QStringLiteral(
            "Copy Text from Screen puts recognized text on the clipboard and shows a preview in the "
            "corner. By default it stays until you dismiss it."),
        PaneRows::labelled(QStringLiteral("Keep the preview on screen"), preview)));

    // This switch belongs to the screenshots group of the settings, not to capture like the others
    // on this pane.
    ToggleSwitch* thumbnails = binder_->toggle(
        QStringLiteral("screenshots.persistentThumbnailsEnabled"),
        QStringLiteral("Keep screenshot thumbnails on screen"),
        [](const AppSettings& s) { return s.screenshots.persistentThumbnailsEnabled; },
        [](AppSettings& s, bool on) { s.screenshots.persistentThumbnailsEnabled = on; });
    column->addCard(new SettingsCard(
        QStringLiteral("Screenshots"), QStringLiteral("photo.on.rectangle.angled"), TolvaTheme::pins(),
        QStringLiteral(
            "Your desktop's screenshot tool takes the screenshot, usually with Print Screen. After its "
            "own notice fades, Tarnwick keeps a draggable copy in the corner."),
        PaneRows::labelled(QStringLiteral("Keep screenshot thumbnails on screen"), thumbnails)));
}

// Throws away the shown rows and builds them anew from the current settings, so no row has to be
// matched with a changed, moved or deleted preset.
void CapturePane::showPresets() {
    // Taking an item moves the rest up, so index 0 is the next one each time, and the null
    // returned by an empty layout ends the loop.
    while (QLayoutItem* item = presetRows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Gone at once for the eye and for lookups; freed once the click
            // that may have led here has returned.
            w->hide();
            w->setParent(nullptr);
            // The delete button can lead back here: its click writes the settings, and the
            // binder's follower rebuilds the list while that button is still emitting clicked.
            // Deleting the row at once would destroy the sender in the middle of its own signal.
            w->deleteLater();
        }
        // takeAt hands over the layout item, which is separate from the widget it holds and has to
        // be freed as well.
        delete item;
    }
    // A reference into the binder's settings, good only while this function runs; the click
    // handlers below therefore copy what they need.
    const std::vector<CapturePreset>& presets = binder_->settings().capture.presets;
    if (presets.empty()) {
        QLabel* empty =
            TextStyles::secondary(QStringLiteral("No saved presets yet. Take a snip, then save that region."),
                                  TextStyles::callout(), presetList_);
        empty->setObjectName(QStringLiteral("noPresets"));
        presetRows_->addWidget(empty);
        return;
    }
    // Dividers stand between rows, so the last preset gets none: three presets give two dividers.
    // back() needs a non-empty list, which the early return above ensures.
    const QUuid lastId = presets.back().id;
    for (const CapturePreset& preset : presets) {
        auto* name = new QLabel(preset.name);
        // The name is free text. With QLabel's automatic format, a name containing tags would be
        // rendered as rich text.
        name->setTextFormat(Qt::PlainText);
        QFont font = name->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        name->setFont(font);
        QLabel* size = TextStyles::secondary(sizeText(preset), TextStyles::caption(), nullptr, false);
        auto* texts = PaneRows::column({name, size}, 2);
        auto* run = new QPushButton(QStringLiteral("Capture"));
        run->setObjectName(QStringLiteral("capturePreset"));
        run->setAutoDefault(false);
        // The preset is captured by value, as the list element may be gone by the time of the
        // click. The callback gets the preset as it was when this row was built.
        connect(run, &QPushButton::clicked, this, [this, preset] {
            if (onRunCapturePreset_) onRunCapturePreset_(preset);
        });
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("deletePreset"));
        remove->setAutoRaise(true);
        remove->setIcon(IconRegistry::icon(QStringLiteral("trash"), TolvaTheme::danger()));
        remove->setToolTip(QStringLiteral("Delete preset"));
        remove->setAccessibleName(QStringLiteral("Delete preset"));
        const QUuid id = preset.id;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            // Deletes by id, not by position, so the right preset goes even if the list has
            // shifted since the row was built. If the id is already gone, nothing is erased.
            binder_->write([id](AppSettings& s) {
                std::erase_if(s.capture.presets, [id](const CapturePreset& p) { return p.id == id; });
            });
        });
        // The texts and both buttons become children of this one widget, so the clearing loop
        // above needs to remove only the row itself and its dividers.
        auto* line = new QWidget(presetList_);
        line->setObjectName(QStringLiteral("presetRow"));
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(10);
        texts->setParent(line);
        lineLayout->addWidget(texts);
        lineLayout->addStretch(1);
        // The stretch can shrink to nothing beside a long name; this fixed space still keeps the
        // buttons off the text.
        lineLayout->addSpacing(8);
        run->setParent(line);
        remove->setParent(line);
        lineLayout->addWidget(run);
        lineLayout->addWidget(remove);
        presetRows_->addWidget(line);
        if (preset.id != lastId) presetRows_->addWidget(PaneRows::divider(presetList_));
    }
}

}  // namespace tolva
