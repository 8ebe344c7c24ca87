#pragma once

#include <cstdint>
#include <vector>

#include <QPointer>

#include "common/i_screen_capture_service.h"

namespace tolva::test {

// Records every capture request; the test answers them in any order. An
// answer for a receiver that is gone is dropped, as the real service does.
class FakeCaptureService final : public IScreenCaptureService {
public:
    struct DisplaysCall {
        QPointer<QObject> receiver;
        SnapshotsDone done;
    };
    std::vector<DisplaysCall> displaysCalls;

    void captureDisplays(QObject* receiver, SnapshotsDone done) override {
        displaysCalls.push_back({receiver, std::move(done)});
    }
    void captureDisplay(std::uint32_t, QObject*, SnapshotDone) override {}
    void captureLiveFrame(const LivePinSource&, QObject*, FrameDone) override {}

    void answerDisplays(std::size_t i, CaptureResult<std::vector<DisplaySnapshot>> result) {
        DisplaysCall call = displaysCalls.at(i);
        if (call.receiver) call.done(std::move(result));
    }
};

}  // namespace tolva::test
