#pragma once

#include <QPalette>
#include <QString>

namespace tolva::test {

// The folder photographs for a person to look at go to (build/test/artefacts
// under ctest), created when missing.
QString artefactDir();
// The path of the artefact `name` in that folder.
QString artefactPath(const QString& name);

// Photographs the whole desktop into the artefacts folder as `name`, once our
// own windows have handled what is pending.
void photographDesktop(const QString& name);

// A dark palette like a desktop's dark theme, for photographs in both looks.
QPalette darkPalette();

}  // namespace tolva::test
