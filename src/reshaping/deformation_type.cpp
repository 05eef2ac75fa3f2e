/*
 * Maps a reshaping type to the name of the material float that carries its strength. The type's
 * number is the row in a fixed table, so the lookup is a bounds check and an array read, and the
 * returned view points at a string literal that lives as long as the program. The name comes back
 * empty for a type with no float of its own and for a number outside the table, so callers need
 * one test for both.
 */
#include "reshaping/deformation_type.h"

#include <array>

namespace VeskEditEngine::IDPhoto {
namespace {

// Rows stand in the order of the enum's numbers, counted from 0: row 21 is "_Eye_Scale_Intensity".
// A row put in or taken out shifts all the rows after it. Too many rows do not compile, but too
// few do, and the missing ones at the end become empty names. Several types may share a float, as
// rows 54 to 58 do with "_Face_Types_Intensity"; the last one set then decides its value.
constexpr std::array<std::string_view, kDeformationTypeCount> kPropertyNames = {
    "",  // None
    "_Internal_Mouth_VerticalOffset_Intensity",
    "",  // _Internal_Nose_VerticalOffset
    "_Internal_ChinDeformInfo_Intensity",
    "_Internal_Nose_BridgeWidth_Intensity",
    "_Internal_Nose_Wing_Intensity",
    "_Face_SmallFace_Intensity",
    "_Mouth_Corner_Intensity",
    "_Mouth_Smile_Intensity",
    "_Face_Forehead_Intensity",
    "_Face_TaiYangXue_Intensity",
    "_Face_Cheekbones_Intensity",
    "_Face_Jaw_Intensity",
    "_Face_Chin_Intensity",
    "_Face_FaceWidth_Intensity",
    "_Face_Chin_Shape_Intensity",
    "_Eye_InnerCorner_Intensity",
    "_Eye_OuterCorner_Intensity",
    "_Eye_InnerCorner_VerticalOffset_Intensity",
    "_Eye_OuterCorner_VerticalOffset_Intensity",
    "_Mouth_Lips_Top_Peak_HorizontalOffset_Intensity",
    "_Eye_Scale_Intensity",
    "_Eye_Vertical_Scale_Intensity",
    "_Eye_Pupil_Scale_Intensity",
    "_Eye_Vertical_Offset_Intensity",
    "_Eye_Vertical_Offset_DifferenceLR_Intensity",
    "_Eye_Horizontal_Scale_Intensity",
    "_Eye_Scale_DifferenceLR_Intensity",
    "_Nose_Tip_Length_Intensity",
    "_Nose_BridgeWidth_Intensity",
    "_Nose_Wing_Intensity",
    "_Nose_VerticalOffset_Intensity",
    "_Nose_Length_Intensity",
    "_Nose_ShanGen_Intensity",
    "_Nose_Wing_VerticalOffset_Intensity",
    "_Mouth_Scale_Intensity",
    "_Mouth_Horizontal_Scale_Intensity",
    "_Mouth_VerticalOffset_Intensity",
    "_Mouth_Lips_Thickness_Intensity",
    "_Mouth_Lips_Top_Thickness_Intensity",
    "_Mouth_Lips_Bottom_Thickness_Intensity",
    "_Mouth_Lips_Top_Labial_Intensity",
    "_Eye_Interval_Intensity",
    "_Eye_Rotate_Intensity",
    "_Eyebrow_VerticalOffset_Intensity",
    "_Eyebrow_Rotate_Intensity",
    "_Eyebrow_Interval_Intensity",
    "_Eyebrow_VerticalScale_Intensity",
    "_Eyebrow_Length_Intensity",
    "_Eyebrow_Tail_VerticalOffset_Intensity",
    "_Eyebrow_Head_VerticalOffset_Intensity",
    "_Eyebrow_VerticalOffset_DifferenceLR_Intensity",
    "_Nose_Tip_Scale_Intensity",
    "_Nose_Tip_Length_Intensity",  // the nose tip's height shares the length float
    "_Face_Types_Intensity",
    "_Face_Types_Intensity",
    "_Face_Types_Intensity",
    "_Face_Types_Intensity",
    "_Face_Types_Intensity",
    "_Eye_Type_Normal_Intensity",
    "_Eye_Type_LiuXing_Intensity",
    "_Eye_Type_XingYan_Intensity",
    "_Eye_Type_TaoHua_Intensity",
    "_Eye_Type_DanFeng_Intensity",
    "_Eyebrow_Type_Normal_Intensity",
    "_Eyebrow_Type_PingZhi_Intensity",
    "_Eyebrow_Type_GongXing_Intensity",
    "_Eyebrow_Type_LiuYe_Intensity",
    "_Eyebrow_Type_ShangTiao_Intensity",
    "_Nose_Types_Intensity",
    "_Nose_Types_Intensity",
    "_Nose_Types_Intensity",
    "_Nose_Types_Intensity",
    "_Nose_Types_Intensity",
    "_Mouth_Type_Normal_Intensity",
    "_Mouth_Type_Huaban_Intensity",
    "_Mouth_Type_WeiXiao_Intensity",
    "_Mouth_Type_DuDu_Intensity",
    "_Mouth_Type_ChaoMo_Intensity",
    "_Eye_Eyelid_VerticalOffset_Intensity",
};

}  // namespace

std::string_view DeformationTypeToShaderPropertyName(DeformationType type) {
  const auto index = static_cast<int32_t>(type);
  // A negative number is turned away here, before the cast to size_t would make it a huge index.
  if (index < 0 || index >= kDeformationTypeCount) return {};
  return kPropertyNames[static_cast<size_t>(index)];
}

}  // namespace VeskEditEngine::IDPhoto
