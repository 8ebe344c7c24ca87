#pragma once

#include <functional>
#include <vector>

#include <QDateTime>
#include <QImage>
#include <QString>

#include "core/annotation_document.h"
#include "core/size.h"

namespace tolva {

class IDefaultsStore;

// One pin to keep: its image, the annotations to draw into it and the size in
// points its canvas shows it at (recorded as the file's resolution).
struct RecoveryItem {
    QImage image;
    AnnotationDocument document;
    Size naturalSize;
};

// Writes pins with unsaved annotations to a new folder before the program
// ends without asking: "<base>/Tarnwick/Recovered Annotations/<date and
// time>/Pin <n>.png", and leaves the folder's path and the number of files in
// the user defaults for the next start to announce.
class AnnotatedPinRecovery {
public:
    static constexpr const char* kFolderKey = "Tarnwick.recoveredAnnotationsFolder";
    static constexpr const char* kCountKey = "Tarnwick.recoveredAnnotationsCount";

    // `baseFolder` is the user's application data folder (none: nothing can
    // be saved); `now` gives the local time that names the folder.
    AnnotatedPinRecovery(IDefaultsStore& defaults, QString baseFolder, std::function<QDateTime()> now);

    // Writes one PNG per item, "Pin n.png" with n the item's position from 1
    // among the items. Each has its annotations drawn in; an item that cannot
    // be flattened,
    // encoded or written is left out (its number is not reused) and the
    // others are still written. Every call writes into a folder of its own,
    // even within the same second. Returns how many files were written; with
    // none, the folder it made is removed again and the defaults stay as they
    // were.
    int save(const std::vector<RecoveryItem>& items);

    // The name of the folder of one save: "2026-03-05 at 09.07.02".
    static QString folderName(const QDateTime& when);
    // The file name of the item at `position` (from 1): "Pin 3.png".
    static QString fileName(int position);

private:
    // Makes a dated folder that did not exist before; empty on failure.
    QString createFolder();

    IDefaultsStore& defaults_;
    QString baseFolder_;
    std::function<QDateTime()> now_;
};

}  // namespace tolva
