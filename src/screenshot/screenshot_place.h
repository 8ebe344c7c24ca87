#pragma once

#include <QString>

#include "screenshot/screenshot_name_rules.h"

namespace tolva {

// A folder that a screenshot tool saves into, with the names its files have.
struct ScreenshotPlace {
    QString folder;
    ScreenshotNameRules rules;

    bool operator==(const ScreenshotPlace& other) const {
        return folder == other.folder && rules == other.rules;
    }
};

}  // namespace tolva
