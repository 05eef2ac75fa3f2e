#pragma once

#include <cstdint>

namespace VeskEditEngine::Brush {

// The brush family; it decides how a brush component sets up its layers.
enum class BrushType : int32_t {
  None = 0,
  Ormo_MultiBrush = 10,
  Ormo_OilPaint = 11,
  Ormo_Pastose = 12,
  Ormo_Pastose_Old = 13,
  Kal_Line = 101,
  Kal_DashLine = 102,
  Kal_GrowLine = 103,
  Kal_MosaicClassic = 104,
  Kal_TextureMask = 105,
  Kal_Sprite = 106,
  Kal_Pen = 107,
};

// Which side of the stamp follows the brush size.
enum class KalBrushSizeCalculateMode : int32_t {
  Auto = 0,        // the longer side
  BaseWidth = 1,
  BaseHeight = 2,
};

enum class KalLineBrushMode : int32_t { NormalLine = 0, DashLine = 1 };

}  // namespace VeskEditEngine::Brush

namespace VeskEditEngine::Common {

enum class VeskEditBlendMode : int32_t {
  Normal = 0,
  Screen = 1,
  Multiply = 2,
  Overlay = 3,
  HardLight = 4,
  LinearLight = 5,
  Darken = 6,
  VividLight = 7,
  SoftLight = 8,
  ColorDodge = 9,
  Lighten = 10,
};

}  // namespace VeskEditEngine::Common
