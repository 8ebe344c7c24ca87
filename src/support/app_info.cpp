#include "support/app_info.h"

#include "support/app_version.h"

namespace tolva {

namespace {

// Written by the build; a build that leaves one out gets its fallback.
QVariant versionEntry() {
#ifdef TOLVA_APP_VERSION
    return QStringLiteral(TOLVA_APP_VERSION);
#else
    return {};
#endif
}

QVariant buildEntry() {
#ifdef TOLVA_APP_BUILD
    return QStringLiteral(TOLVA_APP_BUILD);
#else
    return {};
#endif
}

}  // namespace

QString AppInfo::bundleIdentifier() { return QStringLiteral("com.brellin.tarnwick"); }

QString AppInfo::version() { return entryOr(versionEntry(), QStringLiteral("0.0.0")); }

QString AppInfo::build() { return entryOr(buildEntry(), QStringLiteral("0")); }

QUrl AppInfo::website() {
    static const QUrl url(QStringLiteral("https://brellin.com/tarnwick"));
    return url;
}

QString AppInfo::entryOr(const QVariant& entry, const QString& fallback) {
    if (entry.typeId() != QMetaType::QString) return fallback;
    const QString text = entry.toString();
    return text.isEmpty() ? fallback : text;
}

}  // namespace tolva
