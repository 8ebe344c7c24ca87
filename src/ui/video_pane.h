#pragma once

#include <QWidget>

class QLabel;

namespace tolva {

class SettingsStore;

// The Video section: the opacity new video windows start with, and the
// remembered link with a way to forget it.
class VideoPane final : public QWidget {
    Q_OBJECT
public:
    explicit VideoPane(SettingsStore& settings, QWidget* parent = nullptr);

    QLabel* opacityText() const { return opacityText_; }
    QLabel* footer() const { return footer_; }

private:
    QLabel* opacityText_;
    QLabel* footer_ = nullptr;
};

}  // namespace tolva
