#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/screen_reader_state.h"

namespace tolva {

// The desktop's "screen reader on" switch: the `ScreenReaderEnabled`
// property of `org.a11y.Status` on the accessibility bus's launcher
// (`org.a11y.Bus`, /org/a11y/bus) on the session bus, which screen readers
// such as Orca set while they run. Asked once without waiting for the
// answer, then kept up to date from the property's change signal; no
// session bus or no launcher reads as "not running".
class A11yScreenReaderState final : public QObject, public IScreenReaderState {
public:
    static constexpr const char* kService = "org.a11y.Bus";
    static constexpr const char* kPath = "/org/a11y/bus";
    static constexpr const char* kInterface = "org.a11y.Status";
    static constexpr const char* kProperty = "ScreenReaderEnabled";

    // On the session bus.
    A11yScreenReaderState();
    // On the bus of the connection named `connectionName` (QDBusConnection's
    // name of a connection already made).
    explicit A11yScreenReaderState(const QString& connectionName);
    ~A11yScreenReaderState() override;

    bool isRunning() const override { return running_; }
    // Answers that arrived so far (the first read and each change).
    int updates() const { return updates_; }

private:
    class Listener;
    void ask();
    void changed(const QString& interface, const QVariantMap& properties, const QStringList& invalidated);

    QString connectionName_;
    std::unique_ptr<Listener> listener_;
    bool running_ = false;
    int updates_ = 0;
};

}  // namespace tolva
