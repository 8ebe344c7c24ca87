#pragma once

#include <QString>

namespace tolva {

// The two capabilities the program depends on: reading the screen (captures)
// and watching keys and moving other programs' windows. Checks never prompt.
class IPermissionProbe {
public:
    virtual ~IPermissionProbe() = default;

    virtual bool screenRecordingGranted() = 0;
    // Asks the system to grant screen reading, where it can ask.
    virtual void requestScreenRecording() = 0;
    // With `prompt`, asks the system to show its own question, where it has one.
    virtual bool accessibilityTrusted(bool prompt) = 0;
    // Why a capability is missing, for the user; empty when nothing is missing.
    virtual QString missingReason() = 0;
};

}  // namespace tolva
