#pragma once

#include <QString>

namespace tolva {

class IScreenshotEditorController {
public:
    virtual ~IScreenshotEditorController() = default;
    virtual void open(const QString& filePath) = 0;
    virtual void close() = 0;
};

}  // namespace tolva
