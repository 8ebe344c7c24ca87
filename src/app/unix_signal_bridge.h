#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace tolva {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread (through a
// self-pipe), so that a signal takes the program's normal quit path.
class UnixSignalBridge final : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalBridge(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~UnixSignalBridge() override;

private:
    void readSignal();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tolva
