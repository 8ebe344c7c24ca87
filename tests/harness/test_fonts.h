#pragma once

#include <QString>

namespace tolva::test {

// Font families of the DejaVu files every test machine has (fonts-dejavu-core),
// loaded from those files so that text looks the same whatever fonts the
// machine has besides; the family's name when its file cannot be loaded.
QString sansFamily();
QString serifFamily();
QString monoFamily();

}  // namespace tolva::test
