/*
 * Runs a complete edit scene inside a test and records what reaches its two ends, the edit
 * component and the host. SetUp builds the runtime, the screen target and the controller under an
 * inactive root object, and Launch then activates it. Messages wait in the runtime's queue until
 * Frame advances the clock and runs them. The component built from the template turns the calls it
 * gets into text in one shared ComponentScript, which also decides how it answers Prepare and the
 * final render. TearDown takes the scene down before the things it draws into and the templates it
 * was built from.
 */
#include "scene_harness.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "algorithms/extension_methold.h"
#include "components/edit_component_registry.h"
#include "components/kal_normal_state_control.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/shader.h"
#include "platform/io/app_folders.h"
#include "platform/io/image_file.h"
#include "platform/resources/component_templates.h"

namespace VeskEditEngine::Message::scene_test {

namespace EM = Common::ExtensionMethold;

namespace {

// Expected call texts have to follow the engine's own number format, not that of std::to_string,
// which would write 0.6 as 0.600000.
std::string F(float v) { return EM::floatToStringValue(v); }
std::string B(bool v) { return v ? "true" : "false"; }
std::string C(vesk::Color c) { return EM::ColorToHex(c, true); }

// Calls are appended in the order they arrive, so a test can check the sequence by index.
void Record(std::string call) { ComponentScript::Get().calls.push_back(std::move(call)); }

}  // namespace

// One script serves the whole process, because the scene builds the component itself and a test
// has no other way to hand it instructions. SetUp resets it by assigning over it, so references to
// it stay valid.
ComponentScript& ComponentScript::Get() {
  static ComponentScript script;
  return script;
}

// The count rises here and falls in the destructor, so it tells how many components exist now. It
// is separate from cleanups, since a component that was cleaned up may still be alive.
ScriptedComponent::ScriptedComponent()
    : output_(std::make_unique<vesk::Material>(vesk::Shader::Find("VeskEditEngine/Common/EditCanvasEffectTexture"))) {
  ++ComponentScript::Get().alive;
}

ScriptedComponent::~ScriptedComponent() { --ComponentScript::Get().alive; }

// The call is recorded before the script is consulted, so it shows up even when Prepare throws or
// never completes. The first size is the picture fitted to the screen: 400 x 600 at 1080 wide
// gives 600 x 1080 / 400 = 1620, recorded as 1080x1620.
void ScriptedComponent::Prepare(vesk::RenderTexture* orgTexture, vesk::Camera*, vesk::Vector2Int imagePreviewSize,
                                vesk::Vector2Int screenPreviewSize, std::span<const VeskFaceFeature> facedata,
                                std::span<vesk::Mesh* const> faceMeshs, PreparedCallback completed) {
  Record("Prepare(" + std::to_string(imagePreviewSize.x) + "x" + std::to_string(imagePreviewSize.y) + "," +
         std::to_string(screenPreviewSize.x) + "x" + std::to_string(screenPreviewSize.y) + "," +
         std::to_string(facedata.size()) + " faces," + std::to_string(faceMeshs.size()) + " meshes)");
  switch (ComponentScript::Get().prepare) {
    case ComponentScript::Prepare::AtOnce:
      // The texture is set before the callback, which may use the material straight away. The
      // component keeps ownership, so the pointer handed over is good only while the component
      // lives.
      output_->SetMainTexture(orgTexture);
      completed(output_.get());
      break;
    case ComponentScript::Prepare::Never:
      break;
    case ComponentScript::Prepare::Throw:
      throw std::runtime_error("no pipeline for this picture");
  }
}

bool ScriptedComponent::OnRequestFinalRenderedTexture(vesk::Texture* srcTexture, vesk::RenderTexture* destTexture) {
  Record("OnRequestFinalRenderedTexture");
  auto& render = ComponentScript::Get().finalRender;
  // Calling an empty std::function would throw, so a script without a renderer answers false and
  // leaves the destination untouched.
  return render ? render(srcTexture, destTexture) : false;
}

void ScriptedComponent::Cleanup(bool fullyCleanup) {
  Record("Cleanup(" + B(fullyCleanup) + ")");
  ++ComponentScript::Get().cleanups;
}

void ScriptedComponent::SetRenderingParams(const std::string& args) { Record("SetRenderingParams(" + args + ")"); }
void ScriptedComponent::SetStrengthWithMode(int32_t type, const std::string& name, float strength,
                                            bool isSingleClick) {
  Record("SetStrengthWithMode(" + std::to_string(type) + "," + name + "," + F(strength) + "," + B(isSingleClick) +
         ")");
}
void ScriptedComponent::CancelStyleMakeup() { Record("CancelStyleMakeup()"); }
void ScriptedComponent::SetBackgroundMaskTexture(int32_t tid, int32_t width, int32_t height, int32_t size) {
  // The "id " prefix tells this overload from the one taking a path; without it a file named 5 and
  // texture 5 would be recorded alike.
  Record("SetBackgroundMaskTexture(id " + std::to_string(tid) + "," + std::to_string(width) + "," +
         std::to_string(height) + "," + std::to_string(size) + ")");
}
void ScriptedComponent::SetBackgroundMaskTexture(const std::string& path, int32_t width, int32_t height,
                                                 int32_t size) {
  Record("SetBackgroundMaskTexture(" + path + "," + std::to_string(width) + "," + std::to_string(height) + "," +
         std::to_string(size) + ")");
}
void ScriptedComponent::SetFaceMaskTexture(vesk::RenderTexture* faceMaskTex) {
  // The pointer is borrowed, not owned. A null is stored too, so a mask from an earlier picture
  // does not linger when the next one has none.
  faceMask = faceMaskTex;
  Record("SetFaceMaskTexture(" + (faceMaskTex ? std::to_string(faceMaskTex->width()) + "x" +
                                                    std::to_string(faceMaskTex->height())
                                              : std::string("none")) +
         ")");
}
void ScriptedComponent::SetChangeBackground(int32_t mode, vesk::Color color1, vesk::Color color2) {
  Record("SetChangeBackground(" + std::to_string(mode) + "," + C(color1) + "," + C(color2) + ")");
}
void ScriptedComponent::ChangeMakeup(const std::string& makeupArgs, std::function<void()> callback) {
  // The callback is only noted as present or absent and is never run.
  Record("ChangeMakeup(" + makeupArgs + "," + (callback ? "callback" : "no callback") + ")");
}
void ScriptedComponent::CancleSticker() { Record("CancleSticker()"); }
void ScriptedComponent::UpdateStickerTransformation(const std::string& path, vesk::Vector2 pos, float angle,
                                                    float scale) {
  Record("UpdateStickerTransformation(" + path + "," + F(pos.x) + "," + F(pos.y) + "," + F(angle) + "," + F(scale) +
         ")");
}
void ScriptedComponent::ResetBrushMaskToNormalState(bool save) { Record("ResetBrushMaskToNormalState(" + B(save) + ")"); }
void ScriptedComponent::OnBrushTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) {
  Record("OnBrushTouchPositionChanged(" + F(v1.x) + "," + F(v1.y) + "," + std::to_string(touchPhase) + ")");
}
void ScriptedComponent::RequestFinalTexture(const std::string& args, bool isNeedCurrentTexture) {
  Record("RequestFinalTexture(" + args + "," + B(isNeedCurrentTexture) + ")");
}
void ScriptedComponent::ResetToPreviewTexture(const std::string& args) { Record("ResetToPreviewTexture(" + args + ")"); }
void ScriptedComponent::ShowBrushMask(bool isShow) { Record("ShowBrushMask(" + B(isShow) + ")"); }
void ScriptedComponent::ClearBrush() { Record("ClearBrush()"); }

void ScriptedComponent::SetCurrentBrushMode(BasicBrush::BasicBrushMode mode, bool enter) {
  // The mode is recorded as its number, so expected texts change if the enumerators are reordered.
  Record("SetCurrentBrushMode(" + std::to_string(static_cast<int>(mode)) + "," + B(enter) + ")");
}
void ScriptedComponent::SetBrushSize(BasicBrush::BasicBrushMode mode, float size) {
  Record("SetBrushSize(" + std::to_string(static_cast<int>(mode)) + "," + F(size) + ")");
}
void ScriptedComponent::SetBrush(const std::string& para) { Record("SetBrush(" + para + ")"); }
void ScriptedComponent::SetBrushEffectIntensity(float v) { Record("SetBrushEffectIntensity(" + F(v) + ")"); }
void ScriptedComponent::SetBrushColor(vesk::Color c) { Record("SetBrushColor(" + C(c) + ")"); }
void ScriptedComponent::SetBrushMaskHighlightColor(vesk::Color a, vesk::Color b) {
  Record("SetBrushMaskHighlightColor(" + C(a) + "," + C(b) + ")");
}
void ScriptedComponent::ResetBrushMask() { Record("ResetBrushMask()"); }
void ScriptedComponent::MoveNext() { Record("MoveNext()"); }
void ScriptedComponent::MovePrevious() { Record("MovePrevious()"); }

void SceneTest::SetUp() {
  GlTest::SetUp();
  // Process id and serial number keep folders apart when the same test runs in parallel processes
  // or is repeated within one.
  static std::atomic<int> serial{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  folder_ = std::filesystem::path(::testing::TempDir()) /
            ("scene-" + std::string(info->name()) + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  // A process id can come round again, so a folder left by an earlier run is emptied first.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  vesk::AppFolders::Configure({(folder_ / "persistent").string(), (folder_ / "cache").string(),
                               (folder_ / "streaming").string()});
  ComponentScript::Get() = ComponentScript{};
  UseTemplate(Template::Scripted);
  Components::RegisterEditComponent(KalNormalStateControl::Registration());

  runtime_ = std::make_unique<vesk::Runtime>();
  scope_.emplace(*runtime_);
  runtime_->SetScreenSize(kScreenW, kScreenH);
  vesk::Graphics::SetScreenSize(kScreenW, kScreenH);
  screen_ = std::make_unique<vesk::RenderTexture>(kScreenW, kScreenH);
  screen_->Create();
  vesk::Graphics::SetScreenTarget(screen_.get());
  // The engine's frame: cameras render, then the temporary pool ages.
  runtime_->SetRenderHook([this] { vesk::Camera::RenderAll(runtime_->scene()); });
  runtime_->SetAfterFrameHook([] { vesk::RenderTexture::TickTemporaryPool(); });
  root_ = &vesk::SceneObject::Create(runtime_->scene(), "EditEngine");
  // The root is inactive before anything is built under it and stays so through Start; Launch is
  // what activates it.
  root_->SetActive(false);
  controller_ = &EditSceneBuilder::Build(*root_);
  RegisterEditSceneMessageRoutes(runtime_->router(), *controller_);
  runtime_->scene().Start();
}

void SceneTest::TearDown() {
  // A failure is easier to read with the engine's own account of the test.
  if (HasFailure() || std::getenv("VESK_SCENE_TEST_LOG")) {
    for (const std::string& line : log_.texts()) std::cout << "  | " << line << "\n";
  }
  // This is a plain pointer into the scene that the runtime owns, so it is dropped before that
  // scene goes.
  controller_ = nullptr;
  scope_.reset();
  {
    vesk::Runtime::Scope last(*runtime_);
    runtime_.reset();
  }
  // The target was set as a raw pointer to screen_, so it is unset before the texture is freed.
  vesk::Graphics::SetScreenTarget(nullptr);
  screen_.reset();
  vesk::ComponentTemplates::Unregister(kIDPhotoPath);
  vesk::ComponentTemplates::Unregister(VeskEditComponentModeToPrefabPath(VeskEditComponentMode::Normal));
  VeskLogger::LogEnabled = true;
  vesk::AppFolders::Configure({});
  std::error_code ignored;
  // The overload with an error code does not throw, so a folder that cannot be removed does not
  // fail the test.
  std::filesystem::remove_all(folder_, ignored);
}

// The old registration goes first, so a test can call this after SetUp to replace the scripted
// template. Missing stops there and leaves the path unregistered, while Empty registers an object
// that carries no component.
void SceneTest::UseTemplate(Template kind) {
  vesk::ComponentTemplates::Unregister(kIDPhotoPath);
  if (kind == Template::Missing) return;
  // The kind is captured by value because the factory runs later, when this call has returned.
  Components::RegisterEditComponent({{VeskEditComponentMode::IDPhoto}, [kind](vesk::Scene& scene, vesk::SceneObject* parent) {
    vesk::SceneObject& root =
        parent ? vesk::SceneObject::Create(*parent, "Edit_IDPhoto") : vesk::SceneObject::Create(scene, "Edit_IDPhoto");
    if (kind == Template::Scripted) root.AddComponent<ScriptedComponent>();
    if (kind == Template::Bare) root.AddComponent<BareComponent>();
    return &root;
  }, {}});
}

void SceneTest::Launch() {
  root_->SetActive(true);
  controller_->Preload();
}

// No argument and an empty one are different messages: the default is an empty string, and
// std::nullopt sends none.
void SceneTest::Post(const std::string& method, std::optional<std::string> argument) {
  runtime_->PostMessage(kEditSceneMessageControllerObject, method, std::move(argument));
}

void SceneTest::Send(const std::string& method, std::optional<std::string> argument) {
  Post(method, std::move(argument));
  Frame();
}

void SceneTest::Frame() {
  // The runtime gets absolute time, not a step. From 10 the first frame runs at about 10.0167
  // seconds, whatever the real clock says.
  now_ += 1.0 / 60;
  runtime_->RunFrame(now_);
}

void SceneTest::Frames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

std::string SceneTest::WritePicture(const std::string& name, const vesk::Image& image) {
  const std::string path = (folder_ / name).string();
  // EXPECT is used because ASSERT needs a function returning void; the path is returned even if
  // writing failed.
  EXPECT_TRUE(vesk::ImageFile::WritePng(path, image, 1));
  return path;
}

void SceneTest::SetSource(const vesk::Image& image, int rotateDegree) {
  const std::string path = WritePicture("source.png", image);
  // Counting first lets a second picture in the same test wait for its own report and not be
  // satisfied by the first one's.
  const size_t prepared = CountHostCalls("tavoEditComponentPrepared");
  Send("SetEditSourceTexture", "0,0,0," + path + "," + std::to_string(rotateDegree));
  // At most eight frames follow the one in Send, so a component that never completes ends the wait
  // instead of hanging the test. The caller has to check the outcome.
  for (int i = 0; i < 8 && CountHostCalls("tavoEditComponentPrepared") == prepared; ++i) Frame();
}

vesk::Image SceneTest::WorkingImage() {
  vesk::RenderTexture* working = controller_->source().CurrentTexture();
  // Without a working image the result is an empty image, not a failure.
  if (!working) return {};
  return vesk::test::ReadTexture(working->nativeTextureId(), working->width(), working->height());
}

std::vector<std::string> SceneTest::HostCalls() const {
  std::vector<std::string> calls;
  // The whole log is kept in order, including entries such as "render event 10005", which
  // HostCallsOf narrows to one method.
  for (const auto& entry : host_.log()) calls.push_back(vesk::ToText(entry));
  return calls;
}

std::vector<std::string> SceneTest::HostCallsOf(const std::string& method) const {
  std::vector<std::string> calls;
  for (const auto& entry : host_.log()) {
    if (entry.methodName == method) calls.push_back(vesk::ToText(entry));
  }
  return calls;
}

vesk::Image SceneTest::Gradient(int width, int height) {
  vesk::Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      // Red runs from 0 to 255 across the width: at width 30, x = 10 gives 2550 / 29 = 87. The max
      // keeps a picture one pixel wide from dividing by zero.
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
      // Blue separates neighbours where red and green stand still: at 400 wide, x = 0 and x = 1
      // both have red 0, but blue 0 and 7. It wraps at 256, so (20, 10) gives 270 - 256 = 14.
      p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xff);
      p[3] = 255;
    }
  }
  return image;
}

}  // namespace VeskEditEngine::Message::scene_test
