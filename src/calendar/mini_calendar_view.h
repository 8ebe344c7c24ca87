#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace tolva {

class MiniCalendarModel;
class SettingsStore;

// The mini calendar's card: paging, the title that zooms out, "Today" and
// close; the days of a month, the months of a year or the years around a
// decade; the selected date in words; a field to jump to a typed date; and
// the card's opacity. Redraws whenever the model or the settings change.
class MiniCalendarView final : public QWidget {
public:
    static constexpr QSize kSize{320, 410};
    static constexpr int kCornerRadius = 16;

    MiniCalendarView(MiniCalendarModel& model, SettingsStore& settings, std::function<void()> onClose,
                     QWidget* parent = nullptr);

    QLineEdit* dateField() const { return dateField_; }
    QPushButton* titleButton() const { return titleButton_; }
    QLabel* selectedDateLabel() const { return selectedDateLabel_; }
    QSlider* opacitySlider() const { return opacitySlider_; }
    QLabel* opacityLabel() const { return opacityLabel_; }
    bool isDateInputInvalid() const { return dateInputInvalid_; }
    // The buttons of the grid shown now, in order (blank cells left out).
    QList<QWidget*> gridCells() const { return cells_; }

    // Trims the field and jumps to its date, or marks the field invalid (its
    // border only; the text stays).
    void jumpToTypedDate();

    // What the date field holds as the user left it, for a view built again
    // later to show the same.
    struct TypedDate {
        QString text;
        int cursor = 0;
        bool invalid = false;
    };
    TypedDate typedDate() const;
    void restoreTypedDate(const TypedDate& typed);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildHeader();
    QWidget* buildDateJumpRow();
    QWidget* buildOpacityRow();
    void rebuild();
    void rebuildGrid();
    void setDateInputInvalid(bool invalid);

    MiniCalendarModel& model_;
    SettingsStore& settings_;
    std::function<void()> onClose_;
    QPushButton* titleButton_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QList<QWidget*> cells_;
    QLabel* selectedDateLabel_ = nullptr;
    QLineEdit* dateField_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* opacityLabel_ = nullptr;
    bool dateInputInvalid_ = false;
};

}  // namespace tolva
