#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tolva {

class INotesWindowController;
class SettingsStore;

// The Widgets section: the notepad's paper opacity with its save and clear
// actions and its file, and the mini calendar's opacity.
class WidgetsPane final : public QWidget {
    Q_OBJECT
public:
    // `notes` may be null (a build without the notepad): its actions are left out.
    WidgetsPane(SettingsStore& settings, INotesWindowController* notes, QWidget* parent = nullptr);

    // The percentage a panel uses for a stored opacity: the default when not
    // finite, else 0.2 … 1.0, in whole percent.
    static int resolvedPercent(double stored, double fallback);

    QLabel* noteOpacityText() const { return noteOpacity_; }
    QLabel* calendarOpacityText() const { return calendarOpacity_; }
    QPushButton* clearButton() const { return clear_; }

private:
    QLabel* noteOpacity_;
    QLabel* calendarOpacity_;
    QPushButton* clear_ = nullptr;
};

}  // namespace tolva
