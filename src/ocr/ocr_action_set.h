#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tolva {

// Everything the copied-text preview offers to do with recognised text and
// its barcodes: the links, e-mail addresses, telephone numbers and postal
// addresses in them, a Markdown version with the links written as Markdown
// links, a tab-separated table when the text looks like one, and a web-search
// query. Built once, never changed.
class OcrActionSet {
public:
    // `region` reads telephone numbers without a country code; empty for the
    // user's own.
    OcrActionSet(QString text, QStringList barcodes, const QString& region = {});

    const QString& text() const { return text_; }
    // http and https links, distinct, in the order they first appear (text
    // first, then barcodes).
    const QList<QUrl>& links() const { return links_; }
    const QStringList& emails() const { return emails_; }
    const QStringList& phones() const { return phones_; }
    const QStringList& addresses() const { return addresses_; }
    const QStringList& barcodes() const { return barcodes_; }
    const QString& markdown() const { return markdown_; }
    const std::optional<QString>& table() const { return table_; }
    // The first non-blank line's first 100 characters, trimmed.
    QString searchQuery() const;

    // The text as rows of tab-separated cells, or none when it is not a table.
    static std::optional<QString> tableFrom(const QString& text);
    // Every character but the unreserved ones escaped, so screen text never
    // adds parameters or parts to a link it is put into.
    static QString percentEncoded(const QString& value);

private:
    QString text_;
    QList<QUrl> links_;
    QStringList emails_;
    QStringList phones_;
    QStringList addresses_;
    QStringList barcodes_;
    QString markdown_;
    std::optional<QString> table_;
};

}  // namespace tolva
