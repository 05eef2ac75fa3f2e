#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "runner/host_gl.h"
#include "runner/idphoto_files.h"
#include "runner/script.h"
#include "vesk/vesk_engine.h"

namespace vesk::host {

// One face as the host reports it: pose and 106 (x, y) landmarks normalised to the
// detection picture, y up.
struct HostFace {
  float yaw = 0, pitch = 0, roll = 0;
  int32_t faceID = 0;
  std::vector<float> points;  // 212 floats
};

// Finds faces on a picture (BGRA, top row first); used for "faces auto".
using FaceFinder = std::function<std::vector<HostFace>(const cv::Mat& picture)>;

// Plays the app's part: creates the engine on its own GL context, runs a session script
// line by line and prints every call the engine makes into the host, and every render
// event, to `out` in the order they happen.
class Session {
 public:
  Session(std::ostream& out, std::ostream& err, FaceFinder faceFinder);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Exit status: 0 done, 1 the engine could not start, 2 a script error (reported on
  // `err` with its line).
  int Run(const std::string& scriptPath);
  // Plays a script given as text (`name` names it in errors). A session may play several
  // in turn, one engine throughout: a job can look at what the engine answered before it
  // decides what to send next. Same exit status as Run.
  int Play(const std::string& script, const std::string& name);
  // Hands a picture (8-bit BGR or BGRA, top row first) to the engine's context as a
  // texture of the host, as an app hands over its camera picture; later sends may name it
  // $TEXTURE_ID, $TEXTURE_W and $TEXTURE_H. Starts the engine first when needed; false
  // (with the reason on `err`) when it cannot start.
  bool Upload(const cv::Mat& picture);

  // Lets a caller answer a method itself (for example to collect a saved path).
  using CallObserver = std::function<void(const std::string& method,
                                          const std::vector<vesk_host_value>& args)>;
  void SetCallObserver(CallObserver observer) { observer_ = std::move(observer); }
  // The engine keeps its files (histories, brush steps) under `root` instead of the
  // user's data folder; call before Run.
  void SetAppFolders(const std::string& root) { appFolders_ = root; }
  // Awaits run their frames at an app's 60 a second by default. Quick frames come one a
  // millisecond instead, for a job that wants each answer as soon as the engine has it;
  // an await's limit of N frames then stands for at least N frames and N / 60 seconds,
  // so work on the engine's worker gets as long as at an app's pace.
  void SetQuickFrames(bool quick) { quickFrames_ = quick; }

 private:
  // The engine's entry: never lets an exception of Call through into the engine.
  static int OnCall(void* self, const char* className, const char* method,
                    const vesk_host_value* args, size_t count, vesk_host_result* result);
  int Call(const char* className, const char* method, const vesk_host_value* args, size_t count,
           vesk_host_result* result);
  static void OnRenderEvent(void* self, int32_t eventId);

  // Creates the GL context and the engine once; later calls say whether that worked.
  bool Start();
  void KeepUpload(uint32_t texture, cv::Size size);
  // False, with `error` set, when the command cannot run (a script error).
  bool Execute(const ScriptCommand& command, std::string& error);
  void RunFrames(int count);
  std::string Substitute(const std::string& text) const;
  void AnswerFaces(int32_t texture, int32_t width, int32_t height, vesk_host_result* result);
  void WriteTexture(uint32_t texture, int width, int height, const std::string& path);

  std::ostream& out_;
  std::ostream& err_;
  FaceFinder faceFinder_;
  CallObserver observer_;
  std::string appFolders_;     // SetAppFolders' root, or ownAppFolders_ once started
  WorkFolder ownAppFolders_;   // declared before the engine, so it outlives it
  std::string persistentDir_, cacheDir_, streamingDir_;
  HostGl gl_;
  vesk_engine* engine_ = nullptr;
  bool startFailed_ = false;
  bool quickFrames_ = false;
  double time_ = 0;
  int frame_ = 0;

  enum class FaceSource { None, File, Auto };
  FaceSource faceSource_ = FaceSource::None;
  std::vector<HostFace> fileFaces_;

  std::map<std::string, std::string> variables_;  // $TEXTURE_ID, $TEXTURE_W, $TEXTURE_H
  std::vector<uint32_t> uploads_;
  std::optional<std::string> finalOutput_;
  std::optional<std::string> magnifierOutput_;
  struct TextureInfo {
    uint32_t id = 0;
    int width = 0, height = 0;
  };
  std::optional<TextureInfo> magnifierTexture_;

  // Host calls seen so far, and how many of them awaits have taken, per method.
  std::map<std::string, int> callsSeen_;
  std::map<std::string, int> callsAwaited_;
};

// Reads a faces file: {"faces":[{"yaw":0,"pitch":0,"roll":0,"faceID":1,"points":[212]}]}.
// Empty with `error` set when it cannot.
std::optional<std::vector<HostFace>> ReadFacesFile(const std::string& path, std::string& error);

}  // namespace vesk::host
