#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tolva {

// A file's path on Linux is bytes, which need not be UTF-8 (a name written
// under a Latin-1 locale, a file copied from an old disk). Qt decodes such
// bytes with replacement characters, after which the file cannot be opened
// again. These conversions are lossless: bytes that read as UTF-8 become
// their characters, as QFile::decodeName gives them, and every other byte
// becomes the lone surrogate U+DC80–U+DCFF of its value, which only these
// conversions read back. A path made here is opened through toBytes, never
// through QFile.
namespace LocalPath {

QString fromBytes(const QByteArray& bytes);
QByteArray toBytes(const QString& path);
// Whether the path holds bytes that are no UTF-8 text.
bool hasRawBytes(const QString& path);
// The path as the user reads it: a raw byte shows as U+FFFD.
QString displayed(const QString& path);

// A "file:" URL of the path's bytes, percent-encoded as file managers write
// them; fromUrl reads one back (also the path of a relative "file:name").
// Empty for a URL of another scheme or another host.
QUrl toUrl(const QString& path);
QString fromUrl(const QUrl& url);

}  // namespace LocalPath
}  // namespace tolva
