/*
 * Translates a setting name and a value into a deformation type and the strength to use for it. A
 * lookup doubles the value once, finds the row with that name in a constant table and applies the
 * row's rule to the doubled value. The list of names is derived from the same table at compile
 * time, so the two cannot drift apart. There is no mutable state, and lookups may run in any
 * order.
 */
#include "reshaping/deformation_settings.h"

#include <array>

namespace VeskEditEngine::IDPhoto {
namespace {

using T = DeformationType;
// The value from 2v; every operation is a float operation, in the written order.
using Rule = float (*)(float twoV);

// The rule is a plain function pointer, so a lambda in the table must not capture anything. Names
// identify a row, types do not: changbi and bishangxia both give Nose_Length, and bidaxiao shares
// Nose_Type_Normal with nose_type_normal. For v = 0.5 the first pair yields 1.3 and 1, the second
// -0.65 and 1.
struct Row {
  std::string_view name;
  DeformationType type;
  Rule rule;
};

constexpr float Twice(float t) { return t; }
// The same strength with the direction reversed: v = 0.4 becomes -0.8.
constexpr float Negated(float t) { return -t; }

// clang-format off
constexpr std::array kRows = {
    Row{"xiaolian", T::Face_SmallFace, [](float t) { return t * 0.75f; }},
    Row{"yangzuijiao", T::Mouth_Corner, [](float t) { return t * 1.65f; }},
    Row{"fajixian", T::Face_Forehead, [](float t) { return t > 0 ? t * -0.2f : t * -0.5f; }},
    Row{"fengtaiyangxue", T::Face_TaiYangXue, [](float t) { return t * -0.15f; }},
    Row{"shouquangu", T::Face_Cheekbones, [](float t) { return t * 0.32f; }},
    Row{"shouxiae", T::Face_Jaw, [](float t) { return t * 0.72f * 0.75f; }},
    Row{"dianxiaba", T::Face_Chin, [](float t) { return t * 0.78f; }},
    Row{"liankuan", T::Face_Width, [](float t) { return t * 0.3f; }},
    Row{"xiaoxiaba", T::Face_Chin_Shape, Twice},
    Row{"neiyanjiao", T::Eye_InnerCorner, [](float t) { return t * 1.2f; }},
    Row{"waiyanwei", T::Eye_OuterCorner, [](float t) { return t * 1.2f; }},
    Row{"neiyanjiaogaodu", T::Eye_InnerCorner_VerticalOffset, [](float t) { return t * -0.37f; }},
    Row{"yanweigaodu", T::Eye_OuterCorner_VerticalOffset, [](float t) { return t * 0.37f; }},
    Row{"yandaxiao", T::Eye_Scale, [](float t) { return t * 1.05f; }},
    Row{"yangaodu", T::Eye_Vertical_Scale, [](float t) { return t * -1.3f; }},
    Row{"tongkongdaxiao", T::Eye_Pupil_Scale, [](float t) { return t + t; }},
    Row{"yangaodi", T::Eye_Vertical_Offset, Negated},
    Row{"gaodiyan", T::Eye_Vertical_Offset_DifferenceLR, Negated},
    Row{"yankuan", T::Eye_Scale_Horizontal, [](float t) { return t * -0.5f; }},
    Row{"daxiaoyan", T::Eye_Scale_DifferenceLR, Negated},
    Row{"shoubiliang", T::Nose_BridgeWidth, [](float t) { return t * -1.35f; }},
    Row{"shoubiyi", T::Nose_Wing, [](float t) { return t * -1.1f; }},
    Row{"xinbishangxia", T::Nose_VerticalOffset, [](float t) { return t * -1.95f; }},
    Row{"changbi", T::Nose_Length, [](float t) { return t * 1.3f; }},
    Row{"bishangxia", T::Nose_Length, Twice},
    Row{"bishangen", T::Nose_ShanGen, [](float t) { return t * 0.8f; }},
    Row{"zuidaxiao", T::Mouth_Scale, [](float t) { return t * -0.3f; }},
    Row{"zuikuan", T::Mouth_Scale_Horizontal, Negated},
    Row{"zuigaodi", T::Mouth_VerticalOffset, [](float t) { return t * 1.2f; }},
    Row{"chunhoubao", T::Mouth_Lips_Thickness, [](float t) { return t * 1.2f; }},
    Row{"fengshangchun", T::Mouth_Lips_Thickness_Top, Negated},
    Row{"fengxiachun", T::Mouth_Lips_Thickness_Bottom, Negated},
    Row{"yanjianju", T::Eye_Interval, [](float t) { return t * 0.5f; }},
    Row{"yanxuanzuhan", T::Eye_Rotate, [](float t) { return t * -0.5f; }},
    Row{"meigaodu", T::Eyebrow_VerticalOffset, [](float t) { return t * 0.9f; }},
    Row{"meiqingxie", T::Eyebrow_Rotate, [](float t) { return t * 0.5f; }},
    Row{"meijianju", T::Eyebrow_Interval, [](float t) { return (t < 0 ? t * -0.6f : -t) * 0.5f; }},
    Row{"meicuxi", T::Eyebrow_VerticalScale, [](float t) { return t * -1.2f; }},
    Row{"meichangduan", T::Eyebrow_Length, [](float t) { return t > 0 ? t * -0.7f : -t; }},
    Row{"timeiwei", T::Eyebrow_Tail_VerticalOffset, [](float t) { return t * 1.1f; }},
    Row{"meigaodi", T::Eyebrow_VerticalOffset_DifferenceLR, [](float t) { return t * 1.1f; }},
    Row{"shoubitou", T::Nose_Tip_Scale, [](float t) { return t * -0.697f; }},
    Row{"bijianshangxia", T::Nose_Tip_VerticalOffset, Twice},
    Row{"face_type_normal", T::Face_Type_Normal, Twice},
    Row{"face_type_youyou", T::Face_Type_YouYou, [](float t) { return t * 0.8f; }},
    Row{"face_type_nvshen", T::Face_Type_NvShen, Twice},
    Row{"face_type_shaonv", T::Face_Type_ShaoNv, Twice},
    Row{"face_type_gaoji", T::Face_Type_GaoJi, Twice},
    Row{"eye_type_normal", T::Eye_Type_Normal, Twice},
    Row{"eye_type_liuxing", T::Eye_Type_LiuXing, [](float t) { return t * 0.585f; }},
    Row{"eye_type_xingyan", T::Eye_Type_XingYan, Twice},
    Row{"eye_type_taohua", T::Eye_Type_TaoHua, Twice},
    Row{"eye_type_danfeng", T::Eye_Type_DanFeng, Twice},
    Row{"eyebrow_type_normal", T::Eyebrow_Type_Normal, [](float t) { return t * 0.6f; }},
    Row{"eyebrow_type_pingzhi", T::Eyebrow_Type_PingZhi, [](float t) { return t * 0.6f; }},
    Row{"eyebrow_type_gongxing", T::Eyebrow_Type_GongXing, [](float t) { return t * 0.6f; }},
    Row{"eyebrow_type_liuye", T::Eyebrow_Type_LiuYe, [](float t) { return t * 0.6f; }},
    Row{"eyebrow_type_shangtiao", T::Eyebrow_Type_ShangTiao, [](float t) { return t * 0.6f; }},
    Row{"bidaxiao", T::Nose_Type_Normal, [](float t) { return t * -0.65f; }},
    Row{"nose_type_normal", T::Nose_Type_Normal, Twice},
    Row{"nose_type_shuidi", T::Nose_Type_ShuiDi, [](float t) { return t * 0.8f; }},
    Row{"nose_type_xila", T::Nose_Type_XiLa, Twice},
    Row{"nose_type_xiaoqiao", T::Nose_Type_XiaoQiao, Twice},
    Row{"nose_type_yishu", T::Nose_Type_YiShu, Twice},
    Row{"mouth_type_normal", T::Mouth_Type_Normal, Twice},
    Row{"mouth_type_huaban", T::Mouth_Type_HuaBan, Twice},
    Row{"mouth_type_weixiao", T::Mouth_Type_WeiXiao, Twice},
    Row{"mouth_type_dudu", T::Mouth_Type_DuDu, Twice},
    Row{"mouth_type_chaomo", T::Mouth_Type_ChaoMo, Twice},
    Row{"yanjiangaodu", T::Eye_Eyelid_VerticalOffset, [](float t) { return t * 0.12f; }},
};
// clang-format on

constexpr auto kNames = [] {
  // Sized from the table, so a new row shows up in the list without a change here, and in table
  // order.
  std::array<std::string_view, kRows.size()> names{};
  for (size_t i = 0; i < kRows.size(); ++i) names[i] = kRows[i].name;
  return names;
}();

}  // namespace

// The match is exact, including case. An unknown name gives nullopt, which callers can tell apart
// from a known name whose strength is 0. The value is not clamped, so the strength grows with
// whatever is passed in.
std::optional<DeformationSetting> DeformationSettingFor(std::string_view name, float v) {
  for (const Row& row : kRows) {
    if (row.name != name) continue;
    // Doubled before the rule runs, so factors in the table apply to 2v: xiaolian with v = 0.5
    // gives 1 * 0.75 = 0.75. Changing this line would rescale every setting.
    const float twoV = v + v;
    // Some rules depend on the sign and are steeper on one side. For fajixian, v = 0.5 gives -0.2
    // but v = -0.5 gives 0.5; for meijianju the results are -0.5 and 0.3, for meichangduan -0.7
    // and 1. Products such as 0.72f * 0.75f in shouxiae are applied one after the other, and
    // folding them into one factor could change the last bit of the result.
    return DeformationSetting{row.type, row.rule(twoV)};
  }
  return std::nullopt;
}

// The span views a constant with static storage, so it stays valid for the whole run and the
// caller has nothing to free.
std::span<const std::string_view> DeformationSettingNames() { return kNames; }

}  // namespace VeskEditEngine::IDPhoto
