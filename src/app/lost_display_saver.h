#pragma once

#include <functional>

#include <QString>
#include <QtGlobal>

namespace tolva {

// Qt's X11 layer ends the process with exit() as soon as it finds its
// connection to the display broken (the X server died or went away): no turn
// of the event loop, no aboutToQuit, no destructor of what lives on the
// stack, so nothing a quit saves would be saved. While one of these lives,
// `save` runs once, on the GUI thread, before such an end: on Qt's warning
// that the connection broke, which comes just before its exit() while every
// part of the program still lives; failing that (another wording), from the
// exit itself.
class LostDisplaySaver final {
public:
    explicit LostDisplaySaver(std::function<void()> save);
    ~LostDisplaySaver();
    LostDisplaySaver(const LostDisplaySaver&) = delete;
    LostDisplaySaver& operator=(const LostDisplaySaver&) = delete;

    // Whether a message of Qt's says that the display connection broke.
    static bool tellsOfABrokenConnection(QtMsgType type, const QString& message);

private:
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void onExit();
    static void saveOnce();

    std::function<void()> save_;
};

}  // namespace tolva
