#include "vision/person_network.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "vision/segmentation_network.h"

namespace vesk::host::vision {
namespace {

struct LoadedNetwork {
  LoadedNetwork();
  std::string error;  // before the network: loading writes it
  std::unique_ptr<SegmentationNetwork> network;
  std::mutex runLock;
};

std::unique_ptr<SegmentationNetwork> Load(std::string& error) {
  const std::string path = PersonNetworkPath();
  std::unique_ptr<SegmentationNetwork> network = SegmentationNetwork::Load(path, "person network", error);
  if (!network) return nullptr;
  const std::vector<int>& in = network->InputShape();
  const std::vector<int>& out = network->OutputShape();
  if (in[3] != 3 || out.size() != 4 || out[3] != 1 || network->OutputCount() != 1) {
    error = path + ": not a person network (wants RGB in and one probability out)";
    return nullptr;
  }
  return network;
}

LoadedNetwork::LoadedNetwork() : network(Load(error)) {}

// Loaded on first use and kept for the process: a batch of photos reads the file once.
LoadedNetwork& Shared() {
  static LoadedNetwork loaded;
  return loaded;
}

}  // namespace

std::string PersonNetworkPath() {
  if (const char* path = std::getenv("VESK_PERSON_MODEL"); path && *path) return path;
  std::string cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
    cache = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    cache = std::string(home) + "/.cache";
  } else {
    cache = ".cache";
  }
  return cache + "/vesk/models/selfie_segmentation.tflite";
}

bool PersonNetworkAvailable(std::string& error) {
  LoadedNetwork& loaded = Shared();
  if (!loaded.network) error = loaded.error;
  return loaded.network != nullptr;
}

bool PersonProbability(const cv::Mat& bgr, cv::Mat& probability, std::string& error) {
  probability.release();
  LoadedNetwork& loaded = Shared();
  if (!loaded.network) {
    error = loaded.error;
    return false;
  }
  if (bgr.empty() || bgr.type() != CV_8UC3) {
    error = "the person network needs an 8-bit colour picture";
    return false;
  }
  const std::vector<int>& in = loaded.network->InputShape();
  const std::vector<int>& out = loaded.network->OutputShape();
  cv::Mat small, rgb, input;
  cv::resize(bgr, small, cv::Size(in[2], in[1]), 0, 0, cv::INTER_AREA);
  cv::cvtColor(small, rgb, cv::COLOR_BGR2RGB);
  rgb.convertTo(input, CV_32FC3, 1.0 / 255.0);
  probability.create(out[1], out[2], CV_32FC1);
  // The network is run on the photo and on its mirror image, and the two answers are
  // averaged: a pose or a background the network misreads one way round it often reads
  // right the other way round (an orange saucer beside an orange suit, for one).
  cv::Mat mirrored, mirroredProbability(probability.size(), CV_32FC1);
  cv::flip(input, mirrored, 1);
  std::lock_guard lock(loaded.runLock);
  if (!loaded.network->Run({input.ptr<float>(), input.total() * 3}, {probability.ptr<float>(), probability.total()},
                           error) ||
      !loaded.network->Run({mirrored.ptr<float>(), mirrored.total() * 3},
                           {mirroredProbability.ptr<float>(), mirroredProbability.total()}, error)) {
    probability.release();
    return false;
  }
  cv::flip(mirroredProbability, mirroredProbability, 1);
  probability = (probability + mirroredProbability) * 0.5;
  return true;
}

}  // namespace vesk::host::vision
