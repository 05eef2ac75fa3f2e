// reshaping-assets: writes the reshaping stage's built-in data from the canonical face of
// tools/facemesh (made from tools/facemesh/data/portrait_landmarks.txt). See ../README.md.
//   reshaping-assets [SOURCE_DIR]      (default: the source tree it was built from)
// Writes, under SOURCE_DIR:
//   assets/data/VeskEditEngine/IDPhoto/DeformationAsset.txt              the point table
//   assets/textures/Common/Textures/Mask/deforamtionMask_1.png .. _3.png  the masks
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generator/canonical_face.h"
#include "generator/face_frame.h"
#include "generator/landmark_file.h"
#include "generator/point_table.h"
#include "generator/reshaping_masks.h"
#include "platform/io/image_codec.h"

namespace fs = std::filesystem;

namespace {

// Size handed to the mask painter for all three masks.
constexpr int kMaskSize = 256;

int Fail(const std::string& what) {
  std::fprintf(stderr, "reshaping-assets: %s\n", what.c_str());
  return 1;
}

bool WriteBytes(const fs::path& path, const void* data, size_t size) {
  // Binary mode writes "\n" as one byte on every platform. If the file cannot be opened, the write
  // does nothing and the result is false.
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(VESK_SOURCE_DIR);
  std::string error;
  const auto portrait = facemesh::ReadHostFaceFile(root / "tools/facemesh/data/portrait_landmarks.txt", error);
  if (!portrait) return Fail(error);
  // The table and the masks are both made from this one face, so they share its points, its pupil
  // frame and its layout scale.
  const reshaping::ReshapingFace face =
      reshaping::MakeReshapingFace(facemesh::MakeCanonicalFace(facemesh::ToPixels(*portrait)));

  const fs::path table = root / "assets/data/VeskEditEngine/IDPhoto/DeformationAsset.txt";
  // Only the table's folder is made here. The folder of the masks has to exist already, since
  // opening a stream does not create one.
  fs::create_directories(table.parent_path());
  // Three named sections joined by ":", with rows separated by "|". The first row of the common
  // section reads 84,0.0000,0.0400,0,1: point 84 moved up by 0.04 pupil distances.
  const std::string text = reshaping::MakePointTable(face) + "\n";
  if (!WriteBytes(table, text.data(), text.size())) return Fail("cannot write " + table.string());

  const auto masks = reshaping::PaintReshapingMasks(face, kMaskSize);
  for (int i = 0; i < 3; ++i) {
    // File names count from 1 while the masks count from 0, so masks[0] goes to the file ending in
    // _1.png.
    const fs::path path =
        root / ("assets/textures/Common/Textures/Mask/deforamtionMask_" + std::to_string(i + 1) + ".png");
    const std::vector<uint8_t> png = vesk::EncodePng(masks[static_cast<size_t>(i)], 9);
    // An empty PNG counts as a failed encoding and stops the run before its file is opened,
    // leaving an existing mask as it was.
    if (png.empty() || !WriteBytes(path, png.data(), png.size())) return Fail("cannot write " + path.string());
  }
  std::printf("reshaping-assets: wrote %s and three masks\n", table.string().c_str());
  return 0;
}
