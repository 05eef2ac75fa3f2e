// Component switching and the messages the controller forwards to the active component.
#include <string>
#include <vector>

#include "components/edit_component_registry.h"
#include "components/kal_normal_state_control.h"
#include "platform/resources/component_templates.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/texture_2d.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

// Sends host messages and compares three records: the calls that reached the scripted component,
// the calls made back to the host, and the log. ComponentScript is a shared object that also sets
// how the next component behaves, so its settings must be in place before the step that uses them.
class Components : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Launch();
  }
  // A picture and a prepared component, with the call records cleared.
  void Prepared() {
    // Setting a picture also loads and prepares the component, which leaves records of its own.
    // The clears must follow it, or the exact comparisons in the tests would see those entries.
    SetSource(Gradient(40, 20));
    ComponentScript::Get().calls.clear();
    host_.ClearLog();
    log_.clear();
  }
  // Returns the live record, not a copy, so clearing ComponentScript's calls empties what this
  // returns.
  const std::vector<std::string>& Calls() { return ComponentScript::Get().calls; }
};

// Checks both halves of forwarding: how the text is parsed, and whether an empty or malformed
// argument still reaches the component. The expected string is the call as the scripted component
// records it, with parsed values printed back.
TEST_F(Components, IDPhotoMessagesAreParsedAndForwarded) {
  Prepared();
  struct Case {
    const char* method;
    std::string argument;
    std::string forwarded;  // empty: nothing reaches the component
  };
  // Colours without alpha become opaque, so "#FF0000" arrives as FF0000FF, while "0x00ff0080"
  // loses its prefix and keeps its own alpha. RequestFinalTexture splits at the first "#" only:
  // "1#a#b" gives the text a#b and the flag true, and "#abc" has an empty flag, which counts as
  // false.
  const Case cases[] = {
      {"SetRenderingParams", "a=1#b|c", "SetRenderingParams(a=1#b|c)"},
      {"SetRenderingParams", "", "SetRenderingParams()"},  // unguarded
      {"SetStrengthWithMode", "2,mopi,0.6,1", "SetStrengthWithMode(2,mopi,0.6,true)"},
      {"SetStrengthWithMode", "3,lip,-1,0", "SetStrengthWithMode(3,lip,-1,false)"},
      {"SetStrengthWithMode", "", ""},  // guarded
      {"SetBackgroundMaskTexture", "/m.png,720,1280,7", "SetBackgroundMaskTexture(/m.png,720,1280,7)"},
      {"SetChangeBackground", "1,#FF0000,0x00ff0080", "SetChangeBackground(1,FF0000FF,00FF0080)"},
      {"ChangeMakeup", "style|a", "ChangeMakeup(style|a,no callback)"},
      {"ChangeMakeup", "", ""},
      {"ShowBrushMask", "1", "ShowBrushMask(true)"},
      {"ShowBrushMask", "2", "ShowBrushMask(false)"},  // a flag is true only as 1
      {"ShowBrushMask", "", ""},
      {"UpdateStickerTransformation", "/s.png,0.5,0.25,30,1.5", "UpdateStickerTransformation(/s.png,0.5,0.25,30,1.5)"},
      {"ResetBrushMaskToNormalState", "1", "ResetBrushMaskToNormalState(true)"},
      {"ResetBrushMaskToNormalState", "", "ResetBrushMaskToNormalState(false)"},
      // The centre of the screen is the centre of the fitted canvas.
      {"OnBrushTouchPositionChanged", "0.5,0.5,1", "OnBrushTouchPositionChanged(0.5,0.5,1)"},
      // Too far off the screen to map: the stroke still gets its phase, at a point off the canvas.
      {"OnBrushTouchPositionChanged", "1e38,0.5,3", "OnBrushTouchPositionChanged(-1,-1,3)"},
      {"RequestFinalTexture", "1#abc", "RequestFinalTexture(abc,true)"},
      {"RequestFinalTexture", "0#", "RequestFinalTexture(,false)"},
      {"RequestFinalTexture", "#abc", "RequestFinalTexture(abc,false)"},
      {"RequestFinalTexture", "1#a#b", "RequestFinalTexture(a#b,true)"},
      {"RequestFinalTexture", "abc", ""},  // no "#"
      {"ResetToPreviewTexture", "x", "ResetToPreviewTexture(x)"},
      {"ResetToPreviewTexture", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + "(" + c.argument + ")");
    ComponentScript::Get().calls.clear();
    Send(c.method, c.argument);
    if (c.forwarded.empty()) {
      EXPECT_TRUE(Calls().empty());
    } else {
      // Comparing the whole list also catches a message that is forwarded twice or brings another
      // call with it.
      EXPECT_EQ(Calls(), std::vector<std::string>{c.forwarded});
    }
  }
  // These messages carry no argument, so the expected record is just the method name with empty
  // parentheses.
  for (const char* method : {"CancelStyleMakeup", "CancleSticker", "ClearBrush"}) {
    ComponentScript::Get().calls.clear();
    Send(method, std::nullopt);
    EXPECT_EQ(Calls(), std::vector<std::string>{std::string(method) + "()"});
  }
}

TEST_F(Components, IDPhotoMessagesLogFirstAndNeedAnIDPhotoComponent) {
  UseTemplate(Template::Bare);
  SetSource(Gradient(40, 20));
  // Shows that a component did load from the bare template. The missing effect below therefore
  // comes from its type and not from an absent component.
  ASSERT_NE(controller_->componentHost().active(), nullptr);
  log_.clear();
  Send("SetStrengthWithMode", "2,mopi,0.6,1");
  Send("CancleSticker", std::nullopt);
  Send("RequestFinalTexture", "1#abc");
  // Each writes its line and nothing else happens: no parse, no failure.
  EXPECT_TRUE(log_.contains("From Tavo :===============》 【客户端】  设置模块内强度值：2,mopi,0.6,1"));
  EXPECT_TRUE(log_.contains("From Tavo :===============》 【客户端】  取消贴纸"));
  EXPECT_TRUE(log_.contains("From Tavo :===============》 【客户端】  获取渲染最终纹理：1#abc"));
  // A component of another kind is passed over quietly here, unlike the brush messages, which
  // report a cast error.
  EXPECT_FALSE(log_.contains("failed"));
  // Without any component the same holds.
  controller_->SetCurrentEditMode(VeskEditComponentMode::None);
  log_.clear();
  Send("ShowBrushMask", "1");
  // Exactly one line means the message was logged and then dropped without an error line.
  EXPECT_EQ(log_.texts().size(), 1u);
}

// Fixes the log text and its position. No picture is set, so no component is active and nothing
// after the line can succeed.
TEST_F(Components, LoggedMessagesWriteTheirLineFirstWhateverTheArgument) {
  // No component: every message below stops after its line (or fails after it).
  struct Case {
    const char* method;
    const char* text;
    // False where the line stays the same whatever was sent: ResetBrushMaskToNormalState with
    // "a,b" logs the same text as with an empty argument.
    bool appendsArgument;
  };
  const Case cases[] = {
      {"SetRenderingParams", "===============》 【客户端】  设置模块参数值：", true},
      {"SetStrengthWithMode", "===============》 【客户端】  设置模块内强度值：", true},
      {"SetBackgroundMaskTexture", "===============》 【客户端】  设置背景蒙版", true},
      {"SetChangeBackground", "===============》 【客户端】  修改背景颜色：", true},
      {"ChangeMakeup", "===============》 【客户端】  切换美妆", true},
      {"ShowBrushMask", "===============》 【客户端】  显示笔刷涂抹：", true},
      {"UpdateStickerTransformation", "===============》 【客户端】  更新变换数据", true},
      {"ResetBrushMaskToNormalState", "===============》 【客户端】  重置笔刷至初始状态", false},
      {"OnBrushTouchPositionChanged", "===============》 【客户端】  同步笔刷坐标：", true},
      {"RequestFinalTexture", "===============》 【客户端】  获取渲染最终纹理：", true},
      {"ResetToPreviewTexture", "===============》 【客户端】  重置至预览纹理：", true},
      {"SetCurrentBrushMode", "===============》 【客户端】  设置笔刷模式：", true},
      {"SetBrushSize", "初始化笔刷：", true},
      {"OnCanvasScaleTransformWithTouchChange", "===============》 【客户端】  画布大小变换:", true},
  };
  for (const Case& c : cases) {
    // The empty argument checks that logging comes before any guard, and "a,b" that it comes
    // before parsing, since it is no valid number or flag. For SetBrushSize the second expected
    // line is "From Tavo :初始化笔刷：a,b".
    for (const std::string argument : {"", "a,b"}) {
      SCOPED_TRACE(std::string(c.method) + "(" + argument + ")");
      log_.clear();
      Send(c.method, argument);
      ASSERT_FALSE(log_.texts().empty());
      // front() is used because a failure may add further lines; what matters is that this one
      // comes first.
      EXPECT_EQ(log_.texts().front(), "From Tavo :" + std::string(c.text) + (c.appendsArgument ? argument : ""));
    }
  }
  // Messages sent without an argument are kept apart from the table because their line has nothing
  // to append.
  for (const auto& [method, text] : {std::pair{"CancleSticker", "===============》 【客户端】  取消贴纸"},
                                     std::pair{"ClearBrush", "===============》 【客户端】  清空笔刷"}}) {
    log_.clear();
    Send(method, std::nullopt);
    ASSERT_FALSE(log_.texts().empty());
    EXPECT_EQ(log_.texts().front(), "From Tavo :" + std::string(text));
  }
}

// Runs the same messages against two components: one with the brush interface, where each must
// arrive parsed, and one without it, where each must fail on its own without stopping the next.
TEST_F(Components, BrushMessagesNeedABrushComponent) {
  Prepared();
  struct Case {
    const char* method;
    std::string argument;
    std::string forwarded;
  };
  // As with the background colours, six digits gain an FF alpha, so FF8000 becomes FF8000FF, and
  // eight digits such as 0000FF80 pass unchanged.
  const Case cases[] = {
      {"SetBrush", "type=1#size=3", "SetBrush(type=1#size=3)"},
      {"SetCurrentBrushMode", "2,1", "SetCurrentBrushMode(2,true)"},
      {"SetBrushEffectIntensity", "0.25", "SetBrushEffectIntensity(0.25)"},
      {"SetBrushColor", "FF8000", "SetBrushColor(FF8000FF)"},
      {"SetBrushMaskHighlightColor", "00FF00,0000FF80", "SetBrushMaskHighlightColor(00FF00FF,0000FF80)"},
  };
  for (const Case& c : cases) {
    ComponentScript::Get().calls.clear();
    Send(c.method, c.argument);
    EXPECT_EQ(Calls(), std::vector<std::string>{c.forwarded}) << c.method;
  }
  ComponentScript::Get().calls.clear();
  Send("ResetBrushMask", std::nullopt);
  EXPECT_EQ(Calls(), std::vector<std::string>{"ResetBrushMask()"});

  // A component without the brush interface: each fails with the cast error, nothing else.
  UseTemplate(Template::Bare);
  // Leaving the mode drops the scripted component. Without this the ID-photo mode would still be
  // active and the next picture would not load the bare template.
  controller_->SetCurrentEditMode(VeskEditComponentMode::None);
  SetSource(Gradient(40, 20));
  log_.clear();
  for (const Case& c : cases) Send(c.method, c.argument);
  Send("ResetBrushMask", std::nullopt);
  // One error for each table row plus one for ResetBrushMask, six in all. An exact count shows
  // that no message was skipped and none failed twice.
  EXPECT_EQ(log_.count("not an IBasicBrushControl"), std::size(cases) + 1);
  EXPECT_TRUE(log_.contains("From Tavo :===============》 【客户端】  设置笔刷模式：2,1")) << "logged before the cast";
}

// The component is asked to move only when its own flag allows it, but the host gets the undo
// state either way, so its buttons can follow.
TEST_F(Components, ComponentUndoMovesOnlyWhenItCanAndAlwaysReports) {
  Prepared();
  struct Case {
    bool canPrevious, canNext;
    const char* method;
    std::vector<std::string> calls;
  };
  // The first and last rows are refusals: the expected call list is empty, yet a report is still
  // due. In the last row MovePrevious is refused although moving forward is possible, so testing
  // the wrong flag would show.
  const Case cases[] = {
      {false, false, "MoveNext", {}},
      {false, true, "MoveNext", {"MoveNext()"}},
      {true, false, "MovePrevious", {"MovePrevious()"}},
      {false, true, "MovePrevious", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ComponentScript::Get().calls.clear();
    // Both flags are set before the message because the handler reads them while deciding and
    // again for its report.
    ComponentScript::Get().canMovePrevious = c.canPrevious;
    ComponentScript::Get().canMoveNext = c.canNext;
    host_.ClearLog();
    Send(c.method, std::nullopt);
    EXPECT_EQ(Calls(), c.calls);
    // The report gives the previous flag first and the next flag second. The rows with one true
    // and one false would expose a swap, for example (true, false) for the accepted MovePrevious.
    EXPECT_EQ(HostCalls(), std::vector<std::string>{"HostEditCallback.reportTavoStepManagerState(" +
                                                    std::string(c.canPrevious ? "true" : "false") + ", " +
                                                    (c.canNext ? "true" : "false") + ")"});
  }
  // With no component there is nothing to ask for its state, so the message ends in the cast
  // error.
  controller_->SetCurrentEditMode(VeskEditComponentMode::None);
  log_.clear();
  Send("MoveNext", std::nullopt);
  EXPECT_TRUE(log_.contains("not an IStepControl"));
}

TEST_F(Components, ChangingTheModeReleasesTheOldComponentOnce) {
  Prepared();
  // The loaded template instance is parented here, so the number of children shows whether the old
  // one was removed.
  vesk::SceneObject* container = controller_->sceneObjects().EditModeComponentContainer;
  ASSERT_EQ(container->children().size(), 1u);
  controller_->SetCurrentEditMode(VeskEditComponentMode::IDPhoto);  // the same mode: nothing
  EXPECT_EQ(ComponentScript::Get().cleanups, 0);
  controller_->SetCurrentEditMode(VeskEditComponentMode::Normal);
  // The list was emptied by Prepared() and the same-mode call added nothing, so this one entry
  // proves a single cleanup.
  EXPECT_EQ(Calls(), std::vector<std::string>{"Cleanup(true)"});
  EXPECT_EQ(ComponentScript::Get().alive, 0) << "the template instance is destroyed";
  EXPECT_TRUE(container->children().empty());
  // Setting the mode only releases the old component. Loading one for the new mode is the work of
  // ChangedToEditComponent, so none is active yet.
  EXPECT_EQ(controller_->componentHost().active(), nullptr);
  EXPECT_TRUE(log_.contains("From Tavo :编辑模块发生更改,自动释放IDPhoto"));
}

// A repeated request must still answer the host, which may be waiting for the prepared call,
// without building or cleaning up anything.
TEST_F(Components, SwitchingToTheActiveModeOnlyReportsAgain) {
  Prepared();
  controller_->ChangedToEditComponent(VeskEditComponentMode::IDPhoto);
  EXPECT_TRUE(log_.contains("From Tavo :发现模式相同，出现重复调用Tavo模式：IDPhoto"));
  // The full list is compared, so the order counts too: the render event comes before the prepared
  // call.
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"render event 10001", "HostEditCallback.tavoEditComponentPrepared()"}));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Components, SwitchingWithoutAPictureChangesNothing) {
  controller_->ChangedToEditComponent(VeskEditComponentMode::IDPhoto);
  EXPECT_TRUE(log_.contains("From Tavo :编辑模式 IDPhoto 切换失败 , 原图为空 "));
  // The mode must not move ahead of the picture; if it did, a later request for IDPhoto would be
  // taken as a repeat and load nothing.
  EXPECT_EQ(controller_->CurrentEditMode(), VeskEditComponentMode::None);
  EXPECT_TRUE(HostCalls().empty());
}

// Covers three points where a switch can stop: before a template is found, when the template holds
// no component, and when preparation throws. In each case no component may remain active.
TEST_F(Components, FailedSwitchesAreLoggedAndTheHostStillHearsWhenTheyCompleted) {
  struct Case {
    const char* name;
    Template kind;
    ComponentScript::Prepare prepare;
    const char* logged;
    // Zero only when the template is missing, because the switch ends before its completion step.
    // The other two failures reach that step, so the host is told once and does not keep waiting.
    size_t prepared;  // tavoEditComponentPrepared calls
  };
  const Case cases[] = {
      {"no template", Template::Missing, ComponentScript::Prepare::AtOnce,
       "From Tavo :加载模块prefab:   为空VeskEditEngine/IDPhoto/Edit_IDPhoto", 0},
      {"no component", Template::Empty, ComponentScript::Prepare::AtOnce,
       "From Tavo :模式 IDPhoto 切换失败 ，获取模块Control：VeskEditEngine/IDPhoto/Edit_IDPhoto 失败", 1},
      {"preparation fails", Template::Scripted, ComponentScript::Prepare::Throw,
       "From Tavo :模式 IDPhoto 切换失败 ，no pipeline for this picture", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row must start from no mode, or the picture would find the mode already active and not
    // load the template chosen on the next line.
    controller_->SetCurrentEditMode(VeskEditComponentMode::None);
    UseTemplate(c.kind);
    // Set before SetSource, which starts the load that reads it.
    ComponentScript::Get().prepare = c.prepare;
    host_.ClearLog();
    log_.clear();
    SetSource(Gradient(40, 20));
    // Preparation may finish some frames after the picture is set, so the checks wait for it.
    Frames(3);
    EXPECT_TRUE(log_.contains(c.logged));
    EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), c.prepared);
    EXPECT_EQ(controller_->componentHost().active(), nullptr);
    // The picture itself stays on screen.
    EXPECT_TRUE(controller_->sceneObjects().backgroundController->OriginalTextureBG->activeSelf());
  }
}

TEST_F(Components, AnAnswerAfterTheComponentWentIsIgnored) {
  // Keeps the component in the state between being created and being ready, where it exists but
  // has not become active.
  ComponentScript::Get().prepare = ComponentScript::Prepare::Never;
  SetSource(Gradient(40, 20));
  Frames(3);
  EXPECT_EQ(controller_->componentHost().active(), nullptr) << "still preparing";
  EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 0u);
  controller_->SetCurrentEditMode(VeskEditComponentMode::None);
  // Leaving the mode must also destroy an instance that never finished preparing; it is not
  // reachable through active(), so a release that looked only there would leave it alive.
  EXPECT_EQ(ComponentScript::Get().alive, 0);
}

TEST_F(Components, RegistrationsNeedAModeThatLoadsATemplateAndAFactory) {
  // A usable factory, so the first three rows can be refused only for their modes. The last row
  // reverses this with a valid mode and no factory.
  const vesk::ComponentTemplates::Factory build = [](vesk::Scene& scene, vesk::SceneObject*) {
    return &vesk::SceneObject::Create(scene, "Unused");
  };
  struct Case {
    const char* name;
    VeskEditEngine::Components::EditComponentRegistration registration;
  };
  const Case cases[] = {
      {"mode None", {{VeskEditComponentMode::None}, build, {}}},
      {"unknown mode", {{static_cast<VeskEditComponentMode>(7)}, build, {}}},
      {"no mode", {{}, build, {}}},
      {"no factory", {{VeskEditComponentMode::IDPhoto}, nullptr, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    // A refusal is reported twice, by the return value for the caller and by a log line.
    EXPECT_FALSE(VeskEditEngine::Components::RegisterEditComponent(c.registration));
    EXPECT_TRUE(log_.contains("Edit component refused"));
  }
  // The ID-photo mode still loads what the harness registered.
  SetSource(Gradient(40, 20));
  // The row without a factory names IDPhoto as well, so this shows that a refused registration
  // does not overwrite the one already in place.
  EXPECT_NE(controller_->componentHost().As<ScriptedComponent>(), nullptr);
}

// Looks at the component from two sides: through the controller, where its interface preparation
// throws, and directly, where its own Prepare overload and the copy can be used.
TEST_F(Components, TheNormalComponentShowsAndCopiesThePicture) {
  // Its interface preparation is not implemented: a switch to Normal fails and is logged.
  SetSource(Gradient(40, 20));
  controller_->ChangedToEditComponent(VeskEditComponentMode::Normal);
  EXPECT_TRUE(log_.contains("From Tavo :模式 Normal 切换失败 ，KalNormalStateControl.Prepare is not implemented"));
  // The failed preparation does not roll the mode back, so the mode reads Normal even though no
  // component became ready.
  EXPECT_EQ(controller_->CurrentEditMode(), VeskEditComponentMode::Normal);

  KalNormalStateControl normal;
  vesk::Material* shown = nullptr;
  // This overload hands its material to the callback before returning, which is why shown can be
  // checked straight away without running a frame.
  normal.Prepare(controller_->source().CurrentTexture(), nullptr, nullptr, nullptr, {}, {}, {}, {},
                 [&](vesk::Material* m) { shown = m; });
  // Requires the component's own material, not an equal copy, and stops before a null pointer is
  // used on the next line.
  ASSERT_EQ(shown, normal.NormalBlend);
  EXPECT_EQ(shown->mainTexture(), controller_->source().CurrentTexture());
  // Has the size of the source picture, so the copy involves no scaling and can be compared pixel
  // for pixel with zero tolerance.
  vesk::RenderTexture copy(40, 20);
  EXPECT_TRUE(normal.OnRequestFinalRenderedTexture(controller_->source().CurrentTexture(), &copy));
  EXPECT_TRUE(vesk::test::ImagesNear("normal-copy", vesk::test::ReadTexture(copy.nativeTextureId(), 40, 20),
                                     WorkingImage(), 0, 0));
  EXPECT_FALSE(normal.CanMoveNext());
  // An operation without an implementation must throw instead of returning quietly, so that a
  // caller notices.
  EXPECT_THROW(normal.SetFaceMaskTexture(nullptr), std::logic_error);
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
