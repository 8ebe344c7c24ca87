/*
 * Steers one video window that open() builds on the first acceptable link and keeps until the
 * destroy watch reports it gone. The two toggles act on a window that is up or slid off and
 * otherwise fall back to openLast(). That loads the remembered link through open() or, when there
 * is none it can use, asks through promptForURL(), whose answer comes back to open(). The
 * remaining commands are passed to the window and do nothing while there is none.
 */
#include "media/media_controller.h"

#include <memory>

#include <QPointer>

#include "common/floating_snip_panel.h"
#include "core/media_link.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/settings_store.h"

namespace tolva {

namespace {

// Asks through `prompt` only while no link prompt is up: the video shortcut,
// a link and the window's link button, however often they come, lead to the
// one prompt, and asking again while it is up is answered with no link.
MediaController::LinkPrompt onePromptAtATime(MediaController::LinkPrompt prompt) {
    // An empty prompt stays empty so that the callers' tests for a missing one still work;
    // wrapped, it would look callable and throw when asked.
    if (!prompt) return prompt;
    // Shared, because copying a std::function copies its closure: the copy kept here and the one
    // given to the window must see the same flag.
    auto up = std::make_shared<bool>(false);
    return [prompt = std::move(prompt), up](const QString& current, QWidget* window,
                                            FloatingMediaWindow::Services::LinkAnswer done) {
        if (*up) {
            qCDebug(Log::app, "The link prompt is up already");
            if (done) done(std::nullopt);
            return;
        }
        *up = true;
        // Only the answer lowers the flag, so the prompt has to answer on cancel too. It is
        // lowered before done runs, which lets done ask again.
        prompt(current, window, [up, done = std::move(done)](std::optional<QUrl> link) {
            *up = false;
            if (done) done(std::move(link));
        });
    };
}

}  // namespace

MediaController::MediaController(FloatingMediaWindow::Services windowServices, LinkPrompt prompt)
    : services_(std::move(windowServices)), prompt_(onePromptAtATime(std::move(prompt))) {
    // Must come before open() makes a window from these services. A prompt the services already
    // carry is kept.
    if (!services_.askForLink) services_.askForLink = prompt_;
}

MediaController::~MediaController() = default;

void MediaController::changed() {
    if (onChange) onChange();
}

bool MediaController::isWindowVisible() const { return window_ && window_->isVisible(); }
bool MediaController::isClickThrough() const { return window_ && window_->isClickThrough(); }
bool MediaController::isSlidOff() const { return window_ && window_->isSlidOff(); }
bool MediaController::isWindowKey() const { return window_ && window_->isKey(); }

// Closes a window that is on screen and brings a slid-off one back without activating it. A hidden
// one goes through openLast(), which loads the remembered link anew.
void MediaController::toggle() {
    if (!window_) return openLast();
    if (window_->isVisible() && !window_->isSlidOff()) {
        window_->close();
        changed();
    } else if (window_->isSlidOff()) {
        window_->reveal(false);
    } else {
        openLast();
    }
}

// Differs from toggle() only for a window on screen, which is hidden temporarily instead of
// closed.
void MediaController::toggleVisibility() {
    if (!window_) return openLast();
    if (window_->isVisible() && !window_->isSlidOff()) {
        window_->hideTemporarily();
    } else if (window_->isSlidOff()) {
        window_->reveal(false);
    } else {
        openLast();
    }
}

void MediaController::open(const QUrl& url) {
    // Checked before anything is built, so an unusable link neither starts the engine nor disturbs
    // a page that is already open.
    const auto web = MediaLink::webUrl(url.toString());
    if (!web) return;
    if (!window_) {
        // An engine that cannot run here would take the whole program down
        // with it: the window refuses instead and everything else goes on.
        if (const QString refusal = services_.engineRefusal ? services_.engineRefusal() : QString();
            !refusal.isEmpty()) {
            qCWarning(Log::app, "The video window refuses to open: %s", qUtf8Printable(refusal));
            services_.hud.show(refusal, 4.0, HUD::kDefaultFadeDuration);
            return;
        }
        window_ = FloatingMediaWindow::make(services_);
        if (!window_) {
            qCWarning(Log::app, "The video window's web engine could not be loaded");
            services_.hud.show(QStringLiteral("Could not load the video"), 2.4, HUD::kDefaultFadeDuration);
            return;
        }
        QPointer<MediaController> alive(this);
        window_->onChange = [alive] {
            if (alive) alive->changed();
        };
        // Dealt with after the toolkit's event handling, never inside it.
        destroyWatch_.watch(window_->panel()->windowHandle(),
                            [this] { goneTask_.start(0, [this] { windowDestroyed(); }); });
    }
    // New and kept windows both pass here: a kept one takes the new link in place of its page.
    window_->load(*web);
    window_->makeInteractive();
    window_->show(true);
    changed();
}

void MediaController::windowDestroyed() {
    if (!window_) return;
    destroyWatch_.discard([this] { window_.reset(); });
    changed();
}

void MediaController::openLast() {
    // A window that is up or slid off keeps its page and is only brought forward, here with
    // activation.
    if (window_ && (window_->isVisible() || window_->isSlidOff())) {
        if (window_->isSlidOff()) {
            window_->reveal(true);
        } else {
            window_->show(true);
        }
        return;
    }
    const auto& last = services_.settings.settings().media.lastURL;
    if (last) {
        // Checked here as well as in open(), which would drop an unusable stored link silently;
        // this way it leads to the prompt.
        if (const auto web = MediaLink::webUrl(*last)) {
            open(*web);
            return;
        }
    }
    promptForURL();
}

void MediaController::promptForURL() {
    if (!prompt_) return;
    QPointer<MediaController> alive(this);
    QWidget* panel = window_ && window_->isVisible() ? window_->panel() : nullptr;
    // The answer may come after the controller is gone, so alive is tested before open() is
    // called. No link leaves everything as it was.
    prompt_(services_.settings.settings().media.lastURL.value_or(QString()), panel,
            [this, alive](std::optional<QUrl> link) {
                if (alive && link) open(*link);
            });
}

void MediaController::show(bool activate) {
    if (window_) window_->show(activate);
}
void MediaController::setClickThrough(bool on) {
    if (window_) window_->setClickThrough(on);
}
void MediaController::hideTemporarily() {
    if (window_) window_->hideTemporarily();
}
void MediaController::reveal(bool activate) {
    if (window_) window_->reveal(activate);
}
void MediaController::makeInteractive() {
    if (window_) window_->makeInteractive();
}
void MediaController::closeWindow() {
    if (window_) window_->close();
}

}  // namespace tolva
