#pragma once

#include <functional>

#include <QStringList>

#include "common/i_save_file_prompt.h"

class QFileDialog;

namespace tolva {

// The one way our save prompts put up Qt's file dialog: our own dialog (so
// it looks the same on every desktop), creating folders allowed, a bare name
// given the default suffix, replacing a file confirmed; window-modal on a
// visible window, free-standing otherwise. `answer` runs once, when it closes.
class SaveFileDialog {
public:
    SaveFileDialog() = delete;

    // `customise` runs after the filters are set and before the folder and
    // the name are chosen, for what one prompt adds of its own.
    static void open(QWidget* window, const ISaveFilePrompt::Request& request, const QStringList& nameFilters,
                     const QString& defaultSuffix, ISaveFilePrompt::Answer answer,
                     const std::function<void(QFileDialog*)>& customise = {});
};

}  // namespace tolva
