#pragma once

#include <QWidget>

namespace tolva {

// An opaque strip around the notepad's paper that moves the window when
// dragged; its controls keep their own clicks.
class NotesDragView final : public QWidget {
public:
    explicit NotesDragView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace tolva
