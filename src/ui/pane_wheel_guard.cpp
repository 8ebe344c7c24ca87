#include "ui/pane_wheel_guard.h"

#include <memory>

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace tolva {

namespace {

constexpr char kProtected[] = "tolvaPaneWheelGuard";

// The scrolling pane marked by protect() that holds `w`, or null.
QAbstractScrollArea* protectingArea(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p);
        if (area && area->property(kProtected).toBool()) return area;
    }
    return nullptr;
}

// The control that would take a wheel event sent to `w`: `w` itself, or the
// spin box or combo box whose inner line edit `w` is.
QWidget* wheelControl(QWidget* w) {
    if (qobject_cast<QScrollBar*>(w)) return nullptr;  // a scroll bar always scrolls
    if (qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QComboBox*>(w))
        return w;
    QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
    if (parent && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)))
        return parent;
    return nullptr;
}

// One filter on the application sees every wheel event before its control.
class Filter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        QWidget* control = wheelControl(widget);
        if (!control) return false;
        QAbstractScrollArea* area = protectingArea(control);
        if (!area) return false;
        if (type == QEvent::Polish) {
            // Wheel focus would hand the control the keyboard before the
            // wheel event arrives here.
            if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (control->hasFocus()) return false;
        // The pane scrolls instead; the control never sees the turn.
        std::unique_ptr<QEvent> copy(event->clone());
        QCoreApplication::sendEvent(area->viewport(), copy.get());
        event->accept();
        return true;
    }
};

Filter* filter() {
    static Filter* installed = nullptr;
    if (!installed && QCoreApplication::instance()) {
        installed = new Filter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
        QObject::connect(installed, &QObject::destroyed, [] { installed = nullptr; });
    }
    return installed;
}

}  // namespace

void PaneWheelGuard::protect(QAbstractScrollArea* area) {
    if (!area || !filter()) return;
    area->setProperty(kProtected, true);
    // Controls already polished: their focus policy now.
    for (QWidget* w : area->findChildren<QWidget*>()) {
        QWidget* control = wheelControl(w);
        if (control && (control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    }
}

}  // namespace tolva
