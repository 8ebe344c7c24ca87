#pragma once

#include <QString>

namespace tolva::test {

// True when the test runs under the X11 harness (a real X server and window
// manager); false for unit tests on the offscreen platform.
bool isX11Run();

// The folder of this run's isolated $XDG_* folders and $HOME.
QString sandboxRoot();

// A font family that every test machine has (installed by the scripts), so
// that text measurements do not depend on the machine.
QString testFontFamily();

// The monitor layout the X11 harness started ("side", "stacked", …), or an
// empty string in unit tests.
QString x11Layout();

}  // namespace tolva::test
