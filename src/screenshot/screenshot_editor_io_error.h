#pragma once

#include <QString>

namespace tolva {

// Why an edited screenshot was not written.
enum class ScreenshotEditorIOError {
    // The file name names no image type we can write; the file is untouched.
    unsupportedFormat,
    // Encoding or writing failed; an existing file is left as it was.
    writeFailed,
};

// The fixed text the user reads.
QString description(ScreenshotEditorIOError error);

}  // namespace tolva
