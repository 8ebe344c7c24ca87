/*
 * Builds a scrolling form as one vertical layout that ends in a stretch. addSection() inserts an
 * optional spacer, header, group and footer before that stretch, and addRow() then fills the
 * returned group. Spacer and footer are remembered by group, so that setSectionVisible() can hide
 * them along with it; the header is not. The stretch must stay the last item, because insert
 * positions are counted from it.
 */
#include "ui/settings_form.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "ui/pane_wheel_guard.h"

namespace tolva {
namespace {

class Group final : public QWidget {
public:
    explicit Group(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 4, 12, 4);
        layout->setSpacing(0);
    }
    void addRow(QWidget* row) {
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        // A line goes before every row but the first, so three rows give two lines and five layout
        // items.
        if (layout->count() > 0) {
            auto* line = new QFrame(this);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: rgba(127,127,127,40); border: none;"));
            layout->addWidget(line);
        }
        row->setParent(this);
        row->setContentsMargins(0, 6, 0, 6);
        layout->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Base);
        fill.setAlphaF(0.85f);
        p.setBrush(fill);
        QColor border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.08f);
        p.setPen(QPen(border, 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

}  // namespace

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Tab moves between the controls, not onto the scrolling area itself.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chrome's tinted background shows through.
    viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    layout_ = new QVBoxLayout(column_);
    layout_->setContentsMargins(30, 0, 30, 30);
    layout_->setSpacing(6);
    layout_->addStretch(1);
    setWidget(column_);
    PaneWheelGuard::protect(this);
}

QWidget* SettingsForm::textHeader(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QWidget* SettingsForm::addSection(QWidget* header, const QString& footer) {
    const int at = layout_->count() - 1;  // before the stretch
    int index = at;
    QSpacerItem* spacing = nullptr;
    // Only the stretch is there before the first section, so that one gets no space above it. With
    // a header, a group and the stretch present, a second full section puts its spacer at 2,
    // header at 3, group at 4 and footer at 5.
    if (layout_->count() > 1) {
        layout_->insertSpacing(index, 14);
        spacing = layout_->itemAt(index++)->spacerItem();
    }
    if (header) {
        header->setParent(column_);
        header->setContentsMargins(4, 0, 0, 2);
        layout_->insertWidget(index++, header);
    }
    auto* group = new Group(column_);
    layout_->insertWidget(index++, group);
    if (spacing) spacings_.insert(group, spacing);
    if (!footer.isEmpty()) {
        auto* label = new QLabel(footer, column_);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPixelSize(11);
        label->setFont(font);
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setContentsMargins(4, 2, 4, 0);
        layout_->insertWidget(index++, label);
        footers_.insert(group, label);
    }
    return group;
}

void SettingsForm::setSectionVisible(QWidget* group, bool visible) {
    group->setVisible(visible);
    // value() returns null for a group without an entry: one with no footer text here, and the
    // first section, which has no spacer, below.
    if (QLabel* footer = footers_.value(group)) footer->setVisible(visible);
    if (QSpacerItem* spacing = spacings_.value(group)) {
        // The height 14 matches the one in addSection(). A spacer already in a layout takes its
        // new size only once the layout is invalidated.
        spacing->changeSize(0, visible ? 14 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout_->invalidate();
    }
}

// The cast is unchecked: `group` must be a widget that addSection() returned.
void SettingsForm::addRow(QWidget* group, QWidget* row) { static_cast<Group*>(group)->addRow(row); }

}  // namespace tolva
