#include "platform/linux/canberra_sound_player.h"

#include <atomic>
#include <mutex>

#include <canberra.h>
#include <QLoggingCategory>
#include <QThreadPool>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcSound, "com.brellin.tarnwick.capture")

}  // namespace

struct CanberraSoundPlayer::Impl {
    QThreadPool pool;
    std::mutex mutex;
    ca_context* context = nullptr;
    bool unavailable = false;
    std::atomic<bool> reported{false};

    void reportOnce(const char* what, int error) {
        if (reported.exchange(true)) return;
        qCInfo(lcSound, "No shutter sound: %s (%s)", what, ca_strerror(error));
    }

    // On the worker thread.
    void play() {
        std::lock_guard lock(mutex);
        if (unavailable) return;
        if (!context) {
            int error = ca_context_create(&context);
            if (error == CA_SUCCESS)
                error = ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Tarnwick", CA_PROP_APPLICATION_ID,
                                                "com.brellin.tarnwick", nullptr);
            if (error == CA_SUCCESS) error = ca_context_open(context);
            if (error != CA_SUCCESS) {
                reportOnce("the sound system could not be opened", error);
                if (context) ca_context_destroy(context);
                context = nullptr;
                unavailable = true;
                return;
            }
        }
        int error = ca_context_play(context, 0, CA_PROP_EVENT_ID, "screen-capture", CA_PROP_EVENT_DESCRIPTION,
                                    "Screenshot taken", nullptr);
        if (error == CA_ERROR_NOTFOUND)
            error = ca_context_play(context, 0, CA_PROP_EVENT_ID, "camera-shutter", CA_PROP_EVENT_DESCRIPTION,
                                    "Screenshot taken", nullptr);
        if (error != CA_SUCCESS) {
            // No device or no theme: asking again on every capture would
            // only repeat the sound system's complaints.
            reportOnce("the sound could not be played", error);
            unavailable = true;
        }
    }
};

CanberraSoundPlayer::CanberraSoundPlayer() : d(std::make_unique<Impl>()) {
    d->pool.setMaxThreadCount(1);
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    d->pool.waitForDone();
    if (d->context) ca_context_destroy(d->context);
}

void CanberraSoundPlayer::playShutter() {
    Impl* impl = d.get();
    d->pool.start([impl] { impl->play(); });
}

void CanberraSoundPlayer::waitForIdle() { d->pool.waitForDone(); }

}  // namespace tolva
