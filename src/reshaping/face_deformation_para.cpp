/*
 * Turns the point table text into lists of control points by key, splitting at ":", "#", "|" and
 * "," in turn; malformed pieces are dropped, while a number that does not parse ends the whole
 * decode.
 */
#include "reshaping/face_deformation_para.h"

#include "algorithms/extension_methold.h"
#include "algorithms/text_pieces.h"

namespace VeskEditEngine::IDPhoto {
namespace EM = Common::ExtensionMethold;
using Common::TextPieces;

FaceDeformationParaDict DecodeDeformationParas(std::string_view text) {
  FaceDeformationParaDict dict;
  for (std::string_view entry : TextPieces(text, ':')) {
    if (entry.empty()) continue;
    const TextPieces halves(entry, '#');
    if (halves.count() != 2 || halves.at(0).empty() || halves.at(1).empty()) continue;
    std::vector<FaceDeformationPara> points;
    for (std::string_view point : TextPieces(halves.at(1), '|')) {
      if (point.empty()) continue;
      const TextPieces f(point, ',');
      const size_t n = f.count();
      if (n < 3) continue;
      FaceDeformationPara p;
      p.PointIndex = EM::intValue(f.at(0));
      p.XOffset = EM::floatValue(f.at(1));
      p.YOffset = EM::floatValue(f.at(2));
      if (n > 3) p.PointType = EM::intValue(f.at(3));
      if (n > 4) p.StrechType = EM::intValue(f.at(4));
      points.push_back(p);
    }
    // Runs even when every point was dropped, so the key is then stored with an empty list, and an
    // earlier list under that key is lost.
    dict.insert_or_assign(std::string(halves.at(0)), std::move(points));
  }
  return dict;
}

}  // namespace VeskEditEngine::IDPhoto
