#include "media/media_web_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include "support/log.h"

namespace tolva {

QStringList MediaWebModule::candidatePaths() {
    const QDir dir(QCoreApplication::applicationDirPath());
    return {
        dir.filePath(QString::fromLatin1(kFileName)),
        QDir::cleanPath(dir.filePath(QStringLiteral("../lib/tarnwick/") + QString::fromLatin1(kFileName)))};
}

FloatingMediaWindow::PageFactory MediaWebModule::factory(QStringList paths) {
    return [paths](const IMediaWebPage::Config& config,
                   const IMediaWebPage::Host& host) -> std::unique_ptr<IMediaWebPage> {
        for (const QString& path : paths) {
            if (!QFile::exists(path)) continue;
            // Stays loaded for the rest of the run: the page's code lives there.
            QLibrary library(path);
            library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
            if (!library.load()) {
                qCWarning(Log::app, "Could not open the web engine module: %s",
                          qUtf8Printable(library.errorString()));
                continue;
            }
            auto create = reinterpret_cast<TolvaCreateMediaWebPage>(library.resolve(TOLVA_MEDIA_WEB_ENTRY));
            if (!create) continue;
            return std::unique_ptr<IMediaWebPage>(create(&config, &host));
        }
        return nullptr;
    };
}

}  // namespace tolva
