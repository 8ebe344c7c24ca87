#pragma once

#include <initializer_list>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tolva::test {

// Runs xdotool with these arguments while our own windows keep handling
// their events; true when it ran and succeeded.
bool xdotool(const QStringList& args);

// Runs xdotool and returns what it printed, trimmed (empty when it failed).
QString xdotoolOutput(const QStringList& args);

// Moves the pointer from `from` to `to` with button 1 held, through `steps`
// evenly spaced positions; true when every step ran.
bool dragPointer(QPoint from, QPoint to, int steps = 2);

// Turns key auto-repeat on at a desktop's rate: a held key repeats after
// 200 ms, 30 times a second.
void useDesktopKeyRepeat();

// Arguments of mixed types (numbers, window ids, key names) as text.
QStringList args(std::initializer_list<QVariant> list);

}  // namespace tolva::test
