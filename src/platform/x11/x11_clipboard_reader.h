#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "platform/clipboard.h"

namespace tolva {

// Reads the CLIPBOARD selection of another X client on a connection of its
// own, the ICCCM way (TARGETS, then each wanted target, large data in INCR
// pieces), and never waits past the deadline: an owner that does not answer
// or sends more than allowed costs at most `deadlineMs`. Blocking; meant for
// a worker thread. `cancel` ends the read early (the snapshot is then not
// complete).
//
// `answered` gets the snapshot as soon as it is complete; a transfer that was
// cut off at its size cap is then still taken to its end and dropped (for at
// most 10 s, or until `cancel`), since some owners quit when a transfer
// breaks off and the user's clipboard would go with them.
//
// `selection` names the selection read: "CLIPBOARD", or "PRIMARY" for what
// is selected (the middle button's paste).
ClipboardSnapshot readX11Clipboard(const std::vector<ClipboardWant>& wanted, int deadlineMs,
                                   const std::atomic<bool>& cancel,
                                   const std::function<void(const ClipboardSnapshot&)>& answered = {},
                                   const char* selection = "CLIPBOARD");

}  // namespace tolva
