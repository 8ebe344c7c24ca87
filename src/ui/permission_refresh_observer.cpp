/*
 * Listens to the application's state and, on each switch to active, posts one refresh of the
 * permissions service to the event loop.
 */
#include "ui/permission_refresh_observer.h"

#include <QGuiApplication>

#include "support/permissions_service.h"

namespace tolva {

PermissionRefreshObserver::PermissionRefreshObserver(PermissionsService& permissions, QObject* parent)
    : QObject(parent), permissions_(&permissions) {
    subscription_ =
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive) applicationDidBecomeActive();
        });
}

PermissionRefreshObserver::~PermissionRefreshObserver() { disconnect(subscription_); }

void PermissionRefreshObserver::applicationDidBecomeActive() {
    // The posted call holds a guarded pointer, since the service may be gone by the time it runs;
    // the call is dropped if the observer goes first.
    QPointer<PermissionsService> service = permissions_;
    QMetaObject::invokeMethod(
        this,
        [service] {
            if (service) service->refresh();
        },
        Qt::QueuedConnection);
}

}  // namespace tolva
