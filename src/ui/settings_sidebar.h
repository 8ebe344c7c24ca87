#pragma once

#include <map>
#include <optional>

#include <QWidget>

#include "ui/settings_section.h"

class QAbstractButton;

namespace tolva {

// The settings window's left column: the header with the application icon,
// one row per section (About apart, below a divider) and the version line.
// A click selects a section; the row under the pointer is highlighted.
class SettingsSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;

    explicit SettingsSidebar(QWidget* parent = nullptr);

    SettingsSection selection() const { return selection_; }
    void setSelection(SettingsSection section);
    std::optional<SettingsSection> hovered() const { return hovered_; }
    QAbstractButton* button(SettingsSection section) const;

    // The pointer entered or left a row.
    void rowEntered(SettingsSection section);
    void rowLeft(SettingsSection section);

signals:
    void selectionChanged(SettingsSection section);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SettingsSection selection_ = SettingsSection::general;
    std::optional<SettingsSection> hovered_;
    std::map<SettingsSection, QAbstractButton*> buttons_;
};

}  // namespace tolva
