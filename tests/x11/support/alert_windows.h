#pragma once

#include <QApplication>
#include <QWidget>

#include "support/qt_alert_presenter.h"

namespace tolva::test {

// The alert of ours that is up, if any (alerts are not application-modal,
// so QApplication::activeModalWidget() does not find them).
inline QWidget* openAlert() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(QtAlertPresenter::kObjectName)) return w;
    return nullptr;
}

}  // namespace tolva::test
