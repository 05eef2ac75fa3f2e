/*
 * Plays session scripts against the engine and answers the calls the engine makes in return. A
 * script is parsed whole, the engine is started if it is not yet running, and the commands then
 * run in order until one fails. Calls from the engine arrive through OnCall, are logged and
 * counted by method name, and may be answered with faces or cause a texture to be saved. Await
 * compares those counts with the calls it has already used up. Face source, output paths and
 * upload variables stay in the session from one command, and one script, to the next.
 */
#include "runner/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

namespace vesk::host {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// Two coordinates for each of 106 points.
constexpr size_t kFloatsPerFace = 212;

// Bytes that are not UTF-8 are shown as U+FFFD rather than refused.
std::string JsonString(const char* text) {
  // The dump is compact and escapes line breaks inside the text, so a logged call stays on one
  // line.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string FormatArgument(const vesk_host_value& value) {
  char buffer[64];
  switch (value.type) {
    case VESK_HOST_INT:
      return std::to_string(value.as.i);
    case VESK_HOST_FLOAT:
      std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value.as.f));
      return buffer;
    case VESK_HOST_BOOL:
      return value.as.b ? "true" : "false";
    case VESK_HOST_TEXT:
      return JsonString(value.as.text);
    default:
      return "?";
  }
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

// Writes through a temporary name so a reader never sees half a picture.
bool WritePicture(const std::string& path, const cv::Mat& picture) {
  const size_t dot = path.rfind('.');
  // imwrite picks the format from the extension, so the temporary name must end in it too: "a.jpg"
  // is written as "a.jpg.part.jpg". A path without a dot is encoded as PNG.
  const std::string extension = dot == std::string::npos ? ".png" : path.substr(dot);
  const std::string temporary = path + ".part" + extension;
  if (!cv::imwrite(temporary, picture)) return false;
  // Both names are in the same folder, so the rename replaces an older picture in one step.
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

// One bad face rejects the whole file, and an empty "faces" list is a valid answer.
std::optional<std::vector<HostFace>> ReadFacesFile(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadText(path, text)) {
    error = "cannot read faces file " + path;
    return std::nullopt;
  }
  try {
    const nlohmann::json document = nlohmann::json::parse(text);
    std::vector<HostFace> faces;
    for (const auto& item : document.at("faces")) {
      HostFace face;
      // Angles and id fall back to zero when absent, but a value of the wrong type throws, as do
      // absent points.
      face.yaw = item.value("yaw", 0.0f);
      face.pitch = item.value("pitch", 0.0f);
      face.roll = item.value("roll", 0.0f);
      face.faceID = item.value("faceID", 0);
      face.points = item.at("points").get<std::vector<float>>();
      if (face.points.size() != kFloatsPerFace) {
        error = path + ": a face needs 212 point coordinates, found " +
                std::to_string(face.points.size());
        return std::nullopt;
      }
      faces.push_back(std::move(face));
    }
    return faces;
  } catch (const nlohmann::json::exception& e) {
    error = path + ": " + e.what();
    return std::nullopt;
  }
}

Session::Session(std::ostream& out, std::ostream& err, FaceFinder faceFinder)
    : out_(out), err_(err), faceFinder_(std::move(faceFinder)) {}

Session::~Session() {
  // The engine goes first, so it no longer exists when the textures it was given are deleted. Both
  // happen before the members are destroyed, while gl_ is still there.
  if (engine_ != nullptr) vesk_engine_destroy(engine_);
  for (uint32_t texture : uploads_) gl_.DeleteTexture(texture);
}

bool Session::Start() {
  // Repeated calls are cheap: a running engine is kept, and a failed start is not tried again.
  if (engine_ != nullptr || startFailed_) return engine_ != nullptr;
  // Set before the work and cleared only at the very end, so each early return below leaves the
  // failure recorded.
  startFailed_ = true;
  std::string error;
  // The context has to exist before the engine is created, because the engine is told to adopt the
  // current one.
  if (!gl_.Create(error)) {
    err_ << "vesk-host: " << error << "\n";
    return false;
  }
  // The engine's app folders (its history files among them) live where the caller put
  // them, or in a folder of this session that goes with it: never in the user's own
  // data folder.
  if (appFolders_.empty()) {
    if (!ownAppFolders_.Create(error)) {
      err_ << "vesk-host: " << error << "\n";
      return false;
    }
    appFolders_ = ownAppFolders_.path();
  }
  persistentDir_ = appFolders_ + "/persistent";
  cacheDir_ = appFolders_ + "/cache";
  streamingDir_ = appFolders_ + "/streaming";
  for (const std::string* folder : {&persistentDir_, &cacheDir_, &streamingDir_}) {
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    if (ec) {
      err_ << "vesk-host: cannot create " << *folder << "\n";
      return false;
    }
  }
  vesk_config config;
  vesk_config_init(&config);
  config.adopt_current_context = 1;
  // These pointers refer to member strings, so they outlive this method as long as the members are
  // not reassigned.
  config.persistent_data_dir = persistentDir_.c_str();
  config.temporary_cache_dir = cacheDir_.c_str();
  config.streaming_assets_dir = streamingDir_.c_str();
  // The static callbacks get `this` back as their user pointer, so the session must stay at the
  // same address while the engine lives.
  const vesk_host_channel channel{this, &Session::OnCall, &Session::OnRenderEvent};
  engine_ = vesk_engine_create(&config, &channel);
  if (engine_ == nullptr) {
    err_ << "vesk-host: the engine did not start (see its log above)\n";
    return false;
  }
  // The size used until a script's own screen command changes it.
  vesk_engine_set_screen_size(engine_, 1080, 1920);
  startFailed_ = false;
  return true;
}

int Session::Run(const std::string& scriptPath) {
  std::string text;
  if (!ReadText(scriptPath, text)) {
    err_ << "vesk-host: cannot read script " << scriptPath << "\n";
    return 2;
  }
  return Play(text, scriptPath);
}

// Returns 2 for a malformed script or a failed command and 1 when the engine cannot start. Parsing
// comes first, so a script with a mistake in its last line runs none of its commands.
int Session::Play(const std::string& text, const std::string& name) {
  const ParsedScript script = ParseScript(text);
  if (script.error) {
    err_ << "vesk-host: " << name << ":" << script.error->line << ": " << script.error->message << "\n";
    return 2;
  }
  if (!Start()) return 1;
  for (const ScriptCommand& command : script.commands) {
    std::string error;
    if (!Execute(command, error)) {
      err_ << "vesk-host: " << name << ":" << command.line << ": " << error << "\n";
      return 2;
    }
  }
  out_.flush();
  return 0;
}

bool Session::Upload(const cv::Mat& picture) {
  // Unlike the upload command, this can be called before any script was played, so it makes sure
  // there is a GL context.
  if (!Start()) return false;
  KeepUpload(gl_.Upload(picture), picture.size());
  return true;
}

void Session::KeepUpload(uint32_t texture, cv::Size size) {
  uploads_.push_back(texture);
  // The variables name the latest upload only. Earlier textures stay alive until the session ends,
  // since the engine may have been given them.
  variables_["$TEXTURE_ID"] = std::to_string(texture);
  variables_["$TEXTURE_W"] = std::to_string(size.width);
  variables_["$TEXTURE_H"] = std::to_string(size.height);
}

bool Session::Execute(const ScriptCommand& command, std::string& error) {
  using Kind = ScriptCommand::Kind;
  switch (command.kind) {
    case Kind::Screen:
      vesk_engine_set_screen_size(engine_, static_cast<int>(command.numbers[0]),
                                  static_cast<int>(command.numbers[1]));
      return true;
    case Kind::Send: {
      const bool toController =
          command.method == "EditEngineLaunch" || command.method == "EditEngineExit";
      // An absent argument stays absent and is sent as null, while an empty one is sent as an
      // empty string.
      const std::optional<std::string> argument =
          command.argument ? std::optional(Substitute(*command.argument)) : std::nullopt;
      vesk_engine_send_message(engine_, toController ? "EditController" : "EditSceneMessageController",
                               command.method.c_str(), argument ? argument->c_str() : nullptr);
      return true;
    }
    case Kind::Frames:
      // A fraction is cut off, so "frames 2.9" runs two.
      RunFrames(static_cast<int>(command.numbers[0]));
      return true;
    case Kind::Wait:
      // Rounded to the nearest frame: 0.01 s is 0.6 of a frame and runs one. This is engine time;
      // the frames run one after another without sleeping.
      RunFrames(static_cast<int>(command.numbers[0] / kFrameSeconds + 0.5));
      return true;
    case Kind::Faces:
      if (command.path == "none") {
        faceSource_ = FaceSource::None;
      } else if (command.path == "auto") {
        // Refused here, so that AnswerFaces can call the finder without checking it.
        if (!faceFinder_) {
          error = "this vesk-host was built without face detection";
          return false;
        }
        faceSource_ = FaceSource::Auto;
      } else {
        // A file that cannot be used leaves the earlier faces and source in place.
        auto faces = ReadFacesFile(command.path, error);
        if (!faces) return false;
        fileFaces_ = std::move(*faces);
        faceSource_ = FaceSource::File;
      }
      return true;
    case Kind::Upload: {
      const cv::Mat picture = cv::imread(command.path, cv::IMREAD_COLOR);
      if (picture.empty()) {
        error = "cannot read image " + command.path;
        return false;
      }
      KeepUpload(gl_.Upload(picture), picture.size());
      return true;
    }
    case Kind::FinalOutput:
      // Nothing is written yet. Each later onEditCurrentTextureUpdate call writes this path again,
      // so the last one stays.
      finalOutput_ = command.path;
      return true;
    case Kind::MagnifierOutput:
      magnifierOutput_ = command.path;
      return true;
    case Kind::Touch: {
      const int phase = static_cast<int>(command.numbers[0]);
      vesk_engine_touch(engine_, 0, phase, static_cast<float>(command.numbers[1]),
                        static_cast<float>(command.numbers[2]));
      // Five numbers mean a second finger, which shares the phase of the first.
      if (command.numbers.size() == 5) {
        vesk_engine_touch(engine_, 1, phase, static_cast<float>(command.numbers[3]),
                          static_cast<float>(command.numbers[4]));
      }
      return true;
    }
    case Kind::Await: {
      // Each await takes one call of the method; one that came earlier (during a send or
      // an earlier "frames") counts, so an await never misses a fast answer.
      const int limit = static_cast<int>(command.numbers[0]);
      // A reference, so the increment after the loop is stored. With two calls seen and none
      // awaited, two awaits return without running a frame and the third one waits.
      int& awaited = callsAwaited_[command.method];
      // Frames come at an app's pace here: some answers (a saved file) wait for work
      // the engine does on its worker thread, which takes time rather than frames.
      using Clock = std::chrono::steady_clock;
      const auto appFrame = std::chrono::microseconds(static_cast<int64_t>(kFrameSeconds * 1e6));
      const auto pace = quickFrames_ ? std::chrono::microseconds(1000) : appFrame;
      // The limit as time at the app's pace: 600 frames are about 10 seconds. Quick frames come
      // about every millisecond and would use up that count long before the worker thread had the
      // same time.
      const auto deadline = Clock::now() + appFrame * limit;
      auto next = Clock::now();
      for (int frames = 0; callsSeen_[command.method] <= awaited; ++frames) {
        // At the normal pace the frame count alone decides. Quick frames may go past the limit
        // until the deadline is reached as well.
        if (frames >= limit && (!quickFrames_ || Clock::now() >= deadline)) {
          error = command.method + " did not arrive within " + std::to_string(limit) + " frames";
          return false;
        }
        // Sleeping until a fixed point, not for a fixed time, lets a slow frame shorten the next
        // pause instead of delaying all that follow.
        if (frames > 0) std::this_thread::sleep_until(next);
        next += pace;
        RunFrames(1);
      }
      ++awaited;
      return true;
    }
    case Kind::Stroke: {
      // One brush message per point and a frame for each, as a finger moves: down at the
      // first, moves through the rest, up at the last.
      const size_t count = command.numbers.size() / 2;
      // One step more than there are points, because the last point is sent again to lift the
      // finger: three points give phases 0, 1, 1, 2. The parser guarantees at least one point,
      // without which count - 1 would wrap.
      for (size_t i = 0; i <= count; ++i) {
        const size_t at = std::min(i, count - 1) * 2;
        const int phase = i == 0 ? 0 : i == count ? 2 : 1;
        char argument[96];
        std::snprintf(argument, sizeof argument, "%.9g,%.9g,%d", command.numbers[at], command.numbers[at + 1], phase);
        vesk_engine_send_message(engine_, "EditSceneMessageController", "OnBrushTouchPositionChanged", argument);
        RunFrames(1);
      }
      return true;
    }
    case Kind::Screenshot: {
      int width = 0, height = 0;
      const uint32_t texture = vesk_engine_view_texture(engine_, &width, &height);
      if (texture == 0) {
        error = "the engine has no on-screen view yet";
        return false;
      }
      WriteTexture(texture, width, height, command.path);
      return true;
    }
  }
  return true;
}

void Session::RunFrames(int count) {
  for (int i = 0; i < count; ++i) {
    ++frame_;
    // Computed from the frame number rather than summed up, so rounding errors do not grow over a
    // long session.
    time_ = frame_ * kFrameSeconds;
    vesk_engine_run_frame(engine_, time_);
  }
}

std::string Session::Substitute(const std::string& text) const {
  std::string result = text;
  for (const auto& [name, value] : variables_) {
    // The search goes on after the inserted value, so replaced text is not searched again for the
    // same name. After an 800 x 600 upload as texture 7, "$TEXTURE_ID,$TEXTURE_W" becomes "7,800".
    for (size_t at = result.find(name); at != std::string::npos;
         at = result.find(name, at + value.size())) {
      result.replace(at, name.size(), value);
    }
  }
  return result;
}

int Session::OnCall(void* user, const char* className, const char* method,
                    const vesk_host_value* args, size_t count, vesk_host_result* result) {
  auto& self = *static_cast<Session*>(user);
  // Exceptions end here and become a failure code instead of unwinding into the engine that made
  // the call.
  try {
    return self.Call(className, method, args, count, result);
  } catch (const std::exception& failure) {
    self.err_ << "vesk-host: answering " << method << " failed: " << failure.what() << "\n";
  } catch (...) {
    self.err_ << "vesk-host: answering " << method << " failed\n";
  }
  return VESK_HOST_FAILED;
}

int Session::Call(const char* className, const char* method, const vesk_host_value* args, size_t count,
                  vesk_host_result* result) {
  std::string line = std::string("call ") + className + "." + method + "(";
  for (size_t i = 0; i < count; ++i) line += (i ? ", " : "") + FormatArgument(args[i]);
  out_ << line << ")\n";

  const std::string name = method;
  // Counted before it is answered, so even a call whose answer fails satisfies an await.
  ++callsSeen_[name];
  const std::vector<vesk_host_value> arguments(args, args + count);
  // A missing argument or one of another type reads as 0.
  auto intArg = [&](size_t i) { return i < count && args[i].type == VESK_HOST_INT ? args[i].as.i : 0; };
  if (name == "editUpdateFaceData") {
    AnswerFaces(intArg(0), intArg(1), intArg(2), result);
  } else if (name == "onEditCurrentTextureUpdate" && finalOutput_) {
    WriteTexture(static_cast<uint32_t>(intArg(0)), intArg(1), intArg(2), *finalOutput_);
  } else if (name == "reportMagnifierTexture") {
    // The texture is only remembered here; the picture is saved when the renderer reports, and
    // then from the latest texture.
    magnifierTexture_ = TextureInfo{static_cast<uint32_t>(intArg(0)), intArg(1), intArg(2)};
  } else if (name == "reportMagnifierRenderer" && magnifierOutput_ && magnifierTexture_) {
    WriteTexture(magnifierTexture_->id, magnifierTexture_->width,
                      magnifierTexture_->height, *magnifierOutput_);
  }
  // Told last, so a file written for this call has already been attempted when the observer runs.
  if (observer_) observer_(name, arguments);
  return VESK_HOST_OK;
}

void Session::OnRenderEvent(void* user, int32_t eventId) {
  auto& self = *static_cast<Session*>(user);
  self.out_ << "event " << eventId << "\n";
}

void Session::AnswerFaces(int32_t texture, int32_t width, int32_t height,
                          vesk_host_result* result) {
  std::vector<HostFace> faces;
  if (faceSource_ == FaceSource::File) {
    faces = fileFaces_;
  } else if (faceSource_ == FaceSource::Auto) {
    const cv::Mat picture = gl_.Read(static_cast<uint32_t>(texture), width, height);
    // A texture that cannot be read is answered as a picture without faces.
    if (!picture.empty()) faces = faceFinder_(picture);
  }
  // Cut before the points are joined, so the points, the face objects and the count agree.
  if (faces.size() > 3) faces.resize(3);

  std::vector<float> points;
  // All points go into one list in face order. Two faces from a file give 424 floats, the second
  // starting at index 212.
  for (const HostFace& face : faces) points.insert(points.end(), face.points.begin(), face.points.end());
  vesk_host_result_object(result);
  vesk_host_result_set_floats(result, "pointsPtr", points.data(), points.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    // The fields count from 1: face1, face2, face3.
    const std::string field = "face" + std::to_string(i + 1);
    vesk_host_result_begin_object(result, field.c_str());
    vesk_host_result_set_float(result, "yaw", faces[i].yaw);
    vesk_host_result_set_float(result, "pitch", faces[i].pitch);
    vesk_host_result_set_float(result, "roll", faces[i].roll);
    vesk_host_result_set_int(result, "faceID", faces[i].faceID);
    vesk_host_result_end_object(result);
  }
  vesk_host_result_set_int(result, "faceCount", static_cast<int32_t>(faces.size()));
}

void Session::WriteTexture(uint32_t texture, int width, int height, const std::string& path) {
  const cv::Mat picture = gl_.Read(texture, width, height);
  // A failure is printed but not returned, so neither a screenshot command nor an engine call
  // fails because of it.
  if (picture.empty() || !WritePicture(path, picture)) {
    err_ << "vesk-host: could not write " << path << " from texture " << texture << "\n";
  }
}

}  // namespace vesk::host
