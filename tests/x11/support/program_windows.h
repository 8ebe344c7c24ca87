#pragma once

#include <cstddef>
#include <optional>

#include <QByteArray>
#include <QRect>
#include <QString>

namespace tolva::test {

// The visible window with exactly this title, or an empty string.
QString visibleWindow(const QString& title);

// Where `window` stands on the root, without its frame.
QRect windowGeometry(const QString& window);

// Opens a panel of the running program with its link, as a user's launcher
// would; its window once it shows and has the focus, or an empty string.
QString openWithLink(const QString& link, const QString& title);

// The notepad's file in the test's own data folder, and what it holds
// ("<missing>" when there is no file).
QString notesFile();
QByteArray noteBytes();

// The screen drawing's file in the test's own data folder, and how many
// strokes it holds (an empty drawing leaves no file: 0; nullopt when it
// cannot be read).
QString drawingFile();
std::optional<std::size_t> storedStrokes();

}  // namespace tolva::test
