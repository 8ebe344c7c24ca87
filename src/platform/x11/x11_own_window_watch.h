#pragma once

#include <cstdint>
#include <memory>

#include <QObject>

namespace tolva {

class X11ScreenGrabber;

// Tells the grabber where this program's windows are, so that the foreign
// windows under them stay readable (and no others): a window about to be
// shown before it is mapped, so that nothing under it is lost; moves,
// resizes and hidings once they happened. Watches every top-level widget of
// the application from the moment it is made.
class X11OwnWindowWatch final : public QObject {
    Q_OBJECT
public:
    explicit X11OwnWindowWatch(std::weak_ptr<X11ScreenGrabber> grabber, QObject* parent = nullptr);
    ~X11OwnWindowWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSoon();
    void update(QRect arriving, std::uint32_t arrivingWindow);

    std::weak_ptr<X11ScreenGrabber> grabber_;
    bool updatePending_ = false;
};

}  // namespace tolva
