#pragma once

#include <optional>
#include <vector>

#include <QImage>

#include "core/image_buffer_pool.h"
#include "core/scrolling_stitcher.h"

namespace tolva::EarlierStitcher {

// The stitch of frames that have only a few rows in common, or none, as it
// was before such overlaps were searched: the baseline of stitch_bench.
std::optional<ScrollingStitcher::Result> stitch(const std::vector<QImage>& frames,
                                                ImageBufferPool* pool = nullptr);

}  // namespace tolva::EarlierStitcher
