/*
 * Builds the list of radius and strength pairs for the warp's local stretches from the pupil
 * distance and the reshaping floats. Strengths shared by several groups are worked out first, then
 * each add call appends its group, so an entry's index comes only from the order of the calls;
 * they run from 0 to 91. Moving, adding or dropping one hands later strengths to the wrong control
 * points.
 */
#include <initializer_list>
#include <string>

#include "reshaping/deformation_child_component.h"

namespace VeskEditEngine::IDPhoto {

// Each entry's radius is a fraction f of the pupil distance; its strength s follows the
// reshaping floats. Entry i drives the i-th control point of the point table's "common"
// section (the generator writes that section in this order; tools/reshaping/README.md).
std::vector<vesk::Vector4> StretchTable(float D, const std::function<float(std::string_view)>& intensity) {
  // Names are passed without the leading "_" and the trailing "_Intensity" of the material floats,
  // so the callback has to accept the short form.
  const auto I = [&](std::string_view name) { return intensity(name); };
  std::vector<vesk::Vector4> table;
  table.reserve(DeformationChildComponent::kStretchEntryCount);
  // One entry per fraction, all with strength s: at D = 200 a fraction of 0.15 gives a radius of
  // 30.
  const auto add = [&](std::initializer_list<float> fs, float s) {
    for (float f : fs) table.push_back(vesk::Vector4{D * f, s, 0, 0});
  };

  const float smile = I("Mouth_Smile") + I("Mouth_Type_WeiXiao");
  const float faceTypes = I("Face_Types");
  const float liuYe = I("Eyebrow_Type_LiuYe");
  const float shangTiao = I("Eyebrow_Type_ShangTiao");
  const float danFeng = I("Eye_Type_DanFeng");
  const float taoHua = I("Eye_Type_TaoHua");
  const float liuXing = I("Eye_Type_LiuXing");
  // Goes into both eye corner groups. Eye_Type_DanFeng alone at 1 makes T 0.2, so entries 24 and
  // 25 get 1.8 * (0.5 + 0.2) = 1.26 and entries 26 and 27 get 1.5 * (0.5 + 0.2) = 1.05.
  const float T = 0.2f * (danFeng + I("Eye_Type_Normal") + taoHua + I("Eye_Type_XingYan"));
  const float brow = 0.8f * (I("Eyebrow_Type_Normal") + I("Eyebrow_Type_GongXing") - I("Eyebrow_Type_PingZhi"));

  // Mouth corners (0 .. 3) in the order 0, 1, 2, 3 with strengths a, b, a, b.
  const float cornerA = smile + 0.3f * I("Mouth_Corner");
  const float cornerB = smile + 0.5f * I("Mouth_Corner");
  add({0.15f}, cornerA);
  add({0.15f}, cornerB);
  add({0.15f}, cornerA);
  add({0.15f}, cornerB);
  add({0.15f, 0.1f, 0.15f, 0.15f, 0.1f, 0.15f, 0.15f, 0.1f}, I("Mouth_Type_Huaban"));            // 4 .. 11
  // Radius and strength are 0 here; the entry only holds its place so that the later indexes stay
  // right.
  add({0}, 0);                                                                                   // 12
  add({0.8f, 0.8f, 0.8f}, 0.6f * faceTypes + 1.1f * I("Face_Forehead"));                         // 13 .. 15
  add({0.3f, 0.3f}, brow);                                                                       // 16, 17
  // These are entries 18 and 19; the next call fills 20 .. 23.
  add({0.3f, 0.3f}, brow + 0.5f * (I("Eyebrow_Head_VerticalOffset") + 1.2f * liuYe + 0.6f * shangTiao));
  add({0.3f, 0.3f, 0.3f, 0.3f}, 0.6f * (I("Eyebrow_Tail_VerticalOffset") + 0.6f * liuYe + 0.9f * shangTiao));
  add({0.15f, 0.15f}, 1.8f * (0.5f * danFeng + I("Eye_InnerCorner") + T - 0.15f * liuXing));    // 24, 25
  add({0.1f, 0.1f}, 1.5f * (0.5f * danFeng + 0.5f * taoHua + I("Eye_OuterCorner") + T - 0.15f * liuXing));
  add({0, 0, 0, 0}, 0);                                                                          // 28 .. 31
  add({0.6f, 0.6f, 0.6f, 0.6f}, I("Face_Jaw"));                                                  // 32 .. 35
  const float chinShape = 0.5f * (I("Face_Chin_Shape") + 0.5f * faceTypes);
  // The sign turns over: Face_Chin at 1 gives -0.5. The pair sits between the two chinShape
  // entries, which is why those are added by separate calls.
  const float chin = -0.5f * I("Face_Chin");
  add({0.4f}, chinShape);                                                                        // 36
  add({0.25f, 0.25f}, chin);                                                                     // 37, 38
  add({0.4f}, chinShape);                                                                        // 39
  add({0.8f, 0.9f, 0.9f, 1.4f, 0.9f, 0.9f, 0.8f}, I("Face_SmallFace") + 0.2f * faceTypes);      // 40 .. 46
  add({0.1f, 0.1f}, 0.35f * (I("Nose_Tip_Length") + I("Nose_Length")));                         // 47, 48
  add({0.1f, 0.1f}, I("Nose_Wing_VerticalOffset"));                                              // 49, 50
  // Eye_Type_DanFeng works in opposite directions on the two corners: at 1 it gives -0.3 here and
  // +0.65 to entries 53 and 54.
  add({0.2f, 0.2f}, I("Eye_InnerCorner_VerticalOffset") + 0.5f * taoHua - 0.3f * danFeng);       // 51, 52
  add({0.2f, 0.2f}, I("Eye_OuterCorner_VerticalOffset") + 0.65f * taoHua + 0.65f * danFeng);     // 53, 54
  add({0.15f, 0.1f, 0.15f, 0.15f, 0.15f, 0.1f, 0.15f, 0.15f, 0.15f, 0.1f}, I("Mouth_Type_ChaoMo"));  // 55 .. 64
  add({0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.15f}, I("Mouth_Type_DuDu"));                  // 65 .. 71
  add({0.2f, 0.2f, 0.2f, 0.2f}, I("Eyebrow_Head_VerticalScale") - 0.2f * liuYe - 0.9f * I("Eyebrow_Type_PingZhi"));
  add({0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f}, I("Face_FaceWidth"));                    // 76 .. 83
  add({0.415f, 0.415f}, I("Face_TaiYangXue"));                                                   // 84, 85
  add({0.12f, 0.12f, 0.12f, 0.12f}, I("Nose_ShanGen"));                                          // 86 .. 89
  add({0.12f, 0.12f}, I("Eye_Eyelid_VerticalOffset"));                                           // 90, 91
  return table;
}

}  // namespace VeskEditEngine::IDPhoto
