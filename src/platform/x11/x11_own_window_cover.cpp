/*
 * Answers geometry and ownership questions from the window stack and maps given to the
 * constructor. on() picks the top-levels, and its result can be passed to covered(), framed() or
 * withClients().
 */
#include "platform/x11/x11_own_window_cover.h"

#include <algorithm>

namespace tolva {

X11OwnWindowCover::X11OwnWindowCover(std::vector<X11TopLevel> stack, std::set<xcb_window_t> ours,
                                     std::multimap<xcb_window_t, xcb_window_t> clientsOf, int shadowReach)
    : stack_(std::move(stack)),
      ours_(std::move(ours)),
      clientsOf_(std::move(clientsOf)),
      shadowReach_(shadowReach) {}

QRect X11OwnWindowCover::withShadow(QRect outer) const {
    // With a reach of 10, a 200x100 window at (100, 100) becomes 220x120 at (90, 90).
    return outer.adjusted(-shadowReach_, -shadowReach_, shadowReach_, shadowReach_);
}

std::vector<xcb_window_t> X11OwnWindowCover::withClients(const std::vector<xcb_window_t>& tops) const {
    std::vector<xcb_window_t> all;
    for (xcb_window_t top : tops) {
        all.push_back(top);
        const auto [from, to] = clientsOf_.equal_range(top);
        // A top-level listed as its own client is skipped, as it was added just above.
        for (auto it = from; it != to; ++it)
            if (it->second != top) all.push_back(it->second);
    }
    return all;
}

std::vector<std::pair<X11TopLevel, xcb_window_t>> X11OwnWindowCover::framed(
    const std::vector<xcb_window_t>& tops) const {
    std::vector<std::pair<X11TopLevel, xcb_window_t>> out;
    for (const X11TopLevel& t : stack_) {
        // Walking stack_ rather than tops gives the result in stacking order and drops ids the
        // stack does not hold.
        if (std::find(tops.begin(), tops.end(), t.id) == tops.end()) continue;
        const auto [from, to] = clientsOf_.equal_range(t.id);
        for (auto it = from; it != to; ++it)
            if (it->second != t.id) out.emplace_back(t, it->second);
    }
    return out;
}

std::vector<xcb_window_t> X11OwnWindowCover::on(QRect area) const {
    std::vector<xcb_window_t> hit;
    for (const X11TopLevel& t : stack_)
        if (ours_.count(t.id) && t.viewable && withShadow(t.outer).intersects(area)) hit.push_back(t.id);
    return hit;
}

QRegion X11OwnWindowCover::covered(const std::vector<xcb_window_t>& windows, QRect area) const {
    QRegion region;
    // A union, so overlapping windows count once; no match gives an empty region.
    for (const X11TopLevel& t : stack_)
        if (std::find(windows.begin(), windows.end(), t.id) != windows.end())
            region += withShadow(t.outer).intersected(area);
    return region;
}

}  // namespace tolva
