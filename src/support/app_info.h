#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace tolva {

// Who the running program is. Every value has a fixed fallback, so none of
// these ever fails.
class AppInfo {
public:
    AppInfo() = delete;

    // "com.brellin.tarnwick": names the log categories and the folder of the
    // program's data files.
    static QString bundleIdentifier();
    // The marketing version ("0.1.0"); "0.0.0" when the build did not say.
    static QString version();
    // The build number; "0" when the build did not say.
    static QString build();
    // The product's web site.
    static QUrl website();
    // The program's icon, for its windows, the tray and the about pane: the
    // renditions drawn ahead of time at 16 to 128 pixels, each read on first
    // use (the scalable original was drawn at four sizes for every window's
    // icon).
    static QIcon icon();

    // The value of one information entry, or the fallback when the entry is
    // missing, not text or empty.
    static QString entryOr(const QVariant& entry, const QString& fallback);
};

}  // namespace tolva
