/*
 * Supplies the program's identity: fixed strings, version values set at compile time, and an icon.
 * The version and build entries pass through entryOr, which puts a fallback in place of a missing
 * one. The icon is drawn by an engine that picks a ready-made rendition for the size asked, scales
 * it if needed and shares loaded files through the global pixmap cache.
 */
#include "support/app_info.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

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

// The program's icon from its renditions drawn ahead of time, each read when
// a size near it is first asked for: a window's icon asks for every size,
// the tray for one.
class AppIconEngine final : public QIconEngine {
public:
    // The engine holds no state of its own, so a new one is a full copy.
    QIconEngine* clone() const override { return new AppIconEngine; }
    QString key() const override { return QStringLiteral("TarnwickAppIcon"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : kSides) sizes.append(QSize(side, side));
        return sizes;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty()) return {};
        QPixmap pixmap = rendition(size);
        // A request for 20 by 20 takes the 22 rendition and shrinks it; one for 200 by 200
        // enlarges the 128.
        if (pixmap.size() != size) pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The greyed look comes from the widget style, which needs a QApplication; under a plainer
        // application object the pixmap stays as it is.
        if (mode == QIcon::Disabled && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Works in device pixels: a 24 by 24 rectangle at ratio 2 asks for 48 by 48, which is
        // drawn back into the rectangle sharply.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
    }

private:
    // Keep these ascending: rendition takes the first side that is large enough, and the last one
    // when none is.
    static constexpr std::array kSides{16, 22, 24, 32, 48, 64, 128};

    // The smallest rendition at least as large as asked, else the largest.
    static QPixmap rendition(const QSize& size) {
        const int wanted = std::max(size.width(), size.height());
        int side = kSides.back();
        for (int s : kSides) {
            if (s >= wanted) {
                side = s;
                break;
            }
        }
        const QString path = QStringLiteral(":/app/tarnwick-%1.png").arg(side);
        QPixmap pixmap;
        // Keyed by path, so all engines share one loaded copy until the cache drops it.
        if (!QPixmapCache::find(path, &pixmap)) {
            pixmap.load(path);
            QPixmapCache::insert(path, pixmap);
        }
        return pixmap;
    }
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon AppInfo::icon() { return QIcon(new AppIconEngine); }

QString AppInfo::bundleIdentifier() { return QStringLiteral("com.brellin.tarnwick"); }

QString AppInfo::version() { return entryOr(versionEntry(), QStringLiteral("0.0.0")); }

QString AppInfo::build() { return entryOr(buildEntry(), QStringLiteral("0")); }

QUrl AppInfo::website() {
    static const QUrl url(QStringLiteral("https://brellin.com/tarnwick"));
    return url;
}

QString AppInfo::entryOr(const QVariant& entry, const QString& fallback) {
    // An entry the build left out is an invalid QVariant, whose type is not QString, so it ends
    // here.
    if (entry.typeId() != QMetaType::QString) return fallback;
    const QString text = entry.toString();
    return text.isEmpty() ? fallback : text;
}

}  // namespace tolva
