#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/settings_section.h"

class QLabel;
class QVBoxLayout;

namespace tolva {

// The frame around every settings pane: the section's header (accent bar,
// title, subtitle) over a background softly tinted with the section colour.
// Everything inside the pane takes the section colour as its highlight, so
// switches, sliders and default buttons follow the section.
class SettingsPaneChrome final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPaneChrome(QWidget* parent = nullptr);

    // Shows `content` (the chrome takes it) under the header of `section`;
    // the previous pane is deleted.
    void show(SettingsSection section, QWidget* content);
    SettingsSection section() const { return section_; }
    QWidget* content() const { return content_; }
    QString titleText() const;
    QString subtitleText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class AccentBar;

    SettingsSection section_ = SettingsSection::general;
    AccentBar* bar_;
    QLabel* title_;
    QLabel* subtitle_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
};

}  // namespace tolva
