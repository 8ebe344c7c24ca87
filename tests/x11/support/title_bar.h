#pragma once

#include <cstdint>
#include <string>

#include <QImage>
#include <QString>

namespace tolva::test {

// The window manager's title bar of a managed window as the screen shows it:
// the part of its frame above the window. Null when it has none.
QImage titleBarOf(std::uint32_t window);

// Whether the title bar of `window` shows `title` whole: the title as the
// window manager draws it across a wide window of another program is found
// there pixel for pixel (a title cut short has other glyphs). Both are
// photographed while they are the active window; `window` is activated
// again afterwards. `why` says what failed.
bool showsTitleWhole(std::uint32_t window, const QString& title, std::string* why);

}  // namespace tolva::test
