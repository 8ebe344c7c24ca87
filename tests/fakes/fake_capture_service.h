#pragma once

#include <vector>

#include <QPointer>

#include "common/i_screen_capture_service.h"

namespace tolva {

// Answers nothing by itself: the test answers each request when it likes,
// which is how late results are made.
class FakeCaptureService final : public IScreenCaptureService {
public:
    struct DisplaysCall {
        QPointer<QObject> receiver;
        SnapshotsDone done;
    };
    struct DisplayCall {
        std::uint32_t id;
        QPointer<QObject> receiver;
        SnapshotDone done;
    };
    std::vector<DisplaysCall> displaysCalls;
    // The calls for the screen as shown, our windows included.
    std::vector<DisplaysCall> shownCalls;
    // The calls for the screen as it shows under our overlays.
    std::vector<DisplaysCall> underOverlaysCalls;
    std::vector<DisplayCall> displayCalls;
    // The shade of each call of displaysCalls (null for a call without).
    std::vector<std::shared_ptr<GrabShade>> shades;

    void captureDisplays(QObject* receiver, SnapshotsDone done) override {
        displaysCalls.push_back({receiver, std::move(done)});
        shades.resize(displaysCalls.size());
    }
    void captureDisplaysUnderShade(std::shared_ptr<GrabShade> shade, QObject* receiver,
                                   SnapshotsDone done) override {
        captureDisplays(receiver, std::move(done));
        shades.back() = std::move(shade);
    }
    void captureDisplaysAsShown(QObject* receiver, SnapshotsDone done) override {
        shownCalls.push_back({receiver, std::move(done)});
    }
    void captureDisplaysUnderOverlays(QObject* receiver, SnapshotsDone done) override {
        underOverlaysCalls.push_back({receiver, std::move(done)});
    }
    void captureDisplay(std::uint32_t id, QObject* receiver, SnapshotDone done) override {
        displayCalls.push_back({id, receiver, std::move(done)});
    }
    void captureLiveFrame(const LivePinSource&, QObject*, FrameDone) override {}

    void answerDisplays(std::size_t i, CaptureResult<std::vector<DisplaySnapshot>> result) {
        DisplaysCall call = displaysCalls.at(i);
        if (call.receiver) call.done(std::move(result));
    }
    void answerShown(std::size_t i, CaptureResult<std::vector<DisplaySnapshot>> result) {
        DisplaysCall call = shownCalls.at(i);
        if (call.receiver) call.done(std::move(result));
    }
    void answerUnderOverlays(std::size_t i, CaptureResult<std::vector<DisplaySnapshot>> result) {
        DisplaysCall call = underOverlaysCalls.at(i);
        if (call.receiver) call.done(std::move(result));
    }
    void answerDisplay(std::size_t i, CaptureResult<DisplaySnapshot> result) {
        DisplayCall call = displayCalls.at(i);
        if (call.receiver) call.done(std::move(result));
    }
};

}  // namespace tolva
