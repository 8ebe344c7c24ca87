#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "common/i_media_controller.h"
#include "media/floating_media_window.h"
#include "platform/scheduler.h"
#include "platform/x11/x11_window_destroy_watch.h"

namespace tolva {

// Owns the one video window and decides, for each video action, between
// opening, showing, sliding back, closing and sliding off. The window is made
// on the first link (which opens the browser engine) and then kept.
class MediaController final : public QObject, public IMediaController {
public:
    // Asks for a link, modal to the video window when there is one; none
    // when cancelled or refused.
    using LinkPrompt = decltype(FloatingMediaWindow::Services::askForLink);

    MediaController(FloatingMediaWindow::Services windowServices, LinkPrompt prompt);
    ~MediaController() override;

    void toggle() override;
    void toggleVisibility() override;
    void open(const QUrl& url) override;
    void openLast() override;
    void promptForURL() override;

    bool hasWindow() const override { return window_ != nullptr; }
    bool isWindowVisible() const override;
    bool isClickThrough() const override;
    bool isSlidOff() const override;
    bool isWindowKey() const override;
    void show(bool activate) override;
    void setClickThrough(bool on) override;
    void hideTemporarily() override;
    void reveal(bool activate) override;
    void makeInteractive() override;
    void closeWindow() override;

    FloatingMediaWindow* window() const { return window_.get(); }

private:
    void changed();
    // Another program destroyed the window: the next opening builds a new one.
    void windowDestroyed();

    FloatingMediaWindow::Services services_;
    LinkPrompt prompt_;
    std::unique_ptr<FloatingMediaWindow> window_;
    ScheduledTask goneTask_{services_.scheduler};
    X11WindowDestroyWatch destroyWatch_;
};

}  // namespace tolva
