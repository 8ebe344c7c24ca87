#pragma once

namespace tolva {

// The corner preview of copied text.
class IOcrTextPreviewController {
public:
    virtual ~IOcrTextPreviewController() = default;
    virtual void dismissImmediately() = 0;
};

}  // namespace tolva
