#pragma once

#include <QHash>
#include <QScrollArea>
#include <QString>

class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace tolva {

// The grouped form the form panes are made of: titled sections, each a
// rounded group of rows separated by thin lines, with an optional footer,
// stacked in one scrolling column over the chrome's background.
class SettingsForm final : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // Adds a section; `header` (may be null) stands above the group and
    // `footer` (may be empty) under it. Returns the group the rows go into.
    QWidget* addSection(QWidget* header, const QString& footer = {});
    // Adds a row to a group made by addSection.
    void addRow(QWidget* group, QWidget* row);
    // The footer label of a group made by addSection (null without one).
    QLabel* footerOf(QWidget* group) const { return footers_.value(group); }
    // A section header of plain text.
    QWidget* textHeader(const QString& text);
    // Shows or hides a section made by addSection (without a header) with
    // its footer and the space above it.
    void setSectionVisible(QWidget* group, bool visible);

private:
    QHash<QWidget*, QLabel*> footers_;
    QHash<QWidget*, QSpacerItem*> spacings_;
    QWidget* column_;
    QVBoxLayout* layout_;
};

}  // namespace tolva
