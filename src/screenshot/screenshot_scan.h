#pragma once

#include <optional>
#include <set>

#include <QDateTime>
#include <QString>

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
    static Outcome findNewest(const QString& folder, const QDateTime& after, const std::set<QString>& known,
                              const QDateTime& now, const QString& customName = {});
};

}  // namespace tolva
