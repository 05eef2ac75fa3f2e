#pragma once

// The person network runs on the host's general network runtime; this name is kept for
// the code that reads it as a segmentation network.
#include "vision/tflite_network.h"

namespace vesk::host::vision {

using SegmentationNetwork = TfliteNetwork;

}  // namespace vesk::host::vision
