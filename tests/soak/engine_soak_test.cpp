// A bounded soak through the C API: two engines take turns with random valid and broken
// messages, frames, touches and relaunches. Afterwards each still makes its ID photo, and
// destroying them leaves no GL object behind. Seeded, so a failure repeats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/image_file.h"
#include "support/log_capture.h"
#include "support/sample_face_answer.h"
#include "vesk/vesk_engine.h"

namespace {

namespace fs = std::filesystem;

// Turns for each engine; the loop gives both one per pass, so 16000 are played in all.
constexpr int kTurns = 8000;

// The host side of one engine. The engine receives its address as the user pointer, so it must
// stay in place and outlive the engine.
struct SoakHost {
  bool answerFaces = true;
  int saves = 0;
  static int Call(void* user, const char*, const char* method, const vesk_host_value* args, size_t count,
                  vesk_host_result* result) {
    auto& host = *static_cast<SoakHost*>(user);
    const std::string name = method;
    // The count check comes first because args[count - 1] has no element to read on an empty list.
    // Only a last argument that is a true boolean counts as a save.
    if (name == "onEditImagedSavedSuccess" && count > 0 && args[count - 1].type == VESK_HOST_BOOL &&
        args[count - 1].as.b) {
      ++host.saves;
    }
    // Other methods, and face requests while answers are switched off, return OK with the result
    // untouched: a host that took the call but gave no data.
    if (name != "editUpdateFaceData" || !host.answerFaces) return VESK_HOST_OK;
    vesk::test::AnswerWithSampleFace(result);
    return VESK_HOST_OK;
  }
  static void Event(void*, int32_t) {}
};

// Messages an app sends, with arguments good and bad; "$P" is the picture, "$M" the mask,
// "$O" a save path in the work folder.
const std::vector<std::pair<const char*, std::vector<const char*>>> kMessages = {
    {"SetEditSourceTexture", {"0,0,0,$P,0,2048", "0,0,0,$P,90,64", "0,0,0,$P,45,0", "7,1,1,,0,0", "x"}},
    {"SetBackgroundMaskTexture", {"$M,48,64,3", "$M,48,64,0", "$M,-1,0,0", "nofile.png,10,10,1", ""}},
    {"SetRenderingParams", {"mopi,0.6|meibai,0.3###1,438EDB,438EDB", "###0,0,0", "#####", "mopi,nan###9,zz,1"}},
    {"SetStrengthWithMode", {"2,mopi,0.5,1", "2,baiya,1,0", "3,x,0.2,1", "4,thin,0.5,1", "2,mopi"}},
    {"SetChangeBackground", {"2,438EDB,FFFFFF", "3,FF0000,00FF00", "1,zzzzzz,0", "0"}},
    {"RequestFinalTexture", {"0#$O#mopi,0.5###1,438EDB,438EDB##0", "1#$O", "0#a#b#c", "9"}},
    {"RequestFinalRenderedTexture", {"0", "1", "q"}},
    {"ResetToPreviewTexture", {"mopi,0.5###1,438EDB,438EDB##0", "####"}},
    {"OnCanvasScaleTransformWithTouchChange", {"1.5,90,160", "0,0,0", "1e30,1,1", "x"}},
    {"RequestTavoCanvasBestFitSize", {"", "1"}},
    {"ViewPortAnimationTo", {"0,0,1,1,0.3", "x"}},
    {"RequestMagnifierTexture", {"1", "0", "x"}},
    {"UpdateMagnifierRenderCameraFocusPoint", {"0.5,0.5", "9,9", "x"}},
    {"ShowOriginalTexture", {"1", "0"}},
    {"SetCurrentBrushMode", {"1,1", "2,1", "0,0", "9,9"}},
    {"SetBrushSize", {"1,40", "2,0", "1,-5", "x"}},
    {"OnBrushTouchPositionChanged", {"0.5,0.5,0", "0.6,0.6,1", "0.6,0.6,3", "2,2,1", "nan,0,1"}},
    {"ShowBrushMask", {"1", "0"}},
    {"ResetBrushMaskToNormalState", {"1", "0"}},
    {"UpdateStickerTransformation", {"nosticker.png,0.5,0.5,0,1", "x"}},
    {"SetDevicePerformanceLevel", {"1", "3", "x"}},
};
const std::vector<const char*> kNoArgumentMessages = {
    "InitializeStep", "MainMoveNext", "MainMovePrevious", "RequestMainStepDetailInfo", "MoveNext",
    "MovePrevious", "CancelStyleMakeup", "CancleSticker", "ClearBrush", "ResetBrush"};

class SoakEngine {
 public:
  SoakEngine(const fs::path& folder, int seed) : folder_(folder), random_(seed) {
    fs::create_directories(folder_);
    picture_ = (folder_ / "photo.png").string();
    mask_ = (folder_ / "mask.png").string();
    vesk::Image photo{96, 128, std::vector<uint8_t>(96 * 128 * 4, 200)};
    vesk::Image mask{48, 64, std::vector<uint8_t>(48 * 64 * 4, 255)};
    // Only red varies. i moves 4 bytes per pixel, so red steps up about every 24 pixels and wraps
    // once: i = 24832 gives 256, stored as 0.
    for (size_t i = 0; i < photo.rgba.size(); i += 4) photo.rgba[i] = uint8_t(i / 97);
    EXPECT_TRUE(vesk::ImageFile::WritePng(picture_, photo) && vesk::ImageFile::WritePng(mask_, mask));
    // The config takes bare pointers to these paths, so the strings are members and stay unchanged
    // for as long as the engine lives.
    persistent_ = (folder_ / "persistent").string();
    cache_ = (folder_ / "cache").string();
    vesk_config config;
    vesk_config_init(&config);
    config.persistent_data_dir = persistent_.c_str();
    config.temporary_cache_dir = cache_.c_str();
    // This hands out the address of host_, so a SoakEngine has to stay where it was built; the
    // test constructs both in place.
    const vesk_host_channel channel{&host_, &SoakHost::Call, &SoakHost::Event};
    engine_ = vesk_engine_create(&config, &channel);
    vesk_engine_set_screen_size(engine_, 180, 320);
    Send("EditController", "EditEngineLaunch", nullptr);
  }
  ~SoakEngine() { vesk_engine_destroy(engine_); }

  vesk_engine* engine() const { return engine_; }
  int saves() const { return host_.saves; }

  // One random thing an app or a broken host might do.
  void Turn() {
    // The bounds are cumulative: 45% messages with arguments, 7% without, 3% an unknown method,
    // 20% frames, 18% touches, 3% switching face answers, 2% exit and 2% launch.
    const int pick = Pick(100);
    if (pick < 45) {
      const auto& [method, arguments] = kMessages[Pick(kMessages.size())];
      // The expanded string is a temporary that lives until the end of this statement, so its
      // c_str() is valid throughout Send.
      Send("EditSceneMessageController", method, Expand(arguments[Pick(arguments.size())]).c_str());
    } else if (pick < 52) {
      Send("EditSceneMessageController", kNoArgumentMessages[Pick(kNoArgumentMessages.size())], nullptr);
    } else if (pick < 55) {
      Send("EditSceneMessageController", "NoSuchMethod", "1,2");
    } else if (pick < 75) {
      Frame();
    } else if (pick < 93) {
      // Positions run from -20 to 379 across and -20 to 679 down on a 180 by 320 screen, so many
      // touches land outside it.
      vesk_engine_touch(engine_, Pick(2), Pick(5), float(Pick(400)) - 20, float(Pick(700)) - 20);
    } else if (pick < 96) {
      host_.answerFaces = !host_.answerFaces;
    } else if (pick < 98) {
      // Nothing relaunches the engine straight away: the following turns send to an exited engine
      // until a launch turn comes up.
      Send("EditController", "EditEngineExit", nullptr);
    } else {
      Send("EditController", "EditEngineLaunch", nullptr);
    }
  }

  // After the soak, a plain session still makes its ID photo.
  bool MakesAnIdPhoto() {
    // The random turns may have left answers off and the engine exited, so both are put right
    // first. They may also have saved pictures, so success is measured against the count so far.
    host_.answerFaces = true;
    const int before = host_.saves;
    Send("EditController", "EditEngineLaunch", nullptr);
    Frame();
    Send("EditSceneMessageController", "SetEditSourceTexture", Expand("0,0,0,$P,0,2048").c_str());
    for (int i = 0; i < 12; ++i) Frame();
    Send("EditSceneMessageController", "RequestFinalTexture",
         Expand("0#$O#mopi,0.5###1,438EDB,438EDB##0").c_str());
    // The file is written on the worker and answered a frame later; a busy machine may
    // need a while.
    for (int i = 0; i < 3000 && host_.saves == before; ++i) {
      Frame();
      if (i > 30) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An earlier random save may have left a readable file at the same path, so the file alone
    // proves nothing; the counter must have risen too.
    return host_.saves > before && vesk::ImageFile::Read(Expand("$O")).has_value();
  }

 private:
  // The distribution includes both ends, hence count - 1. The count must not be zero, or the
  // unsigned subtraction wraps; so every message row needs at least one argument string.
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
  void Send(const char* object, const char* method, const char* argument) {
    vesk_engine_send_message(engine_, object, method, argument);
  }
  // Time comes from the number of frames run, at 60 a second, and not from the clock: the first
  // frame is at 1/60 s, and time never steps back over a relaunch.
  void Frame() { vesk_engine_run_frame(engine_, ++frames_ / 60.0); }
  std::string Expand(std::string text) const {
    for (const auto& [from, to] :
         {std::pair{"$P", picture_}, {"$M", mask_}, {"$O", (folder_ / "saved.png").string()}}) {
      // The search resumes behind the inserted path, so a path that itself contained the token
      // would not be expanded again and again.
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, 2, to);
      }
    }
    return text;
  }

  fs::path folder_;
  std::mt19937 random_;
  std::string picture_, mask_, persistent_, cache_;
  SoakHost host_;
  vesk_engine* engine_ = nullptr;
  int frames_ = 0;
};

TEST(Soak, TwoEnginesTakeTurnsWithRandomMessagesAndStayWhole) {
  // The process id keeps test binaries running side by side apart; removing the folder clears what
  // an earlier process with the same id left.
  const fs::path folder = fs::temp_directory_path() / ("vesk_soak_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  vesk::test::LogCapture quiet;  // tens of thousands of lines otherwise
  {
    // The inner block destroys both engines before the live objects are counted below. Different
    // seeds give the two different sequences.
    SoakEngine a(folder / "a", 11), b(folder / "b", 29);
    ASSERT_NE(a.engine(), nullptr);
    ASSERT_NE(b.engine(), nullptr);
    for (int turn = 0; turn < kTurns; ++turn) {
      a.Turn();
      b.Turn();
    }
    EXPECT_TRUE(a.MakesAnIdPhoto());
    EXPECT_TRUE(b.MakesAnIdPhoto());
  }
  EXPECT_EQ(vesk_engine_live_gl_objects(), 0) << "the engines left GL objects behind";
  fs::remove_all(folder);
}

}  // namespace
