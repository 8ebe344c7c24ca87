#pragma once

#include <QPalette>
#include <QString>

namespace tolva::test {

// The folder photographs for a person to look at go to (build/test/artefacts
// under ctest), created when missing.
QString artefactDir();

// A dark palette like a desktop's dark theme, for photographs in both looks.
QPalette darkPalette();

}  // namespace tolva::test
