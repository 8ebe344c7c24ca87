#pragma once

#include <atomic>
#include <vector>

#include "platform/clipboard.h"

namespace tolva {

// Reads the CLIPBOARD selection of another X client on a connection of its
// own, the ICCCM way (TARGETS, then each wanted target, large data in INCR
// pieces), and never waits past the deadline: an owner that does not answer
// or sends more than allowed costs at most `deadlineMs`. Blocking; meant for
// a worker thread. `cancel` ends the read early (the snapshot is then not
// complete).
ClipboardSnapshot readX11Clipboard(const std::vector<ClipboardWant>& wanted, int deadlineMs,
                                   const std::atomic<bool>& cancel);

}  // namespace tolva
