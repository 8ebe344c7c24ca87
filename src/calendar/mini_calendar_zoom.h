#pragma once

namespace tolva {

// Which grid the mini calendar shows: the days of a month, the twelve months
// of a year, or twelve years around a decade.
enum class MiniCalendarZoom { month, year, decade };

}  // namespace tolva
