/*
 * Builds the settings sidebar and paints its rows by hand. The selected and the hovered section
 * are kept in the sidebar, not in the rows: a row reports the pointer through rowEntered and
 * rowLeft, and reads both values back when it paints. A click goes through setSelection, like a
 * choice made from outside. When either value changes, all rows are repainted, because one row
 * loses a look as another gains it.
 */
#include "ui/settings_sidebar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "support/app_info.h"
#include "support/icon_registry.h"
#include "support/tolva_theme.h"
#include "ui/tinted_gradient.h"

namespace tolva {
namespace {

class SidebarRow final : public QAbstractButton {
public:
    SidebarRow(SettingsSection section, SettingsSidebar* sidebar)
        : QAbstractButton(sidebar), section_(section), sidebar_(sidebar) {
        setText(settingsSectionTitle(section));
        setAccessibleName(settingsSectionTitle(section));
        setFixedHeight(34);
        setCursor(Qt::PointingHandCursor);
        // A click takes the focus too, so the focus frame never stays on a
        // row that is no longer the selected one.
        setFocusPolicy(Qt::StrongFocus);
    }
    // The 220 of the column less its 12 px margins on both sides: 196, the width the layout has
    // for a row.
    QSize sizeHint() const override { return {SettingsSidebar::kWidth - 24, 34}; }

protected:
    void enterEvent(QEnterEvent* e) override {
        sidebar_->rowEntered(section_);
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        sidebar_->rowLeft(section_);
        QAbstractButton::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = sidebar_->selection() == section_;
        const bool hovered = sidebar_->hovered() == section_;
        const QColor color = settingsSectionColor(section_);
        const QColor primary = palette().color(QPalette::WindowText);
        // The half pixel inset puts the 1 px border on pixel centres. In a row 196 wide the
        // outline runs from 0.5 to 195.5, so it fills whole pixels and is not cut off at the
        // widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        // Selection wins over hover: the selected row keeps its accent fill under the pointer, and
        // hovering only strengthens the neutral fill of the others.
        p.setBrush(selected ? withOpacity(color, 0.17) : withOpacity(primary, hovered ? 0.13 : 0.075));
        p.drawRoundedRect(r, 8, 8);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(selected ? withOpacity(color, 0.38) : withOpacity(primary, 0.07), 1));
        p.drawRoundedRect(r, 8, 8);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // Centred in the height: with 34 the bar starts at (34 - 18) / 2 = 8 and ends at 26.
            p.drawRoundedRect(QRectF(2, (height() - 18) / 2.0, 3, 18), 1.5, 1.5);
        }
        const QColor iconColor = selected || hovered ? color : withOpacity(color, 0.72);
        const qreal dpr = devicePixelRatioF();
        const QImage icon = IconRegistry::image(settingsSectionIcon(section_), QSize(14, 14), iconColor, dpr);
        // The target is in logical units, so the icon covers 14 by 14 whatever pixel size the
        // image has. With a null image the text still keeps its place.
        if (!icon.isNull()) p.drawImage(QRectF(10 + 3, (height() - 14) / 2.0, 14, 14), icon);
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(selected ? QFont::Bold : QFont::DemiBold);
        p.setFont(font);
        p.setPen(primary);
        // The text starts at 40, after a 10 px margin, a 20 px icon box and a 10 px gap. The width
        // less 50 leaves 10 px free on the right: 146 in a row of 196.
        p.drawText(QRectF(10 + 20 + 10, 0, width() - 50, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        // Drawn last and on the same rectangle, so the focus frame covers the border instead of
        // lying under it.
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, 8, 8);
        }
    }

private:
    SettingsSection section_;
    SettingsSidebar* sidebar_;
};

// The application icon on a tile tinted with the application colour.
class IconTile final : public QWidget {
public:
    explicit IconTile(QWidget* parent) : QWidget(parent) { setFixedSize(42, 42); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 11, 11);
        p.fillPath(tile, tintedGradient(QRectF(rect()), TolvaTheme::app(), 0.3));
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            QPainterPath clip;
            // An inset of 4 on each side of the 42 px tile leaves 34, so the tint stays visible as
            // a rim around the icon.
            const QRectF inner(4, 4, 34, 34);
            clip.addRoundedRect(inner, 9, 9);
            p.setClipPath(clip);
            icon.paint(&p, inner.toRect());
        }
    }
};

}  // namespace

SettingsSidebar::SettingsSidebar(QWidget* parent) : QWidget(parent) {
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 18, 12, 18);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(10, 0, 10, 20);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(new IconTile(header));
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* name = new QLabel(QStringLiteral("Tarnwick"), header);
    QFont nameFont = name->font();
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    auto* sub = new QLabel(QStringLiteral("Settings"), header);
    QFont caption = sub->font();
    caption.setPixelSize(11);
    sub->setFont(caption);
    sub->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(name);
    names->addWidget(sub);
    headerLayout->addLayout(names);
    headerLayout->addStretch(1);
    layout->addWidget(header);

    auto* label = new QLabel(QStringLiteral("PREFERENCES"), this);
    QFont small = label->font();
    small.setPixelSize(9);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.12 * 9);
    label->setFont(small);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(12, 0, 12, 7);
    layout->addWidget(label);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    for (SettingsSection s : allSettingsSections()) {
        auto* row = new SidebarRow(s, this);
        // About's row is made and stored here like the others, but joins the layout only below the
        // divider, where it is looked up in this map.
        buttons_[s] = row;
        // The section is captured by value, since the loop variable is gone when the click comes.
        connect(row, &QAbstractButton::clicked, this, [this, s] { setSelection(s); });
        if (s != SettingsSection::about) rows->addWidget(row);
    }
    layout->addLayout(rows);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,60); border: none;"));
    layout->addSpacing(12);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(8, 0, 8, 0);
    dividerRow->addWidget(divider);
    layout->addLayout(dividerRow);
    layout->addSpacing(12);
    layout->addWidget(buttons_[SettingsSection::about]);
    // The stretch pushes the version line to the bottom; the fixed spacing after it keeps a gap of
    // 18 when the window is too low for the stretch to have any height.
    layout->addStretch(1);
    layout->addSpacing(18);
    auto* version =
        new QLabel(QStringLiteral("Version %1 (%2)").arg(AppInfo::version(), AppInfo::build()), this);
    version->setObjectName(QStringLiteral("versionLine"));
    QFont tiny = version->font();
    tiny.setPixelSize(10);
    version->setFont(tiny);
    QPalette tertiary = version->palette();
    tertiary.setColor(QPalette::WindowText, withOpacity(palette().color(QPalette::WindowText), 0.35));
    version->setPalette(tertiary);
    version->setContentsMargins(12, 6, 0, 0);
    layout->addWidget(version);
}

// The constructor fills the map for the listed sections; at() throws for a section without a row
// rather than returning null.
QAbstractButton* SettingsSidebar::button(SettingsSection section) const { return buttons_.at(section); }

void SettingsSidebar::setSelection(SettingsSection section) {
    // Choosing the current section again emits nothing, so a listener is not made to rebuild what
    // it already shows.
    if (section == selection_) return;
    // Stored before the repaints and the signal, because rows and listeners read it back through
    // selection().
    selection_ = section;
    // The keyboard follows the selection (chosen by a click, a key or the
    // menu) when it was on the sidebar.
    bool rowHadFocus = false;
    // Focus is moved only from one row to another: when it is elsewhere, for example in a pane, it
    // stays there.
    for (auto& [s, b] : buttons_) rowHadFocus = rowHadFocus || b->hasFocus();
    if (rowHadFocus) buttons_.at(section)->setFocus(Qt::OtherFocusReason);
    for (auto& [s, b] : buttons_) {
        b->setAccessibleDescription(s == section ? QStringLiteral("selected") : QString());
        b->update();
    }
    emit selectionChanged(section);
}

void SettingsSidebar::rowEntered(SettingsSection section) {
    hovered_ = section;
    for (auto& [s, b] : buttons_) b->update();
}

// Say the pointer goes from pins to draw and the entry arrives first: hovered_ is then draw, and
// the exit of pins matches nothing.
void SettingsSidebar::rowLeft(SettingsSection section) {
    // A later row's entry is never undone by an earlier row's exit.
    if (hovered_ != section) return;
    hovered_.reset();
    for (auto& [s, b] : buttons_) b->update();
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r(rect());
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0, palette().color(QPalette::Window).darker(103));
    base.setColorAt(1, withOpacity(palette().color(QPalette::WindowText), 0.045));
    // The plain window colour goes down first, since the gradients over it are partly transparent.
    p.fillRect(r, palette().color(QPalette::Window));
    p.fillRect(r, base);
    p.fillRect(r, tintedGradient(r, TolvaTheme::app(), 0.08));
    // For a QRectF right() is x plus width, so at a width of 220 the line lands on 219 to 220, the
    // last pixel column.
    p.fillRect(QRectF(r.right() - 1 + 1, 0, 1, r.height()).translated(-1, 0),
               withOpacity(palette().color(QPalette::WindowText), 0.1));
}

}  // namespace tolva
