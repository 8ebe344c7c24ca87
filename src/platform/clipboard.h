#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tolva {

// The desktop's CLIPBOARD selection as the program reads and replaces it.
class IClipboard {
public:
    virtual ~IClipboard() = default;

    // The MIME types the current owner offers (empty when there is no owner).
    virtual QStringList formats() const = 0;
    virtual QByteArray data(const QString& mimeType) const = 0;
    // The plain text ("text/plain"), or an empty string.
    virtual QString text() const = 0;
    // Replaces the whole contents by `text` alone; false when that failed.
    virtual bool setText(const QString& text) = 0;

    // Grows by one whenever the clipboard gets a new owner or new contents.
    virtual std::uint64_t changeCount() const = 0;
    // Called on the GUI thread after every such change.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

}  // namespace tolva
