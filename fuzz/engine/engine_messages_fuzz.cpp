// Drives one engine through its public C API from the fuzzer's bytes, read as lines of a
// small session language (the reference host's script commands, shortened):
//
//   send METHOD [ARG]   a host message (ARG is the rest of the line, verbatim)
//   frames N            N frames (at most 8)
//   touch PHASE X Y     one touch in screen pixels
//   faces on|off        whether the host answers the face request with a face
//   METHOD [ARG]        any other line is sent as a message
//
// "$PHOTO" and "$MASK" stand for a small picture and a person mask written at start-up.
// Lines naming a path of their own ("/" anywhere) are skipped, so a run never writes
// outside its scratch folder: relative save paths land there. Each input starts with a
// launch and ends with an exit and a frame, so inputs do not lean on each other much.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "face_model/test_data.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/log/log.h"
#include "vesk/vesk_engine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxFramesPerLine = 8;
constexpr size_t kMaxLines = 64;

struct Harness {
  vesk_engine* engine = nullptr;
  bool answerFaces = true;
  double clock = 0;
  std::string photo, mask;
};

int OnCall(void* user, const char*, const char* method, const vesk_host_value*, size_t,
           vesk_host_result* result) {
  const auto& harness = *static_cast<Harness*>(user);
  if (std::string_view(method) != "editUpdateFaceData" || !harness.answerFaces) return VESK_HOST_OK;
  const auto& sample = VeskEditEngine::kEditorLandmarkSample;
  vesk_host_result_object(result);
  vesk_host_result_set_floats(result, "pointsPtr", sample.data(), 212);
  vesk_host_result_begin_object(result, "face1");
  vesk_host_result_set_int(result, "faceID", 1);
  vesk_host_result_end_object(result);
  vesk_host_result_set_int(result, "faceCount", 1);
  return VESK_HOST_OK;
}

void OnRenderEvent(void*, int32_t) {}

bool WritePicture(const std::string& path, int width, int height, bool isMask) {
  vesk::Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
      const bool inside = (x - width / 2) * (x - width / 2) * 4 + (y - height / 2) * (y - height / 2) * 2 <
                          width * width;
      p[0] = isMask ? (inside ? 255 : 0) : static_cast<uint8_t>(150 + x % 60);
      p[1] = isMask ? p[0] : static_cast<uint8_t>(110 + y % 50);
      p[2] = isMask ? p[0] : 90;
      p[3] = 255;
    }
  }
  return vesk::FileSystem::WriteFile(path, vesk::EncodePng(image));
}

Harness& Start() {
  static Harness* harness = [] {
    auto* h = new Harness;
    // The engine logs every message; at fuzzing rates that is most of the time spent.
    vesk::log::setSink([](vesk::log::Level, std::string_view) {});
    const fs::path scratch = fs::temp_directory_path() / ("vesk-fuzz-engine-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    fs::current_path(scratch);
    h->photo = (scratch / "photo.png").string();
    h->mask = (scratch / "mask.png").string();
    if (!WritePicture(h->photo, 96, 128, false) || !WritePicture(h->mask, 48, 64, true)) std::abort();

    static std::string persistent = (scratch / "persistent").string(), cache = (scratch / "cache").string(),
                       streaming = (scratch / "streaming").string();
    vesk_config config;
    vesk_config_init(&config);
    config.persistent_data_dir = persistent.c_str();
    config.temporary_cache_dir = cache.c_str();
    config.streaming_assets_dir = streaming.c_str();
    const vesk_host_channel host = {h, OnCall, OnRenderEvent};
    h->engine = vesk_engine_create(&config, &host);
    if (h->engine == nullptr) std::abort();
    vesk_engine_set_screen_size(h->engine, 180, 320);
    return h;
  }();
  return *harness;
}

void Replace(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

void Send(Harness& h, std::string_view line) {
  const size_t space = line.find(' ');
  const std::string method(line.substr(0, space));
  if (method.empty()) return;
  const bool lifecycle = method == "EditEngineLaunch" || method == "EditEngineExit";
  const char* object = lifecycle ? "EditController" : "EditSceneMessageController";
  if (space == std::string_view::npos) {
    vesk_engine_send_message(h.engine, object, method.c_str(), nullptr);
  } else {
    const std::string argument(line.substr(space + 1));
    vesk_engine_send_message(h.engine, object, method.c_str(), argument.c_str());
  }
}

void Frame(Harness& h) {
  h.clock += 1.0 / 60;
  vesk_engine_run_frame(h.engine, h.clock);
}

void Run(Harness& h, std::string line) {
  if (line.find('/') != std::string::npos || line.find('\0') != std::string::npos) return;
  Replace(line, "$PHOTO", h.photo);
  Replace(line, "$MASK", h.mask);
  std::string_view rest(line);
  const auto word = [&](std::string_view prefix) {
    if (rest.substr(0, prefix.size()) != prefix) return false;
    rest.remove_prefix(prefix.size());
    return true;
  };
  if (word("send ")) {
    Send(h, rest);
  } else if (word("frames ")) {
    const int n = std::atoi(std::string(rest).c_str());
    for (int i = 0; i < std::min(std::max(n, 0), kMaxFramesPerLine); ++i) Frame(h);
  } else if (word("touch ")) {
    int phase = 0;
    float x = 0, y = 0;
    if (std::sscanf(std::string(rest).c_str(), "%d %f %f", &phase, &x, &y) == 3) {
      vesk_engine_touch(h.engine, 0, phase, x, y);
    }
  } else if (word("faces ")) {
    h.answerFaces = rest == "on";
  } else {
    Send(h, rest);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = Start();
  h.answerFaces = true;
  vesk_engine_send_message(h.engine, "EditController", "EditEngineLaunch", nullptr);
  Frame(h);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 0;
  for (size_t start = 0; start < text.size() && lines < kMaxLines; ++lines) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Run(h, std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  vesk_engine_send_message(h.engine, "EditController", "EditEngineExit", nullptr);
  Frame(h);
  return 0;
}
