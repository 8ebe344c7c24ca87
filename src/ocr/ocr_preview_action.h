#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QUrl>

namespace tolva {

class OcrActionSet;

// One entry of the copied-text preview's "Actions" menu.
struct OcrPreviewAction {
    enum class Kind { open, copy, search, copyMarkdown, separator };

    Kind kind;
    QString title;
    QString symbol;
    QUrl url;      // what `open` opens
    QString text;  // what `copy` copies

    // The menu for `set`, in its fixed order. `hasHandler` answers whether the
    // desktop has a program for a link scheme ("mailto", "tel"); an action
    // nothing could carry out is left out. Only http and https links open.
    static std::vector<OcrPreviewAction> menuFor(
        const OcrActionSet& set, const std::function<bool(const QString& scheme)>& hasHandler);

    // The browser addresses of the maps and web-search actions, with the text
    // fully percent-encoded.
    static QUrl mapsUrl(const QString& address);
    static QUrl searchUrl(const QString& query);
};

}  // namespace tolva
