/*
 * Edits a copy of one zone through a name field, a switch, a fill button and four sliders.
 * showZone loads the copy and sets the widgets silently. A user's change takes the other way: a
 * handler copies zone_, alters one property and passes the result to edit, which stores it and
 * emits zoneEdited. The widgets are not refreshed after such a change, so the receiver is expected
 * to call showZone with the zone it accepted.
 */
#include "ui/placement_zone_editor.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/pane_rows.h"
#include "ui/placement_zone_edits.h"
#include "ui/placement_zone_preview.h"
#include "ui/text_styles.h"
#include "ui/toggle_switch.h"

namespace tolva {
namespace {

// Both arrays are indexed by the Slider enum, as are sliders_ and values_, so a new order there
// has to be repeated here and in field().
const char* const kTitles[] = {"From left", "From top", "Width", "Height"};
const char* const kNames[] = {"zone.fromLeft", "zone.fromTop", "zone.width", "zone.height"};

double field(const PlacementRect& r, int which) {
    switch (which) {
        case PlacementZoneEditor::fromLeft:
            return r.x;
        case PlacementZoneEditor::fromTop:
            return r.y;
        case PlacementZoneEditor::width:
            return r.width;
        default:
            return r.height;
    }
}

}  // namespace

PlacementZoneEditor::PlacementZoneEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("zone.name"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setMaximumWidth(220);
    // textEdited fires for typing only, not for setText, so filling the field from code never
    // comes back as an edit.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        PlacementZone z = zone_;
        z.name = text;
        edit(z);
    });
    top->addWidget(name_, 1);
    enabled_ = new ToggleSwitch(this);
    enabled_->setObjectName(QStringLiteral("zone.isEnabled"));
    enabled_->setAccessibleName(QStringLiteral("Enabled"));
    auto* enabledLabel = new QLabel(QStringLiteral("Enabled"), this);
    enabledLabel->setBuddy(enabled_);
    top->addWidget(enabledLabel);
    top->addWidget(enabled_);
    connect(enabled_, &ToggleSwitch::toggled, this, [this](bool on) {
        PlacementZone z = zone_;
        z.isEnabled = on;
        edit(z);
    });
    top->addStretch(1);
    top->addSpacing(8);
    fill_ = new QPushButton(QStringLiteral("Fill Screen"), this);
    fill_->setObjectName(QStringLiteral("zone.fillScreen"));
    // Inside a dialog, an auto-default button could be pressed by Enter while the user is typing
    // the name.
    fill_->setAutoDefault(false);
    QFont small = fill_->font();
    small.setPixelSize(11);
    fill_->setFont(small);
    connect(fill_, &QPushButton::clicked, this, [this] {
        PlacementZone z = zone_;
        z.rect = PlacementRect::full;
        edit(z);
    });
    top->addWidget(fill_);
    layout->addLayout(top);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(18);
    preview_ = new PlacementZonePreview(this);
    bottom->addWidget(preview_, 0, Qt::AlignTop);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(7);
    for (int i = 0; i < 4; ++i) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        QLabel* title = TextStyles::label(QString::fromLatin1(kTitles[i]), TextStyles::callout(), this);
        title->setFixedWidth(72);
        line->addWidget(title);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString::fromLatin1(kNames[i]));
        slider->setAccessibleName(QString::fromLatin1(kTitles[i]));
        slider->setRange(0, 100);
        slider->setPageStep(5);
        title->setBuddy(slider);
        line->addWidget(slider, 1);
        QLabel* value = PaneRows::valueLabel(this);
        value->setFont(TextStyles::caption());
        // Fixed widths for title and value keep the four sliders equally long, and stop them
        // shifting when a text goes from 9% to 100%.
        value->setFixedWidth(36);
        line->addWidget(value);
        rows->addLayout(line);
        sliders_[i] = slider;
        values_[i] = value;
        // The slider reports whole percent, while the rectangle holds fractions of the frame.
        // PlacementZoneEdits converts and applies the limits, so the resulting edge may differ
        // from the slider's position.
        connect(slider, &QSlider::valueChanged, this, [this, i](int v) {
            PlacementZone z = zone_;
            switch (i) {
                case fromLeft:
                    z.rect = PlacementZoneEdits::withLeft(z.rect, v);
                    break;
                case fromTop:
                    z.rect = PlacementZoneEdits::withTop(z.rect, v);
                    break;
                case width:
                    z.rect = PlacementZoneEdits::withWidth(z.rect, v);
                    break;
                default:
                    z.rect = PlacementZoneEdits::withHeight(z.rect, v);
                    break;
            }
            edit(z);
        });
    }
    bottom->addLayout(rows, 1);
    layout->addLayout(bottom);
}

// Safe to call in answer to zoneEdited: the blockers below keep the widgets from reporting these
// values as new edits.
void PlacementZoneEditor::showZone(const PlacementZone& zone) {
    zone_ = zone;
    // Setting the text again would move the cursor to the end, which would disturb someone typing
    // in the middle of the name while each edit comes back here.
    if (name_->text() != zone.name) {
        const QSignalBlocker quiet(name_);
        name_->setText(zone.name);
    }
    {
        const QSignalBlocker quiet(enabled_);
        enabled_->setChecked(zone.isEnabled);
    }
    preview_->setRect(zone.rect);
    for (int i = 0; i < 4; ++i) {
        // The stored value as it is, rounded for the text; the slider sits
        // at the nearer end when an edited file holds one outside.
        const double percent = field(zone.rect, i) * 100;
        // Without the blocker, the rounded position would be written back as an edit: a stored
        // 0.333 shows as 33 and would turn into 0.33 just by being displayed.
        const QSignalBlocker quiet(sliders_[i]);
        // Infinity and NaN have no meaningful result from lround, so they put the slider at 0.
        sliders_[i]->setValue(std::isfinite(percent) ? int(std::lround(percent)) : 0);
        values_[i]->setText(QString::number(PaneRows::percent(field(zone.rect, i))) + QLatin1Char('%'));
        sliders_[i]->setAccessibleDescription(values_[i]->text());
    }
}

// An example of a held limit: with x 0.5 and width 0.5, dragging "From left" to 70 is cut back to
// 0.5. The zone is then equal to zone_, so nothing is emitted, but the slider still stands at 70
// and has to return to 50.
void PlacementZoneEditor::edit(const PlacementZone& zone) {
    if (zone == zone_) {
        // Nothing moved (a limit held): put the slider back where the zone is.
        showZone(zone_);
        return;
    }
    // Stored before the signal goes out, so a receiver that calls showZone at once has the last
    // word and the next edit builds on this one.
    zone_ = zone;
    emit zoneEdited(zone);
}

}  // namespace tolva
