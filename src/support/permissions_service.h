#pragma once

#include <functional>
#include <set>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tolva {

class Dialogs;
class IPermissionProbe;

// Whether the program holds the two capabilities it depends on, and whether a
// screen-reading grant appeared while it ran (then captures may need a
// relaunch). One instance for the whole run, on the GUI thread.
class PermissionsService final : public QObject {
    Q_OBJECT
public:
    enum class Kind { screenRecording, accessibility };

    static QList<Kind> allKinds() { return {Kind::screenRecording, Kind::accessibility}; }
    static QString rawValue(Kind kind);
    static QString title(Kind kind);
    static QString reason(Kind kind);
    // The system's settings page for the kind; empty where the system has
    // none (as here), and then no button offers it.
    static QUrl settingsURL(Kind kind);

    // Starts `program` with `arguments` detached; false with a message when
    // it could not start.
    using DetachedStarter =
        std::function<bool(const QString& program, const QStringList& arguments, QString* error)>;

    struct Relaunching {
        // Whether this copy can be reopened (an installed copy).
        std::function<bool()> isInstalled;
        QString executablePath;
        DetachedStarter startDetached;
        // The ordinary quit, not marked as the user's explicit quit.
        std::function<void()> requestTermination;
    };

    PermissionsService(IPermissionProbe& probe, Dialogs& dialogs, Relaunching relaunching);

    bool screenRecordingGranted() const { return screenRecordingGranted_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool screenRecordingNeedsRelaunch() const { return screenRecordingNeedsRelaunch_; }
    // A capture component clears this after a capture that worked.
    void setScreenRecordingNeedsRelaunch(bool value);
    const std::set<Kind>& requested() const { return requested_; }
    // Why the capabilities are missing, for the alerts; empty when nothing is.
    QString missingReason() const;

    void refresh();
    void request(Kind kind);
    // Quits and starts a fresh copy once this process has gone.
    void relaunch();

    // The helper script: waits while the process "$1" lives (`steps` checks
    // 0.2 s apart), gives up if it still lives, else runs "$2".
    static QString relaunchScript(int steps = 150);

signals:
    // Before every assignment to one of the three published values.
    void willChange();

private:
    IPermissionProbe& probe_;
    Dialogs& dialogs_;
    Relaunching relaunching_;
    bool screenRecordingGranted_;
    bool accessibilityGranted_;
    bool screenRecordingNeedsRelaunch_ = false;
    bool lastScreenRecordingGrant_;
    std::set<Kind> requested_;
    bool isRefreshing_ = false;
};

}  // namespace tolva
