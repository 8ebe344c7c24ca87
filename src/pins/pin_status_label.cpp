/*
 * Builds the label so that mouse events pass through to what lies beneath.
 */
#include "pins/pin_status_label.h"

namespace tolva {

PinStatusLabel::PinStatusLabel(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace tolva
