#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QUrl>

class QFileDialog;

namespace tolva {

// The chooser of "Pin a File…": a window of its own (not modal) for images
// and text. `done` runs once with the chosen files when the user picks some
// (double-click, a typed path and Enter, or the Pin button), never when the
// dialog is dismissed.
class PinFileChooser {
public:
    // "Images and text (…)" first, with every format the image reader knows
    // and plain text, then each format alone.
    static QStringList nameFilters();

    // Opens the dialog and returns it (it deletes itself when closed).
    static QFileDialog* open(std::function<void(const QList<QUrl>&)> done);
};

}  // namespace tolva
