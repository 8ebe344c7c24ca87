/*
 * Frames one settings pane at a time with a header and a tinted background. The constructor builds
 * the header without text; show() fills it for a section, replaces the pane below and requests a
 * repaint. The current section is the shared state: paintEvent() looks up its colour at each
 * paint, while the accent bar and the pane's palette get theirs in show().
 */
#include "ui/settings_pane_chrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/tinted_gradient.h"

namespace tolva {

class SettingsPaneChrome::AccentBar final : public QWidget {
public:
    explicit AccentBar(QWidget* parent) : QWidget(parent) { setFixedSize(5, 26); }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

SettingsPaneChrome::SettingsPaneChrome(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(30, 26, 30, 16);
    headerLayout->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    bar_ = new AccentBar(header);
    title_ = new QLabel(header);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(28);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    titleRow->addWidget(bar_, 0, Qt::AlignVCenter);
    titleRow->addWidget(title_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    headerLayout->addLayout(titleRow);
    subtitle_ = new QLabel(header);
    QFont subtitleFont = subtitle_->font();
    subtitleFont.setPixelSize(13);
    subtitle_->setFont(subtitleFont);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    headerLayout->addWidget(subtitle_);
    layout_->addWidget(header);
}

QString SettingsPaneChrome::titleText() const { return title_->text(); }
QString SettingsPaneChrome::subtitleText() const { return subtitle_->text(); }

// This name hides QWidget::show(), so making the chrome itself visible through its own type takes
// setVisible(true) or a qualified call. `content` must not be the current pane, since that one
// gets deleted.
void SettingsPaneChrome::show(SettingsSection section, QWidget* content) {
    section_ = section;
    const QColor color = settingsSectionColor(section);
    bar_->color = color;
    bar_->update();
    title_->setText(settingsSectionTitle(section));
    subtitle_->setText(settingsSectionSubtitle(section));
    if (content_) {
        layout_->removeWidget(content_);
        // Deletion waits for the event loop, so a pane may ask for its own replacement from a
        // signal handler; hiding it takes it off the screen until then.
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content) {
        content->setParent(this);
        // Only two roles change in the copy; child widgets that set no colour of their own for
        // them inherit both.
        QPalette tinted = content->palette();
        tinted.setColor(QPalette::Highlight, color);
        tinted.setColor(QPalette::Link, color);
        content->setPalette(tinted);
        content->setAutoFillBackground(false);
        layout_->addWidget(content, 1);
        content->show();
    }
    update();
}

void SettingsPaneChrome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.fillRect(rect(), tintedGradient(QRectF(rect()), settingsSectionColor(section_), 0.06));
}

}  // namespace tolva
