#pragma once

#include <functional>

#include <QString>

namespace tolva {

class IScreenshotEditorController {
public:
    virtual ~IScreenshotEditorController() = default;
    virtual void open(const QString& filePath) = 0;
    virtual void close() = 0;

    // A save of the editor is about to write `filePath`, and has finished
    // (written or not).
    std::function<void(const QString& filePath)> onSaveStarted;
    std::function<void(const QString& filePath)> onSaveFinished;
};

}  // namespace tolva
