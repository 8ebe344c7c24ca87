#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QUrl>

class QFileDialog;

namespace tolva {

class IWindowSystem;

// The chooser of "Pin a File…": a window of its own (not modal) for images
// and text. `done` runs once with the chosen files when the user picks some
// (double-click, a typed path and Enter, or the Pin button), never when the
// dialog is dismissed.
class PinFileChooser {
public:
    // "Images and text (…)" first, with every format the image reader knows
    // and plain text, then each format alone.
    static QStringList nameFilters();

    // Opens the dialog above every window of ours (pins included, as the
    // alerts are) and returns it (it deletes itself when closed). With a
    // window system it takes the focus once mapped, even while another
    // program is in front.
    static QFileDialog* open(std::function<void(const QList<QUrl>&)> done, IWindowSystem* windowSystem = nullptr);
};

}  // namespace tolva
