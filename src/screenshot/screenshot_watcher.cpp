/*
 * Turns folder events into a thumbnail card through a chain of delayed and background steps. A
 * batch naming an image schedules a scan, the scan's newest candidate goes to present(), and
 * present() starts a file read and a wait side by side; showWhenReady() shows the card once both
 * are done. Background work uses captured copies and returns a continuation, which touches the
 * members only after checking that the watcher lives and its generation is current. A second,
 * slower path finds the folders again and moves the watch. The enabled setting is checked again
 * along the way, so switching it off also stops work already begun.
 */
#include "screenshot/screenshot_watcher.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>

#include "core/app_settings.h"
#include "screenshot/background_work.h"
#include "screenshot/directory_events.h"
#include "screenshot/screenshot_file_reader.h"
#include "screenshot/screenshot_recognition.h"
#include "screenshot/screenshot_thumbnail_controller.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/settings_store.h"

namespace tolva {

namespace {

// The value pending means the read has not answered yet. The two failures differ only in what is
// logged; neither shows a card.
enum class ReadResult { pending, shown, failed, undecodable };

}  // namespace

// The one screenshot between present() and its card. The read fills in the picture and the timer
// sets waited, in either order; a newer screenshot replaces the whole object.
struct ScreenshotWatcher::Pending {
    std::uint64_t generation = 0;
    ScreenshotScan::Candidate candidate;
    bool waited = false;
    ReadResult read = ReadResult::pending;
    QImage image;
    QSize fullSize;
    std::optional<QByteArray> pngData;
};

namespace {

// One spelling for a file whatever way its folder was named.
QString ownKey(const QString& path) {
    const QFileInfo info(path);
    // Only the folder is resolved, so a key can be made before the file itself exists.
    // canonicalFilePath() is empty for a folder that does not exist, and the absolute path then
    // stands in.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// Falls back to the modification time where the file system gives no birth time. isOwnFile()
// compares this date for equality with the scan's, so both must come from the same choice of
// timestamp.
QDateTime fileDate(const QString& path) {
    const QFileInfo info(path);
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

}  // namespace

// s_ is declared ahead of the start time and the tasks in the class, so it is already built when
// they take the scheduler from it.
ScreenshotWatcher::ScreenshotWatcher(Services services)
    : s_(std::move(services)),
      startedAt_(s_.scheduler.wallNow()),
      scanTask_(s_.scheduler),
      showTask_(s_.scheduler),
      relocateTask_(s_.scheduler) {
    s_.events.onBatch = [this](const QStringList& names) { handleBatch(names); };
    s_.events.onChange = [this] { scheduleRelocate(); };
    // The weak pointer expires when alive_ is destroyed with the watcher; callbacks test it before
    // they touch a member.
    std::weak_ptr<bool> alive = alive_;
    s_.thumbnail.onEdit = [this, alive](const QString& path) {
        if (!alive.expired() && onEdit) onEdit(path);
    };
}

ScreenshotWatcher::~ScreenshotWatcher() {
    *alive_ = false;
    stop();
    // These callbacks hold a plain this, and the services are only referenced here and may live
    // longer, so they must not keep them.
    s_.events.onBatch = nullptr;
    s_.events.onChange = nullptr;
    s_.thumbnail.onEdit = nullptr;
}

bool ScreenshotWatcher::enabled() const {
    return s_.settings.settings().screenshots.persistentThumbnailsEnabled;
}

namespace {

QStringList foldersOf(const std::vector<ScreenshotPlace>& places) {
    QStringList folders;
    for (const ScreenshotPlace& place : places) folders.append(place.folder);
    return folders;
}

void logWatching(const std::vector<ScreenshotPlace>& places) {
    for (const ScreenshotPlace& place : places)
        qCInfo(Log::app, "Watching screenshots in %s", qUtf8Printable(place.folder));
}

}  // namespace

std::optional<QString> ScreenshotWatcher::folder() const {
    if (places_.empty()) return std::nullopt;
    return places_.front().folder;
}

// Begins with stop(), so calling it again is a clean restart. Dates of our own saves are kept,
// while the seen files are forgotten; startedAt_ then keeps older screenshots from coming up.
void ScreenshotWatcher::start() {
    stop();
    if (!enabled()) return;
    const ScreenshotFolderLocator::Result located = s_.locate ? s_.locate() : ScreenshotFolderLocator::Result{};
    startedAt_ = s_.scheduler.wallNow();
    seen_.clear();
    didReportAccessFailure_ = false;
    // Even with no folder yet, the watch for one to appear starts.
    s_.events.watchForChanges(located.watchPaths);
    // Set before the folder check because scheduleRelocate() and relocated() do nothing without
    // it: a folder that appears later could not be picked up.
    watching_ = true;
    if (located.places.empty()) {
        qCWarning(Log::app, "Screenshot watcher could not find a screenshot folder.");
        return;
    }
    places_ = located.places;
    if (!s_.events.watch(foldersOf(places_))) {
        qCWarning(Log::app, "Screenshot watcher could not start an event stream.");
        return;
    }
    logWatching(places_);
}

void ScreenshotWatcher::stop() {
    scanTask_.cancel();
    showTask_.cancel();
    relocateTask_.cancel();
    // Cancelling the tasks does not reach work already in the background. Raising the generations
    // makes its late answers fail their comparison.
    ++scanGeneration_;
    ++showGeneration_;
    ++relocateGeneration_;
    pending_.reset();
    s_.events.stop();
    watching_ = false;
    places_.clear();
}

void ScreenshotWatcher::scheduleRelocate() {
    if (!watching_) return;
    relocateTask_.start(kRelocateSeconds, [this] {
        const std::uint64_t generation = ++relocateGeneration_;
        // Copied so that the background part calls its own function object and does not reach into
        // s_.
        auto locate = s_.locate;
        std::weak_ptr<bool> alive = alive_;
        s_.background.run([this, alive, generation, locate]() -> IBackgroundWork::Continuation {
            const ScreenshotFolderLocator::Result result = locate ? locate() : ScreenshotFolderLocator::Result{};
            return [this, alive, generation, result] {
                if (alive.expired() || generation != relocateGeneration_ || !watching_) return;
                relocated(result);
            };
        });
    });
}

void ScreenshotWatcher::relocated(const ScreenshotFolderLocator::Result& result) {
    // The paths to watch move too: a folder made above the one awaited.
    // What changed between the look and the new watch is looked at again.
    if (s_.events.watchForChanges(result.watchPaths)) scheduleRelocate();
    // An empty result keeps the present folders, and an unchanged one avoids setting up the same
    // watch again.
    if (result.places == places_ || result.places.empty()) return;
    places_ = result.places;
    if (!s_.events.watch(foldersOf(places_))) {
        qCWarning(Log::app, "Screenshot watcher could not start an event stream.");
        return;
    }
    logWatching(places_);
    // The screenshot whose saving made the folder is there already.
    scheduleScan();
}

// Counts instead of flagging, so overlapping saves to one path work: two begins give 2, the first
// end leaves 1 and the file still counts as ours, the second end removes the entry.
void ScreenshotWatcher::beginOwnSave(const QString& path) { ++ownSaving_[ownKey(path)]; }

// Call it once the file is written, since the date is read from disk here. After a save that left
// no file the date is invalid and nothing is recorded.
void ScreenshotWatcher::endOwnSave(const QString& path) {
    const QString key = ownKey(path);
    const auto it = ownSaving_.find(key);
    if (it != ownSaving_.end() && --it->second <= 0) ownSaving_.erase(it);
    const QDateTime date = fileDate(path);
    if (date.isValid()) ownSaved_[key] = date;
}

// A finished save is recognised by path and date together, so a file found later under the same
// path with a different date is treated as someone else's.
bool ScreenshotWatcher::isOwnFile(const ScreenshotScan::Candidate& candidate) const {
    const QString key = ownKey(candidate.path);
    if (ownSaving_.count(key)) return true;
    const auto it = ownSaved_.find(key);
    return it != ownSaved_.end() && it->second == candidate.date;
}

void ScreenshotWatcher::finishThumbnailDismiss() {
    if (s_.thumbnail.panel()) s_.thumbnail.finishDismiss();
}

void ScreenshotWatcher::handleBatch(const QStringList& names) {
    // An overflowed queue (an empty name) may have hidden anything: scan.
    const bool passes = std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name.isEmpty() || ScreenshotRecognition::isImageFileName(name);
    });
    // One passing name is enough, and the names go no further: the scan looks through the folders
    // itself.
    if (passes) scheduleScan();
}

void ScreenshotWatcher::scheduleScan() {
    scanTask_.start(kDebounceSeconds, [this] { scan(); });
}

void ScreenshotWatcher::scan() {
    if (!enabled() || places_.empty()) return;
    const std::uint64_t generation = ++scanGeneration_;
    const std::vector<ScreenshotPlace> places = places_;
    // The allowance moves the cutoff back by 1500 ms: a start at 10:00:00.000 gives 09:59:58.500.
    const QDateTime after = startedAt_.addMSecs(qint64(-kStartAllowanceSeconds * 1000));
    const std::set<QString> known = seen_;
    const QDateTime now = s_.scheduler.wallNow();
    std::weak_ptr<bool> alive = alive_;
    s_.background.run(
        [this, alive, generation, places, after, known, now]() -> IBackgroundWork::Continuation {
            const ScreenshotScan::Outcome outcome = ScreenshotScan::findNewest(places, after, known, now);
            return [this, alive, generation, outcome] {
                // A newer scan or stop() has raised the generation, or the setting may have been
                // switched off while the folders were read.
                if (alive.expired() || generation != scanGeneration_ || !enabled()) return;
                switch (outcome.result) {
                    case ScreenshotScan::Result::candidate:
                        present(outcome.candidate);
                        break;
                    case ScreenshotScan::Result::accessDenied:
                        reportAccessFailure();
                        break;
                    case ScreenshotScan::Result::none:
                        break;
                }
            };
        });
}

// Without a system thumbnail the wait is 0.25 s. With one, a file 2 s old waits about 3.1 s (5.1 -
// 2), a file 6 s old gets the minimum of 0.25 s, and one dated in the future the full 5.1 s.
// Fractions of a millisecond are cut off.
double ScreenshotWatcher::showDelay(const QDateTime& date) const {
    if (!s_.systemShowsThumbnail || !s_.systemShowsThumbnail()) return kShowDelaySeconds;
    // A file dated in the future counts as new, so the wait never exceeds
    // the system thumbnail's own time.
    const double age = std::max(0.0, double(date.msecsTo(s_.scheduler.wallNow())) / 1000.0);
    const double wait = std::max(kShowDelaySeconds, kSystemThumbnailSeconds - age);
    return std::floor(wait * 1000) / 1000;
}

void ScreenshotWatcher::present(const ScreenshotScan::Candidate& candidate) {
    const QString key = ScreenshotScan::key(candidate);
    if (seen_.count(key)) return;
    if (isOwnFile(candidate)) {
        // Saved by us (a save still under way is looked at again when the
        // next event comes).
        if (!ownSaving_.count(ownKey(candidate.path))) seen_.insert(key);
        qCDebug(Log::app, "Screenshot watcher passes over a file the program saved");
        return;
    }
    // Marked before the read, so a file that fails to load is not presented again under the same
    // key.
    seen_.insert(key);
    if (s_.thumbnail.panel()) s_.thumbnail.finishDismiss();
    showTask_.cancel();

    pending_ = std::make_unique<Pending>();
    pending_->generation = ++showGeneration_;
    pending_->candidate = candidate;
    const std::uint64_t generation = pending_->generation;
    const QString path = candidate.path;
    std::weak_ptr<bool> alive = alive_;
    // The read starts at once and overlaps the wait: a 0.1 s read with a 0.25 s wait shows the
    // card after 0.25 s, a 0.4 s read after 0.4 s.
    s_.background.run([this, alive, generation, path]() -> IBackgroundWork::Continuation {
        const ScreenshotFileReader::Bytes bytes = ScreenshotFileReader::readBytes(path);
        // Stays failed for an unreadable file and for one too large to decode; other decoding
        // failures become undecodable.
        ReadResult result = ReadResult::failed;
        QImage image;
        QSize fullSize;
        if (!bytes.failure) {
            // Only the card's picture is decoded, at the card's size.
            ScreenshotFileReader::Decoded decoded = ScreenshotFileReader::decodeToFit(bytes.data, kThumbnailDecodeSize, &fullSize);
            if (!decoded.failure) {
                image = std::move(decoded.image);
                result = ReadResult::shown;
            } else if (decoded.failure != ScreenshotFileReader::DecodeFailure::tooLarge) {
                result = ReadResult::undecodable;
            }
        }
        std::optional<QByteArray> png;
        // The bytes are kept for a drag to hand out as PNG data, so other formats leave them
        // empty. The file name's suffix decides, in either case of letters.
        if (result == ReadResult::shown && QFileInfo(path).suffix().toLower() == QLatin1String("png"))
            png = bytes.data;
        return [this, alive, generation, result, image, fullSize, png] {
            if (alive.expired() || !pending_ || pending_->generation != generation) return;
            pending_->read = result;
            pending_->image = image;
            pending_->fullSize = fullSize;
            pending_->pngData = png;
            showWhenReady();
        };
    });
    showTask_.start(showDelay(candidate.date), [this, generation] {
        if (!pending_ || pending_->generation != generation) return;
        pending_->waited = true;
        showWhenReady();
    });
}

// Called by both the read and the timer; the first call returns here and the second goes on.
void ScreenshotWatcher::showWhenReady() {
    if (!pending_ || !pending_->waited || pending_->read == ReadResult::pending) return;
    // Taken out first, so pending_ is empty on each way out below and while the card is being
    // shown.
    const std::unique_ptr<Pending> ready = std::move(pending_);
    if (!enabled()) return;
    switch (ready->read) {
        case ReadResult::failed:
            qCDebug(Log::app, "Screenshot file skipped: unreadable or too large");
            return;
        case ReadResult::pending:
            return;
        case ReadResult::undecodable:
            // A broken or half-written file is no sign of refused access.
            qCDebug(Log::app, "Screenshot file skipped: not a decodable image");
            return;
        case ReadResult::shown:
            break;
    }
    QScreen* screen = s_.screenForThumbnail ? s_.screenForThumbnail() : nullptr;
    s_.thumbnail.show(ready->image, ready->pngData, ready->candidate.path, screen, ready->fullSize);
    qCDebug(Log::app, "Screenshot thumbnail shown");
}

// Tells the user once per start(), which resets the flag; otherwise each scan of a refused folder
// would bring the message up again.
void ScreenshotWatcher::reportAccessFailure() {
    if (didReportAccessFailure_) return;
    didReportAccessFailure_ = true;
    qCWarning(Log::app, "Could not read a screenshot. Folder access may be denied.");
    s_.hud.show(QStringLiteral("Allow access to your screenshot folder to keep thumbnails"), 1.6, 0.18);
}

}  // namespace tolva
