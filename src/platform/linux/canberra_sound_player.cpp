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

// libcanberra, opened on the first sound: linked into the program, it and
// the five libraries it brings were mapped and relocated at every start,
// `--version` included, for a sound most runs never play.
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_strerror) strerror = nullptr;

    bool loaded() const { return create && changeProps && open && play && destroy && strerror; }
};

const Canberra& canberra() {
    static const Canberra library = [] {
        Canberra c;
        // Kept loaded for the rest of the run.
        void* handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return c;
        c.create = reinterpret_cast<decltype(c.create)>(dlsym(handle, "ca_context_create"));
        c.changeProps = reinterpret_cast<decltype(c.changeProps)>(dlsym(handle, "ca_context_change_props"));
        c.open = reinterpret_cast<decltype(c.open)>(dlsym(handle, "ca_context_open"));
        c.play = reinterpret_cast<decltype(c.play)>(dlsym(handle, "ca_context_play"));
        c.destroy = reinterpret_cast<decltype(c.destroy)>(dlsym(handle, "ca_context_destroy"));
        c.strerror = reinterpret_cast<decltype(c.strerror)>(dlsym(handle, "ca_strerror"));
        return c;
    }();
    return library;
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
        qCDebug(lcSound, "No shutter sound: %s (%s)", what,
                canberra().strerror ? canberra().strerror(error) : "libcanberra is not installed");
    }

    // On the worker thread.
    void play() {
        std::lock_guard lock(mutex);
        if (unavailable) return;
        const Canberra& ca = canberra();
        if (!ca.loaded()) {
            reportOnce("the sound library could not be opened", CA_ERROR_NOTAVAILABLE);
            unavailable = true;
            return;
        }
        if (!context) {
            quietAlsaOnce();
            int error = ca.create(&context);
            if (error == CA_SUCCESS)
                error = ca.changeProps(context, CA_PROP_APPLICATION_NAME, "Tarnwick", CA_PROP_APPLICATION_ID,
                                       "com.brellin.tarnwick", nullptr);
            if (error == CA_SUCCESS) error = ca.open(context);
            if (error != CA_SUCCESS) {
                reportOnce("the sound system could not be opened", error);
                if (context) ca.destroy(context);
                context = nullptr;
                unavailable = true;
                return;
            }
        }
        int error = ca.play(context, 0, CA_PROP_EVENT_ID, "screen-capture", CA_PROP_EVENT_DESCRIPTION,
                            "Screenshot taken", nullptr);
        if (error == CA_ERROR_NOTFOUND)
            error = ca.play(context, 0, CA_PROP_EVENT_ID, "camera-shutter", CA_PROP_EVENT_DESCRIPTION,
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
    if (d->context) canberra().destroy(d->context);
}

void CanberraSoundPlayer::playShutter() {
    Impl* impl = d.get();
    d->pool.start([impl] { impl->play(); });
}

void CanberraSoundPlayer::waitForIdle() { d->pool.waitForDone(); }

}  // namespace tolva
