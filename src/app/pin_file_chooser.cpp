/*
 * Lets the user choose files to pin in a dialog that does not block the caller, with name filters
 * derived from the image formats Qt can read here. open() builds the filters anew for each dialog,
 * shows it and returns; the choice arrives later through the callback, after which the dialog
 * deletes itself.
 */
#include "app/pin_file_chooser.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMimeDatabase>

#include "common/image_exporter.h"
#include "support/activate_when_exposed.h"
#include "support/log.h"

namespace tolva {

namespace {

// Used both in the combined filter and in the Text filter, so the two agree on what counts as
// text.
const QStringList kTextPatterns = {QStringLiteral("*.txt"), QStringLiteral("*.text"), QStringLiteral("*.md"),
                                   QStringLiteral("*.log")};

QString filter(const QString& name, const QStringList& patterns) {
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

QStringList PinFileChooser::nameFilters() {
    const QMimeDatabase mimes;
    QStringList all;
    QStringList single;
    for (const QByteArray& name : QImageReader::supportedMimeTypes()) {
        const QMimeType type = mimes.mimeTypeForName(QString::fromLatin1(name));
        QStringList patterns = type.globPatterns();
        // A format the MIME database does not know is reached by its reader's
        // suffixes.
        if (!type.isValid() || patterns.isEmpty()) continue;
        // A pattern shared by several types stays with the first one that lists it; a type left
        // with none gets no entry of its own.
        patterns.removeIf([&all](const QString& p) { return all.contains(p); });
        if (patterns.isEmpty()) continue;
        all << patterns;
        single << filter(type.comment().isEmpty() ? QString::fromLatin1(name) : type.comment(), patterns);
    }
    // Suffixes added here appear in the combined filter alone, without an entry of their own.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        if (!all.contains(pattern)) all << pattern;
    }
    all << kTextPatterns;
    // Sorted before the lists are joined, so the combined filter stays first and Text last.
    single.sort(Qt::CaseInsensitive);
    return QStringList{filter(QStringLiteral("Images and text"), all)} + single +
           QStringList{filter(QStringLiteral("Text"), kTextPatterns)};
}

// `done` is not called when the dialog is dismissed. The returned pointer is good until the dialog
// closes, since closing deletes it.
QFileDialog* PinFileChooser::open(std::function<void(const QList<QUrl>&)> done, IWindowSystem* windowSystem) {
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Pin a File"));
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->setObjectName(QStringLiteral("pinFileChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Pin"));
    dialog->setNameFilters(nameFilters());
    dialog->setDirectory(ImageExporter::picturesDirectory());
    // The widget-based dialog reports a choice through accept() and
    // filesSelected only; urlsSelected comes from native dialogs alone.
    // The result of finished() is the one answer both kinds give.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QList<QUrl> urls = dialog->selectedUrls();
        // Files can still be selected in a dialog that was cancelled, so the selection alone does
        // not prove a choice.
        if (result != QDialog::Accepted || urls.isEmpty()) {
            qCDebug(Log::app, "Pin a File dismissed");
            return;
        }
        qCDebug(Log::app, "Pin a File chose %lld file(s)", static_cast<long long>(urls.size()));
        if (done) done(urls);
    });
    if (windowSystem) activateWhenExposed(dialog, *windowSystem);
    dialog->open();
    return dialog;
}

}  // namespace tolva
