#pragma once

// The overlay seam is shared with the copy-text flow.
#include "common/i_selection_overlay.h"
