#pragma once

#include <initializer_list>

#include <QStringList>
#include <QVariant>

namespace tolva::test {

// Runs xdotool with these arguments while our own windows keep handling
// their events; true when it ran and succeeded.
bool xdotool(const QStringList& args);

// Arguments of mixed types (numbers, window ids, key names) as text.
QStringList args(std::initializer_list<QVariant> list);

}  // namespace tolva::test
