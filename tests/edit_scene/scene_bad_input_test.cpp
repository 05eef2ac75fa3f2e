// Every host message of the scene controller with arguments a broken or hostile host
// might send: each is logged and changes nothing it should not, and a good session still
// works afterwards.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "edit_scene/edit_scene_message_routes.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/render_texture.h"
#include "platform/io/image_file.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

// One route name with the arguments posted to it, in order. An absent argument and an empty string
// are separate entries because a handler may treat them differently.
struct BadMessage {
  std::string method;
  std::vector<std::optional<std::string>> arguments;  // nullopt: no argument at all
};

class BadInput : public SceneTest {
 protected:
  // Builds the picture files that the source messages point at. The base SetUp runs first, and
  // good_ has to be written before the truncated copy, which is cut from its bytes.
  void SetUp() override {
    SceneTest::SetUp();
    Launch();
    good_ = WritePicture("good.png", Gradient(24, 16));
    corrupt_ = (folder_ / "corrupt.png").string();
    // Only the leading signature is that of a PNG, so recognising the format by its first bytes
    // succeeds while there is no picture to decode.
    std::ofstream(corrupt_) << "\x89PNG\r\n\x1a\n not really a picture";
    // A whole header and half the image data: its size is known before it fails.
    truncated_ = (folder_ / "truncated.png").string();
    std::ifstream in(good_, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The file is read in binary so that the cut below falls on real byte positions.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(truncated_, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // A JPEG whose top rows decode before it turns out cut short.
    const std::string jpeg = (folder_ / "whole.jpg").string();
    // At 400 rows the picture is tall enough that three quarters of its data still holds many
    // complete rows. EXPECT rather than ASSERT lets the rest of SetUp run if the write fails.
    EXPECT_TRUE(vesk::ImageFile::WriteJpeg(jpeg, Gradient(64, 400), 90));
    std::ifstream jpegIn(jpeg, std::ios::binary);
    const std::string jpegBytes((std::istreambuf_iterator<char>(jpegIn)), std::istreambuf_iterator<char>());
    cutJpeg_ = (folder_ / "cut.jpg").string();
    // Multiplying before dividing keeps the fraction exact to a byte: 1000 bytes keep 750. The two
    // appended bytes are the JPEG end-of-image marker, so the file ends like a complete one
    // although picture data is missing before it.
    std::ofstream(cutJpeg_, std::ios::binary) << jpegBytes.substr(0, jpegBytes.size() * 3 / 4) << "\xff\xd9";
  }

  // A texture of our own stands in for a host texture id that exists.
  std::vector<BadMessage> Messages() {
    // The id and the file paths exist only at run time, so the table is built on each call instead
    // of being a constant. With a real id, entries such as id + ",0,100" fail on their size and
    // not on an unknown texture.
    const std::string id = std::to_string(hostTexture_.nativeTextureId());
    return {
        {"SetEditSourceTexture",
         {std::nullopt, "", ",", "abc", "1,2", "0,0,0", "0,0,0,", "0,0,0,/no/such/file.png", "0,0,0," + corrupt_,
          "0,0,0," + truncated_, "0,0,0," + cutJpeg_,
          "0,0,0," + good_ + ",45", "0,0,0," + good_ + ",0,0", "0,0,0," + good_ + ",0,-5", "0,0,0," + good_ + ",x",
          "987654,100,100", "-3,100,100", id + ",0,100", id + ",-5,-5", id + ",100000,100", "1e3,2,2", "NaN,1,1",
          "0,0,0,/", "0,0,0," + folder_.string()}},
        {"SetEditCanvasInfo", {"", "x,y,z", "NaN,NaN,", "-1,-5,zz", "1e40,0,GG", "10"}},
        {"ChangeEditComponent", {std::nullopt, "", "abc", "-1", "0", "99", "1.5", "NaN", "99999999999"}},
        {"SetDevicePerformanceLevel", {"abc", "1.5", "99999999999"}},
        {"SetDebugMode", {"abc", "1,1", "NaN"}},
        {"RequestTavoCanvasBestFitSize", {"", "0,0", "-1,-1", "NaN,NaN", "abc", "1e38,1e-38"}},
        {"ViewPortAnimationTo", {"", "abc", "0,0,0,0", "NaN,NaN,NaN,NaN", "100,100,-1,999", "1e30,1e30,1e30,14"}},
        {"CanvasAnimationTo", {"", "abc", "NaN,NaN,NaN,NaN,NaN,NaN,NaN", "0.5,0.5,0,0,0,0.3,14", "0.5,0.5,-5,0,0,-1,-3",
                               "1,1,1e30,1e30,1e30,1,1"}},
        {"OnCanvasScaleTransformWithTouchChange",
         {"", "abc", "NaN,NaN,NaN,NaN,NaN,1,0,1", "0.5,0.5,0,0,0,1,0,1", "0.5,0.5,1e30,-1,1e30,1,0,1", "0,0,2,1,10,9"}},
        {"ShowOriginalTexture", {"abc", "NaN", "1,1"}},
        {"RequestMagnifierTexture",
         {"abc,1,1,1", "-5,-5,-5,-5", "100000,100000,1,1", "NaN,NaN,NaN,NaN", "1,1,NaN,NaN", "0,0,10,10"}},
        {"UpdateMagnifierRenderCameraFocusPoint", {"abc", "NaN,NaN", "1e40,-1e40", "0.5"}},
        {"InitializeStep", {"unexpected"}},
        {"MainMoveNext", {"1"}},
        {"MainMovePrevious", {"1"}},
        {"RequestMainStepDetailInfo", {"x"}},
        {"RequestFinalRenderedTexture", {"abc", std::nullopt}},
        {"MoveNext", {"", "x"}},
        {"MovePrevious", {"", "x"}},
        {"SetRenderingParams", {std::nullopt, "#|=,", std::string(100000, '#')}},
        {"SetStrengthWithMode", {"x,y,z,w", "2,mopi", "2,mopi,NaN,1", "2,mopi,1e40,1"}},
        {"CancelStyleMakeup", {"x"}},
        {"SetBackgroundMaskTexture", {"/nope.png,abc,1,1", "/nope.png"}},
        {"SetChangeBackground", {"x,ZZ,QQ", "1", "1,#12,0x"}},
        {"ChangeMakeup", {std::nullopt}},
        {"ShowBrushMask", {"abc"}},
        {"CancleSticker", {"x"}},
        {"UpdateStickerTransformation", {"a,NaN,1,1,1", "a,1", "a,x,1,1,1"}},
        {"ResetBrushMaskToNormalState", {"abc"}},
        {"OnBrushTouchPositionChanged", {"abc", "NaN,NaN,1", "0.5"}},
        {"RequestFinalTexture", {"abc#", "#", "x#y"}},
        {"ResetToPreviewTexture", {std::nullopt}},
        {"ClearBrush", {"x"}},
        {"SetBrush", {std::nullopt, "", "size=NaN"}},
        {"SetBrushSize", {"", "1", "x,5", "1,NaN", "1,-5", "1,1e40"}},
        {"SetCurrentBrushMode", {"", "x,1", "1"}},
        {"SetBrushEffectIntensity", {"NaN", "x", ""}},
        {"SetBrushColor", {"ZZZZZZ", "#"}},
        {"SetBrushMaskHighlightColor", {"1", "GG,HH"}},
        {"ResetBrushMask", {"x"}},
    };
  }

  // Posts all arguments of one route back to back, then runs one frame, in table order, so later
  // routes meet whatever state the earlier ones left. The closing frames give work that spans
  // several frames a chance to show its effect before the caller checks.
  void SendAll() {
    for (const BadMessage& m : Messages()) {
      for (const auto& argument : m.arguments) Post(m.method, argument);
      Frame();
    }
    Frames(3);
  }

  // isfinite rejects NaN and both infinities. An argument like 1e40 is beyond the range of a
  // float, so it can become infinity and spread through later canvas arithmetic; a finite but
  // unusual value passes here.
  void ExpectSaneCanvas() {
    const EditSceneMessageController& c = *controller_;
    for (float v : {c.canvas().currentCanvasScale(), c.canvas().currentCanvasOffset().x, c.canvas().currentCanvasOffset().y, c.canvas().currentCanvasSize().x,
                    c.canvas().currentCanvasSize().y, c.canvas().OriginalCanvasSize().x, c.canvas().OriginalCanvasSize().y}) {
      EXPECT_TRUE(std::isfinite(v));
    }
    // The cameras hold their own sizes, so a bad number could remain in them even when the canvas
    // values are finite.
    EXPECT_TRUE(std::isfinite(c.sceneObjects().MainRenderCamera->orthographicSize));
    EXPECT_TRUE(std::isfinite(c.sceneObjects().ExtensionRenderCamera->orthographicSize));
  }

  // What a working session does, start to end.
  void ExpectAGoodSession() {
    // SendAll also posts SetDebugMode, so logging is switched on explicitly instead of depending
    // on what those messages left behind.
    VeskLogger::LogEnabled = true;
    // The counts below must cover this session alone, without calls recorded during the bad
    // messages.
    host_.ClearLog();
    // 30 by 40 differs from the 24 by 16 picture used before, so a width of 30 shows that the new
    // picture really replaced the old one.
    SetSource(Gradient(30, 40));
    // The next line dereferences the texture, so a null one has to stop here. ASSERT leaves only
    // this helper, not the calling test.
    ASSERT_TRUE(controller_->source().CurrentTexture());
    EXPECT_EQ(controller_->source().CurrentTexture()->width(), 30);
    EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 1u);
    Send("InitializeStep", std::nullopt);
    host_.ClearLog();
    Send("RequestFinalRenderedTexture", "1");
    EXPECT_EQ(CountHostCalls("onEditImagedSavedSuccess"), 1u);
    // ASSERT guards the [0] on the next line, which needs at least one recorded call. That call's
    // text must contain the picture's width and height as its last two arguments.
    ASSERT_EQ(CountHostCalls("onEditCurrentTextureUpdate"), 1u);
    EXPECT_NE(HostCallsOf("onEditCurrentTextureUpdate")[0].find(", 30, 40)"), std::string::npos);
  }

  std::string good_, corrupt_, truncated_, cutJpeg_;
  // Owned by the fixture, so its id stays valid while the messages that name it are handled.
  vesk::RenderTexture hostTexture_{8, 8};
};

// Walks the controller's own route table, so a newly added route fails here until Messages() lists
// bad arguments for it.
TEST_F(BadInput, EveryMessageIsRegistered) {
  std::vector<std::string> covered;
  for (const BadMessage& m : Messages()) covered.push_back(m.method);
  for (const EditSceneMessageRoute& route : EditSceneMessageRoutes()) {
    EXPECT_TRUE(runtime_->router().Has(kEditSceneMessageControllerObject, std::string(route.method)));
    EXPECT_NE(std::find(covered.begin(), covered.end(), route.method), covered.end())
        << route.method << " has no bad arguments in this test";
  }
}

TEST_F(BadInput, BeforeAPictureNothingBreaks) {
  SendAll();
  EXPECT_EQ(controller_->source().CurrentTexture(), nullptr);
  EXPECT_EQ(CountHostCalls("editUpdateFaceData"), 0u) << "no bad source started a detection";
  ExpectSaneCanvas();
  ExpectAGoodSession();
}

TEST_F(BadInput, WithAPictureTheWorkingImageAndCanvasSurvive) {
  SetSource(Gradient(24, 16));
  Send("InitializeStep", std::nullopt);
  const vesk::Image before = WorkingImage();
  // Setting the good picture may itself start a detection, so the later check compares with this
  // count instead of with zero.
  const size_t detections = CountHostCalls("editUpdateFaceData");
  SendAll();
  EXPECT_EQ(CountHostCalls("editUpdateFaceData"), detections) << "no bad source replaced the picture";
  // Checked before WorkingImage() is read again, since the comparison makes sense only while a
  // picture is present.
  ASSERT_TRUE(controller_->source().CurrentTexture());
  EXPECT_TRUE(vesk::test::ImagesNear("survivor", WorkingImage(), before, 0, 0));
  ExpectSaneCanvas();
  ExpectAGoodSession();
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
