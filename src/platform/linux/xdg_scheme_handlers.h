#pragma once

#include <map>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/scheduler.h"

class QProcess;

namespace tolva {

// Whether the desktop names a program for links of a scheme ("mailto",
// "tel"), asked of `xdg-mime` in the background: never on the caller's
// thread's time. The first question starts the asking; the answers are asked
// again when the files that decide them change (the user's and the system's
// mimeapps.list and applications folders). A scheme not answered yet counts
// as handled: opening it then says so if it fails.
class XdgSchemeHandlers final : public QObject {
    Q_OBJECT
public:
    XdgSchemeHandlers(IScheduler& scheduler, QStringList schemes, QObject* parent = nullptr);
    ~XdgSchemeHandlers() override;

    // The last answer for `scheme`; starts the asking on the first call.
    bool hasHandler(const QString& scheme);
    // Whether every scheme has an answer and none is being asked again.
    bool isSettled() const;
    // The folders and files whose change makes the answers be asked again.
    static QStringList watchedPaths();

signals:
    void answered();

private:
    void startWatching();
    void askAll();
    void ask(const QString& scheme);

    IScheduler& scheduler_;
    QStringList schemes_;
    std::map<QString, bool> answers_;
    std::map<QString, QProcess*> running_;
    // A scheme whose files changed while it was being asked.
    QStringList askAgain_;
    QFileSystemWatcher watcher_;
    ScheduledTask settle_;
    bool started_ = false;
};

}  // namespace tolva
