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

enum class ReadResult { pending, shown, failed, undecodable };

}  // namespace

struct ScreenshotWatcher::Pending {
    std::uint64_t generation = 0;
    ScreenshotScan::Candidate candidate;
    bool waited = false;
    ReadResult read = ReadResult::pending;
    QImage image;
    std::optional<QByteArray> pngData;
};

ScreenshotWatcher::ScreenshotWatcher(Services services)
    : s_(std::move(services)),
      startedAt_(s_.scheduler.wallNow()),
      scanTask_(s_.scheduler),
      showTask_(s_.scheduler) {
    s_.events.onBatch = [this](const QStringList& names) { handleBatch(names); };
    std::weak_ptr<bool> alive = alive_;
    s_.thumbnail.onEdit = [this, alive](const QString& path) {
        if (!alive.expired() && onEdit) onEdit(path);
    };
}

ScreenshotWatcher::~ScreenshotWatcher() {
    *alive_ = false;
    stop();
    s_.events.onBatch = nullptr;
    s_.thumbnail.onEdit = nullptr;
}

bool ScreenshotWatcher::enabled() const {
    return s_.settings.settings().screenshots.persistentThumbnailsEnabled;
}

void ScreenshotWatcher::start() {
    stop();
    if (!enabled()) return;
    const std::optional<QString> folder = s_.screenshotFolder ? s_.screenshotFolder() : std::nullopt;
    if (!folder) {
        qCWarning(Log::app, "Screenshot watcher could not find a screenshot folder.");
        return;
    }
    folder_ = folder;
    startedAt_ = s_.scheduler.wallNow();
    seen_.clear();
    didReportAccessFailure_ = false;
    if (!s_.events.watch(*folder)) {
        qCWarning(Log::app, "Screenshot watcher could not start an event stream.");
        return;
    }
    watching_ = true;
    qCInfo(Log::app, "Watching screenshots in %s", qUtf8Printable(*folder));
}

void ScreenshotWatcher::stop() {
    scanTask_.cancel();
    showTask_.cancel();
    ++scanGeneration_;
    ++showGeneration_;
    pending_.reset();
    s_.events.stop();
    watching_ = false;
    folder_.reset();
}

void ScreenshotWatcher::finishThumbnailDismiss() {
    if (s_.thumbnail.panel()) s_.thumbnail.finishDismiss();
}

void ScreenshotWatcher::handleBatch(const QStringList& names) {
    // An overflowed queue (an empty name) may have hidden anything: scan.
    const bool passes = std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name.isEmpty() || ScreenshotRecognition::isImageFileName(name);
    });
    if (passes) scheduleScan();
}

void ScreenshotWatcher::scheduleScan() {
    scanTask_.start(kDebounceSeconds, [this] { scan(); });
}

void ScreenshotWatcher::scan() {
    if (!enabled() || !folder_) return;
    const std::uint64_t generation = ++scanGeneration_;
    const QString folder = *folder_;
    const QDateTime after = startedAt_.addMSecs(qint64(-kStartAllowanceSeconds * 1000));
    const std::set<QString> known = seen_;
    const QDateTime now = s_.scheduler.wallNow();
    const QString customName = s_.customName;
    std::weak_ptr<bool> alive = alive_;
    s_.background.run(
        [this, alive, generation, folder, after, known, now, customName]() -> IBackgroundWork::Continuation {
            const ScreenshotScan::Outcome outcome =
                ScreenshotScan::findNewest(folder, after, known, now, customName);
            return [this, alive, generation, outcome] {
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
    if (!seen_.insert(key).second) return;
    if (s_.thumbnail.panel()) s_.thumbnail.finishDismiss();
    showTask_.cancel();

    pending_ = std::make_unique<Pending>();
    pending_->generation = ++showGeneration_;
    pending_->candidate = candidate;
    const std::uint64_t generation = pending_->generation;
    const QString path = candidate.path;
    std::weak_ptr<bool> alive = alive_;
    s_.background.run([this, alive, generation, path]() -> IBackgroundWork::Continuation {
        const ScreenshotFileReader::Bytes bytes = ScreenshotFileReader::readBytes(path);
        ReadResult result = ReadResult::failed;
        QImage image;
        if (!bytes.failure) {
            ScreenshotFileReader::Decoded decoded = ScreenshotFileReader::decode(bytes.data);
            if (!decoded.failure) {
                image = std::move(decoded.image);
                result = ReadResult::shown;
            } else if (decoded.failure != ScreenshotFileReader::DecodeFailure::tooLarge) {
                result = ReadResult::undecodable;
            }
        }
        std::optional<QByteArray> png;
        if (result == ReadResult::shown && QFileInfo(path).suffix().toLower() == QLatin1String("png"))
            png = bytes.data;
        return [this, alive, generation, result, image, png] {
            if (alive.expired() || !pending_ || pending_->generation != generation) return;
            pending_->read = result;
            pending_->image = image;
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

void ScreenshotWatcher::showWhenReady() {
    if (!pending_ || !pending_->waited || pending_->read == ReadResult::pending) return;
    const std::unique_ptr<Pending> ready = std::move(pending_);
    if (!enabled()) return;
    switch (ready->read) {
        case ReadResult::failed:
            qCDebug(Log::app, "Screenshot file skipped: unreadable or too large");
            return;
        case ReadResult::pending:
            return;
        case ReadResult::undecodable:
            return reportAccessFailure();
        case ReadResult::shown:
            break;
    }
    QScreen* screen = s_.screenForThumbnail ? s_.screenForThumbnail() : nullptr;
    s_.thumbnail.show(ready->image, ready->pngData, ready->candidate.path, screen);
    qCDebug(Log::app, "Screenshot thumbnail shown");
}

void ScreenshotWatcher::reportAccessFailure() {
    if (didReportAccessFailure_) return;
    didReportAccessFailure_ = true;
    qCWarning(Log::app, "Could not read a screenshot. Folder access may be denied.");
    s_.hud.show(QStringLiteral("Allow access to your screenshot folder to keep thumbnails"), 1.6, 0.18);
}

}  // namespace tolva
