#pragma once

#include <QObject>

#include "platform/clipboard.h"

namespace tolva {

// The CLIPBOARD selection through QClipboard. On X11 Qt learns of new owners
// through XFixes selection events, which drive `changeCount()`.
class QtClipboard final : public QObject, public IClipboard {
    Q_OBJECT
public:
    explicit QtClipboard(QObject* parent = nullptr);

    QStringList formats() const override;
    QByteArray data(const QString& mimeType) const override;
    QString text() const override;
    bool setText(const QString& text) override;
    std::uint64_t changeCount() const override { return changeCount_; }
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    std::function<void()> handler_;
    std::uint64_t changeCount_ = 0;
};

}  // namespace tolva
