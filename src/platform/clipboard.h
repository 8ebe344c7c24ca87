#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tolva {

// One type a read asks the clipboard's owner for.
struct ClipboardWant {
    // A MIME type; "text/plain" stands for the plain text in whatever form
    // the owner offers it (UTF-8 or Latin-1), always answered as UTF-8.
    QString type;
    // More than this is cut off: the data holds the first `maxBytes` and the
    // type is listed in `ClipboardSnapshot::cut`.
    qsizetype maxBytes = 1024 * 1024;
    // The read stops after this type when it gave any data that passes
    // `usable` (when set; it runs on the reading thread). Data that does not
    // pass is kept too, and the read goes on to the next type.
    bool enough = true;
    std::function<bool(const QByteArray&)> usable = {};

    // Whether the read stops after this type's `bytes`.
    bool endsReadWith(const QByteArray& bytes) const {
        return enough && !bytes.isEmpty() && (!usable || usable(bytes));
    }
};

// What one read found on the clipboard.
struct ClipboardSnapshot {
    // Every type the owner offers, plus "text/plain" when it offers text.
    QStringList formats;
    // The wanted types that came, as much of each as was allowed.
    std::map<QString, QByteArray> data;
    std::set<QString> cut;
    // False when the owner did not answer everything before the deadline.
    bool complete = true;
    // The clipboard's change count when the read began.
    std::uint64_t changeCount = 0;

    // Takes the wanted types that `formats` lists, in order, each from
    // `readType` and cut to its limit, until one ends the read
    // (ClipboardWant::endsReadWith).
    void take(const std::vector<ClipboardWant>& wanted, const std::function<QByteArray(const QString&)>& readType) {
        for (const ClipboardWant& want : wanted) {
            if (!formats.contains(want.type)) continue;
            QByteArray bytes = readType(want.type);
            if (bytes.size() > want.maxBytes) {
                bytes.truncate(want.maxBytes);
                cut.insert(want.type);
            }
            const bool done = want.endsReadWith(bytes);
            data[want.type] = std::move(bytes);
            if (done) break;
        }
    }
};

// The desktop's CLIPBOARD selection as the program reads and replaces it.
//
// Another program owns what is on the clipboard and may answer slowly, never,
// or with more than anyone wants: the GUI thread reads it only through
// `read()`, which never waits.
class IClipboard {
public:
    virtual ~IClipboard() = default;

    // Asks the owner for its types and then for the `wanted` ones it offers,
    // in that order, all within `deadlineMs`; `done` is called on the GUI
    // thread with what came (possibly nothing). Never blocks the caller.
    virtual void read(std::vector<ClipboardWant> wanted, int deadlineMs,
                      std::function<void(ClipboardSnapshot)> done) = 0;

    // Blocking reads for contents the program itself put on the clipboard
    // or for tests: another owner can hold them for seconds.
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
