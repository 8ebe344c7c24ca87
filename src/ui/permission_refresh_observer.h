#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace tolva {

class PermissionsService;

// Reads the grants again whenever Tarnwick becomes the active application
// (the user may have changed them in the meantime); the refresh runs on the
// next turn of the event loop, never inside the notice itself.
class PermissionRefreshObserver final : public QObject {
    Q_OBJECT
public:
    explicit PermissionRefreshObserver(PermissionsService& permissions, QObject* parent = nullptr);
    ~PermissionRefreshObserver() override;

    // What becoming active does; public for tests.
    void applicationDidBecomeActive();

private:
    QPointer<PermissionsService> permissions_;
    QMetaObject::Connection subscription_;
};

}  // namespace tolva
