#pragma once

#include <string>
#include <vector>

#include "generator/face_mesh_builder.h"
#include "makeup/makeup_item_config.h"
#include "makeup/makeup_type.h"
#include "platform/io/image.h"

namespace makeupstyles {

using facemesh::Landmarks;
using facemesh::Vector2;
using VeskEditEngine::IDPhoto::MakeupItemConfig;
using VeskEditEngine::IDPhoto::MakeupType;

struct Rgb {
  float r, g, b;
};

// One style's look: colours, depths (alpha) and the lip finish.
struct StylePalette {
  std::string name;
  Rgb brow;
  float browDepth;
  Rgb shadow;
  float shadowDepth, shadowReach;  // reach: how far up towards the brow, 0..1
  Rgb liner;
  float linerWidth, linerWing;  // in canonical pixels
  float lashDepth, lashLength;
  Rgb lens;
  float lensDepth;
  Rgb lip;
  float lipDepth, lipShading;
  int lipMode;  // 0 matte, 1 gloss
  Rgb blush;
  float blushDepth;
  Rgb highlight;
  float highlightDepth;
  // Complexion lookup: brightness lift, warmth (red up, blue down), saturation factor.
  float lift, warmth, saturation;
};

// One texture of an item with its place on the reference face canvas.
struct ItemTexture {
  std::string entry;
  vesk::Image image;
};

struct PaintedItem {
  MakeupType type;
  std::string shader;
  MakeupItemConfig config;  // FullSize (3000, 4000); unused for the lens and the lookup
  bool hasConfig = true;
  std::vector<ItemTexture> textures;  // first is "_MainTex"; then "_ReflectTex" for gloss lips
  std::vector<std::pair<std::string, float>> floats;
  std::vector<std::pair<std::string, int>> ints;
  std::vector<std::pair<std::string, std::vector<float>>> colors;
};

// Paints the nine items of a style on the canonical face in the face mesh's layout.
std::vector<PaintedItem> PaintStyle(const StylePalette& palette, const Landmarks& face,
                                    const facemesh::FaceMeshTables& mesh);

// The three bundled styles.
std::vector<StylePalette> BundledPalettes();

}  // namespace makeupstyles
