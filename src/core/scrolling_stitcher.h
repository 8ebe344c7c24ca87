#pragma once

#include <optional>
#include <vector>

#include <QImage>

#include "core/image_buffer_pool.h"

namespace tolva::ScrollingStitcher {

// The frames of one scrolling screenshot joined into one tall image.
struct Result {
    QImage image;
    // How many frames were placed, the first included.
    int frameCount = 0;
};

// Joins captures of one screen region taken while its content scrolled
// upwards, oldest first. Each frame is placed below the one before minus the
// rows the two have in common, found by comparing compact row signatures
// (and full rows where the signatures cannot tell candidates apart, or where
// the frames have only a few rows in common); frames that add almost nothing
// (or repeat the previous frame entirely) are left out, and the canvas stops
// growing at a height limit that keeps it near 40 megapixels. A frame that
// shares no rows with the one before that could be confirmed goes below it
// in full: a capture taken from the user refuses such frames before they get
// here (see join). Nullopt when there are no frames, when a frame went back
// up the page (see scrolledBack), or when the canvas cannot be made. One
// frame comes back as that very image. With a `pool` the canvas is one of
// its buffers.
std::optional<Result> stitch(const std::vector<QImage>& frames, ImageBufferPool* pool = nullptr);

// What stitching `next` right after `previous` does with it: places it below
// with `addedRows` new rows past the rows the two have in common, leaves it
// out because it adds almost nothing, finds that it went back up the page,
// or finds no rows in common that could be confirmed: `noOverlap` when it
// scrolled past the previous frame, or so nearly so that the few rows left
// in common prove nothing (such as blank rows); `changed` when the content
// did scroll by less than a frame but too much of the region changed
// meanwhile besides. Stitched, such a frame goes below in full (`addedRows`
// is its height), where it may repeat or leave out rows. A previous frame
// without rows is no reason for `noOverlap`.
//
// Rows at the top and bottom that both frames show alike where they are
// (padding, a header, a status line: `fixedTop`, `fixedBottom` of a frame
// placed below) are left out of the search and drawn once: the top ones
// from the first frame, the bottom ones from the last.
struct Join {
    enum Kind { below, nothingNew, scrolledBack, noOverlap, changed };
    Kind kind = below;
    int addedRows = 0;
    int fixedTop = 0;
    int fixedBottom = 0;
};
Join join(const QImage& previous, const QImage& next);

// True when `next` does not continue `previous` down the page but shows what
// lies above it: no rows at the bottom of `previous` repeat at the top of
// `next`, while rows at the bottom of `next` repeat at the top of
// `previous`. Stacking such a frame below would repeat content in the wrong
// order.
bool scrolledBack(const QImage& previous, const QImage& next);

// The most rows the canvas of frames `width` pixels wide may reach.
int heightLimit(int width);

}  // namespace tolva::ScrollingStitcher
