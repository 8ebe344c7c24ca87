#pragma once

#include <QObject>

namespace tolva {

// The notices the shortcut recorder posts when it starts and stops recording
// ("Tarnwick.ShortcutRecorderDidBegin" / "Tarnwick.ShortcutRecorderDidEnd").
// The composition root makes one and hands it to the recorder, which posts,
// and to the observers. Signals are delivered synchronously; observers that
// must not act during delivery defer their work themselves.
class ShortcutRecorderNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* didBeginName = "Tarnwick.ShortcutRecorderDidBegin";
    static constexpr const char* didEndName = "Tarnwick.ShortcutRecorderDidEnd";

    using QObject::QObject;

    void postDidBegin() { emit didBegin(); }
    void postDidEnd() { emit didEnd(); }

signals:
    void didBegin();
    void didEnd();
};

}  // namespace tolva
