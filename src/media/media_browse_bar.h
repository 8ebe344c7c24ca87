#pragma once

#include <functional>

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tolva {

// The search row shown below the toolbar while the window browses.
class MediaBrowseBar final : public QWidget {
    Q_OBJECT
public:
    explicit MediaBrowseBar(QWidget* parent = nullptr);

    std::function<void(const QString& query)> onSearch;
    std::function<void()> onVideoOnly;

    QLineEdit* searchField = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* videoOnlyButton = nullptr;

    // Return in the field or the "Search" button: the trimmed query, or a
    // beep when nothing is left.
    void submitSearch();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace tolva
