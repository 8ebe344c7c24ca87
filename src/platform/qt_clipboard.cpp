/*
 * Serves the one selection chosen by mode_ and counts its changes. The plain getters ask
 * QClipboard at each call and give empty values when it has nothing. read() answers from
 * QClipboard when this program owns the selection or the platform is not xcb, and otherwise starts
 * a worker thread. Both ways deliver the snapshot through the event loop, so `done` never runs
 * inside read() itself.
 */
#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/x11/x11_clipboard_reader.h"

namespace tolva {

// The object belongs to QClipboard and can vanish when the selection changes, so callers use it at
// once and do not keep it.
const QMimeData* QtClipboard::contents() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(mode_) : nullptr;
}

QtClipboard::QtClipboard(QClipboard::Mode mode, QObject* parent) : QObject(parent), mode_(mode) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != mode_) return;
            // Raised before the handler runs, so that a handler asking changeCount() sees the new
            // value.
            ++changeCount_;
            if (handler_) handler_();
        });
    }
}

QtClipboard::~QtClipboard() {
    // Set before the joins so that running reads can stop early. Every thread must be joined,
    // since destroying a joinable std::thread terminates the program.
    cancel_ = true;
    for (Worker& w : workers_) w.thread.join();
}

void QtClipboard::joinFinishedWorkers() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        // The flag is the last thing a worker sets, so this join hardly waits.
        if (it->finished->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void QtClipboard::read(std::vector<ClipboardWant> wanted, int deadlineMs,
                       std::function<void(ClipboardSnapshot)> done) {
    joinFinishedWorkers();
    // Taken before the read starts: if the owner changes meanwhile, the snapshot carries 7 while
    // changeCount() already says 8, which shows that it is out of date.
    const std::uint64_t count = changeCount_;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool foreignX11Owner = QGuiApplication::platformName() == QLatin1String("xcb") && clipboard &&
                                 !(mode_ == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard());
    if (!foreignX11Owner) {
        // Our own contents (or a platform without X11) answer at once.
        ClipboardSnapshot snapshot;
        snapshot.changeCount = count;
        snapshot.formats = formats();
        snapshot.take(wanted, [this](const QString& type) {
            return type == QLatin1String("text/plain") ? text().toUtf8() : data(type);
        });
        QMetaObject::invokeMethod(
            this, [done = std::move(done), snapshot = std::move(snapshot)]() mutable { done(std::move(snapshot)); },
            Qt::QueuedConnection);
        return;
    }
    Worker worker;
    // The thread holds its own share of the flag because the Worker moves into workers_ and may
    // move again as that vector grows or shrinks.
    auto finished = worker.finished;
    const char* selection = mode_ == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD";
    worker.thread = std::thread([this, finished, count, selection, wanted = std::move(wanted), deadlineMs,
                                 done = std::move(done)]() mutable {
        // The destructor joins this thread before the object goes, so `this`
        // is alive here; the call is dropped if the object goes before it runs.
        readX11Clipboard(wanted, deadlineMs, cancel_, [&](const ClipboardSnapshot& answer) {
            ClipboardSnapshot snapshot = answer;
            snapshot.changeCount = count;
            // `done` is moved away here, so the reader may call back only once.
            QMetaObject::invokeMethod(
                this, [done = std::move(done), snapshot = std::move(snapshot)]() mutable { done(std::move(snapshot)); },
                Qt::QueuedConnection);
        }, selection);
        finished->store(true);
    });
    workers_.push_back(std::move(worker));
}

QStringList QtClipboard::formats() const {
    const QMimeData* data = contents();
    return data ? data->formats() : QStringList();
}

QByteArray QtClipboard::data(const QString& mimeType) const {
    const QMimeData* data = contents();
    return data ? data->data(mimeType) : QByteArray();
}

QString QtClipboard::text() const {
    const QMimeData* data = contents();
    return data && data->hasText() ? data->text() : QString();
}

bool QtClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text, mode_);
    // QClipboard::setText() reports nothing, so the text is read back to learn whether it was
    // taken.
    const QMimeData* data = contents();
    return data && data->text() == text;
}

}  // namespace tolva
