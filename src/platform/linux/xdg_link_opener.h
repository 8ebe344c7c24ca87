#pragma once

#include <functional>

#include <QObject>
#include <QUrl>

namespace tolva {

// Hands a link to the desktop's program for its scheme through `xdg-open`,
// without waiting for it, and tells `done` afterwards whether that failed
// (no program for the scheme, no browser, xdg-open missing), which
// QDesktopServices cannot: it counts a started xdg-open as success.
// `done` is dropped when `receiver` goes first; it is not called while the
// handler runs (some run the program they start in the foreground).
class XdgLinkOpener final : public QObject {
    Q_OBJECT
public:
    explicit XdgLinkOpener(QString program = QStringLiteral("xdg-open"), QObject* parent = nullptr);

    void open(const QUrl& url, QObject* receiver, std::function<void(bool opened)> done);

private:
    QString program_;
};

}  // namespace tolva
