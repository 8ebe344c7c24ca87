#pragma once

#include <map>
#include <string>

#include <QProcessEnvironment>

#include "platform/permission_probe.h"

struct xcb_connection_t;

namespace tolva {

// On an X11 session nothing has to be granted: the capabilities hold when the
// display and the extensions they use are there. A Wayland session does not
// let a program read other programs' windows or move them, so both are
// missing there, whatever the X server behind it offers.
class X11PermissionProbe final : public IPermissionProbe {
public:
    enum class Session { x11, wayland };

    explicit X11PermissionProbe(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~X11PermissionProbe() override;
    X11PermissionProbe(const X11PermissionProbe&) = delete;
    X11PermissionProbe& operator=(const X11PermissionProbe&) = delete;

    static Session sessionOf(const QProcessEnvironment& environment);

    bool screenRecordingGranted() override;
    void requestScreenRecording() override {}
    bool accessibilityTrusted(bool prompt) override;
    QString missingReason() override;

private:
    bool hasExtension(const char* name);
    bool canReadRoot();

    Session session_;
    xcb_connection_t* connection_ = nullptr;
    std::map<std::string, bool> extensions_;
    bool rootReadable_ = false;
};

}  // namespace tolva
