#include "app/lost_display_saver.h"

#include <atomic>
#include <cstdlib>

#include <QCoreApplication>
#include <QThread>

namespace tolva {

namespace {
std::atomic<LostDisplaySaver*> g_armed{nullptr};
QtMessageHandler g_previous = nullptr;
bool g_installed = false;
bool g_saving = false;

bool onTheGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

LostDisplaySaver::LostDisplaySaver(std::function<void()> save) : save_(std::move(save)) {
    // Installed once per process and never taken out: a handler installed
    // after ours (a module's) passes messages on to it, and ours only passes
    // them on while no saver is armed.
    if (!g_installed) {
        g_installed = true;
        g_previous = qInstallMessageHandler(&LostDisplaySaver::onMessage);
        std::atexit(&LostDisplaySaver::onExit);
    }
    g_armed.store(this);
}

LostDisplaySaver::~LostDisplaySaver() {
    LostDisplaySaver* self = this;
    g_armed.compare_exchange_strong(self, nullptr);
}

bool LostDisplaySaver::tellsOfABrokenConnection(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
}

void LostDisplaySaver::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt hands back its default handler when none was installed before.
    if (g_previous) g_previous(type, context, message);
    if (tellsOfABrokenConnection(type, message)) saveOnce();
}

void LostDisplaySaver::onExit() { saveOnce(); }

void LostDisplaySaver::saveOnce() {
    // Another thread's exit would run the save beside the GUI thread's work.
    if (g_saving || !onTheGuiThread()) return;
    LostDisplaySaver* saver = g_armed.exchange(nullptr);
    if (!saver || !saver->save_) return;
    g_saving = true;
    saver->save_();
    g_saving = false;
}

}  // namespace tolva
