#pragma once

#include <optional>
#include <set>
#include <vector>

#include <QDateTime>
#include <QString>

#include "screenshot/screenshot_place.h"

namespace tolva {

// One look at the screenshot folder for the newest screenshot not yet shown.
// Pure apart from reading the folder; runs off the main thread.
class ScreenshotScan {
public:
    ScreenshotScan() = delete;

    struct Candidate {
        QString path;
        // Creation time, else modification time, as the file system says.
        QDateTime date;
    };
    enum class Result { candidate, accessDenied, none };
    struct Outcome {
        Result result = Result::none;
        Candidate candidate;
    };

    // How a screenshot is known in the set of those already shown: path and
    // date, so a file saved again with a new date is new.
    static QString key(const Candidate& candidate);

    // The newest entry of `folder` (not its subfolders) that is a visible,
    // regular, non-linked image file dated `after` or later, not in `known`
    // and recognised as a screenshot. Dates later than `now` count as `now`,
    // so a file from the future cannot hide newer screenshots.
    // Two files of the same date (written within the file system's clock
    // step) are ordered by their paths, so the answer never depends on the
    // order the folder lists them in.
    static Outcome findNewest(const QString& folder, const QDateTime& after, const std::set<QString>& known,
                              const QDateTime& now, const QString& customName = {});
    // The same over several folders, each with its own name rules. Access
    // refused to one folder is the answer only when no other has a
    // screenshot.
    static Outcome findNewest(const std::vector<ScreenshotPlace>& places, const QDateTime& after,
                              const std::set<QString>& known, const QDateTime& now);
};

}  // namespace tolva
