#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace vesk::host::vision {

// The person segmentation network: a small float TensorFlow Lite model (256 x 256 RGB in
// 0..1, the photo stretched to fit; person probability out, already through its sigmoid),
// fetched by scripts/fetch_model.sh into the user's cache and never part of the sources.

// Where the network file is looked for: $VESK_PERSON_MODEL when set, otherwise
// ${XDG_CACHE_HOME:-~/.cache}/vesk/models/selfie_segmentation.tflite.
std::string PersonNetworkPath();

// True when the network file loads and builds (it is loaded at most once per process, on
// first use, and kept); false with `error` saying why not.
bool PersonNetworkAvailable(std::string& error);

// The network's person probability for an 8-bit BGR photo, CV_32FC1 at the network's own
// output size (the photo's aspect is not kept: stretch it back to the photo): the mean of
// its answers on the photo and on the photo's mirror image. False with `error` set when
// the network is unavailable or fails. Calls are serialised.
bool PersonProbability(const cv::Mat& bgr, cv::Mat& probability, std::string& error);

}  // namespace vesk::host::vision
