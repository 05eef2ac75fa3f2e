#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace VeskEditEngine::IDPhoto {

// One control point of the reshaping point table: reshaping point `PointIndex` and an
// offset in the face's own frame (x along the pupil line, y across it, both in pupil
// distances). `StrechType` 1 makes it a local stretch whose strength follows the
// stretch table; otherwise the point moves to its offset place with its section's float.
class FaceDeformationPara {
 public:
  int32_t PointIndex = -1;
  float XOffset = 0;
  float YOffset = 0;
  int32_t PointType = 0;
  int32_t StrechType = 0;
};

using FaceDeformationParaDict = std::map<std::string, std::vector<FaceDeformationPara>, std::less<>>;

// The point table text: entries "key#points" separated by ":", points separated by "|",
// a point "PointIndex,XOffset,YOffset[,PointType[,StrechType]]" (missing trailing fields
// are 0). Empty entries and points are skipped, so are entries whose "#" split is not
// exactly two non-empty parts and points of fewer than three fields; a later entry with
// the same key replaces an earlier one. A number that does not parse raises
// Common::ParseError.
FaceDeformationParaDict DecodeDeformationParas(std::string_view text);

}  // namespace VeskEditEngine::IDPhoto
