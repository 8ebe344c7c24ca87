#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace tolva {

// Reports files finished in one folder: written and closed, or moved in (a
// file written elsewhere and renamed into place is reported once, on its
// rename). Callbacks run on the main thread.
class IDirectoryEvents {
public:
    virtual ~IDirectoryEvents() = default;
    // Starts watching `folder` instead of any earlier one; false on failure.
    virtual bool watch(const QString& folder) = 0;
    virtual void stop() = 0;

    // The names of one batch of events, in order.
    std::function<void(const QStringList& names)> onBatch;
};

}  // namespace tolva
