#include "platform/linux/canberra_sound_player.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <canberra.h>
#include <QLoggingCategory>
#include <QThreadPool>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcSound, "com.brellin.tarnwick.capture", QtInfoMsg)

// ALSA's own handler prints every step of a failed device lookup to stderr
// ("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'" and eight
// more lines) on machines without sound. Its lines go to our debug log
// instead. The library is the one the sound system's ALSA backend loads;
// without it (a PulseAudio-only setup) there is nothing to quiet.
void alsaErrorToDebugLog(const char* file, int line, const char* function, int, const char* format, ...) {
    if (!lcSound().isDebugEnabled()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qCDebug(lcSound, "ALSA %s:%d (%s): %s", file, line, function, text);
}

void quietAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&alsaErrorToDebugLog);
        // Kept loaded: the handler must outlive every later use of ALSA.
    });
}

}  // namespace

struct CanberraSoundPlayer::Impl {
    QThreadPool pool;
    std::mutex mutex;
    ca_context* context = nullptr;
    bool unavailable = false;
    std::atomic<bool> reported{false};

    void reportOnce(const char* what, int error) {
        if (reported.exchange(true)) return;
        qCDebug(lcSound, "No shutter sound: %s (%s)", what, ca_strerror(error));
    }

    // On the worker thread.
    void play() {
        std::lock_guard lock(mutex);
        if (unavailable) return;
        if (!context) {
            quietAlsaOnce();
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
