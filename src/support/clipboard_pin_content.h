#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include "platform/clipboard.h"

class QMimeData;
class QObject;

namespace tolva {

// Turns clipboard contents or a list of files into images that can float as
// pins: images as they are, plain text drawn on a white card. Only reads and
// renders; it keeps no state.
//
// Files are read defensively: only regular files (never a FIFO, a device or a
// folder, so nothing can block), at most `kMaxFileBytes` bytes, and images
// whose decoded pixels would need more than `kMaxImageMegabytes` are refused
// before they are decoded.
namespace ClipboardPinContent {

struct Item {
    QImage image;       // the pixels to pin
    QSizeF pointSize;   // the size at which the pin first shows the image
    QString title;      // "Clipboard image", "Clipboard text" or a file name
};

inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxTextBytes = 4LL * 1024 * 1024;
inline constexpr int kMaxImageMegabytes = 256;
// What one pinning of files or of the clipboard may make in all: this many
// items, and this many bytes of decoded pixels. A file named twice is taken
// once.
inline constexpr int kMaxItems = 50;
inline constexpr qint64 kMaxTotalImageBytes = 512LL * 1024 * 1024;
// A text card is at most 1200 pt high: this much of a text fills it, so a
// longer text is cut to it before its layout.
inline constexpr int kMaxCardLines = 100;
inline constexpr int kMaxCardCharacters = 12000;
// What Pin from Clipboard asks the clipboard's owner for (`IClipboard::read`).
inline constexpr qint64 kMaxClipboardTextBytes = 256 * 1024;
// Where a text card's text begins: a pin's toolbar covers the top of what it
// shows (8 pt in, one row of 34 pt at the card's width), so the text starts
// below that band and the first line is never ghosted under the buttons.
inline constexpr double kCardTextTop = 50;

// The clipboard's items in order, possibly none: its local files (when they
// give anything), else its image, else image data that decodes (PNG, TIFF,
// JPEG, BMP, then any other type an image reader takes), else non-blank
// text.
std::vector<Item> items(const QMimeData& clipboard);

// What Pin from Clipboard asks another program's clipboard for
// (`IClipboard::read`): the file list and the text, then the image types in
// order until one holds an image within the limits. An image that turns out
// not to decode then still leaves the text to pin.
std::vector<ClipboardWant> clipboardWants();
// The items of what such a read found; types cut off at their limit count
// as absent, except text, which still begins the same.
std::vector<Item> items(const ClipboardSnapshot& snapshot);
// Why such a read gave no item although an image was there ("the image is
// too large to pin"), read from the image's header; empty otherwise.
QString refusal(const ClipboardSnapshot& snapshot);

// One item per file holding an image or non-blank UTF-8 text, in order,
// within the budget above. An image's size is read from its header before
// it is decoded, and text over its cap is never read.
std::vector<Item> itemsFromFiles(const QList<QUrl>& files);
// The same, with how many of the files were left out because the pinning
// had reached its budget before them (the files past the first `kMaxItems`
// items, images past `kMaxTotalImageBytes`).
struct FilePinning {
    std::vector<Item> items;
    int leftOut = 0;
};
FilePinning pinningOfFiles(const QList<QUrl>& files);
// Why a file gives no item ("the file does not exist", "it is neither an
// image nor text", …), to follow the file's name; empty when it gives one.
QString fileRefusal(const QUrl& file);
// Each refused file's name with its reason, in order.
using FileRefusals = std::vector<std::pair<QString, QString>>;
// The same for several files, read on a worker thread; `done` runs on the
// thread of `context`, unless `context` is gone by then.
void fileRefusalsLater(const QList<QUrl>& files, QObject* context, std::function<void(FileRefusals)> done);

// The same as itemsFromFiles, pinningOfFiles and items(snapshot), with the
// files read and the images decoded on a worker thread: `done` gets the
// items on the thread of `context` (the GUI thread), unless `context` is
// gone by then. The clipboard's files left out count as a pinning's do.
void itemsFromFilesLater(const QList<QUrl>& files, QObject* context, std::function<void(std::vector<Item>)> done);
void pinningOfFilesLater(const QList<QUrl>& files, QObject* context, std::function<void(FilePinning)> done);
void pinningLater(const ClipboardSnapshot& snapshot, QObject* context, std::function<void(FilePinning)> done);

// The white card for `text` (exposed for tests and for pinning typed text):
// only its beginning that fills the card is laid out.
Item textItem(const QString& text, const QString& title);

}  // namespace ClipboardPinContent
}  // namespace tolva
