/*
 * Turns a save error into fixed text; the empty string after the switch is reached only by a value
 * outside the enum.
 */
#include "screenshot/screenshot_editor_io_error.h"

namespace tolva {

QString description(ScreenshotEditorIOError error) {
    switch (error) {
        case ScreenshotEditorIOError::unsupportedFormat:
            return QStringLiteral("The file format is not supported.");
        case ScreenshotEditorIOError::writeFailed:
            return QStringLiteral("The edited screenshot could not be written.");
    }
    return {};
}

}  // namespace tolva
