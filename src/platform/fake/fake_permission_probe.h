/*
 * Answers permission questions from public fields and counts the asking; a request or prompt never
 * changes an answer, so a test that wants access granted sets the field itself.
 */
#pragma once

#include "platform/permission_probe.h"

namespace tolva {

// Settable answers, and a record of the questions asked.
class FakePermissionProbe final : public IPermissionProbe {
public:
    bool screenRecording = false;
    bool accessibility = false;
    QString reason;
    int screenRecordingRequests = 0;
    int promptedTrustChecks = 0;
    int trustChecks = 0;

    bool screenRecordingGranted() override { return screenRecording; }
    void requestScreenRecording() override { ++screenRecordingRequests; }
    bool accessibilityTrusted(bool prompt) override {
        ++trustChecks;
        // A prompted check raises both counters, so trustChecks is the total.
        if (prompt) ++promptedTrustChecks;
        return accessibility;
    }
    QString missingReason() override { return reason; }
};

}  // namespace tolva
