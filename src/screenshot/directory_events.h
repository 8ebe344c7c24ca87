#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace tolva {

// Reports files finished in a few folders: written and closed, or moved in
// (a file written elsewhere and renamed into place is reported once, on its
// rename). Separately, it reports when any of a list of paths appears, goes
// or changes, so a folder created later or a changed setting is noticed.
// Callbacks run on the main thread.
class IDirectoryEvents {
public:
    virtual ~IDirectoryEvents() = default;
    // Starts watching `folders` instead of any earlier ones; false when
    // none of them could be watched.
    virtual bool watch(const QStringList& folders) = 0;
    // Watches `paths` (files or folders, there or not yet) instead of any
    // earlier ones: onChange runs when one of them is made, removed,
    // written or renamed. True when what is watched on disk moved since the
    // last call (a folder on the way to a path appeared or went), so a
    // change made meanwhile may have been missed.
    virtual bool watchForChanges(const QStringList& paths) = 0;
    // Stops both.
    virtual void stop() = 0;

    // The names of one batch of events in the watched folders, in order.
    std::function<void(const QStringList& names)> onBatch;
    std::function<void()> onChange;
};

}  // namespace tolva
