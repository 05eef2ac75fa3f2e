// brushes: writes the free-brush stamp images.
//
//   brushes [SOURCE_DIR]     (default: the source tree)
//
// The hard stamp goes with the engine's built-in textures; the example brush folders
// (one per brush family that needs images) are what a host hands to SetBrush.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "brush_images.h"
#include "platform/io/file_system.h"
#include "platform/io/image_file.h"

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : std::string(VESK_SOURCE_DIR);
  const std::string examples = root + "/examples/brushes/";
  const std::vector<std::pair<std::string, vesk::Image>> files = {
      {root + "/assets/textures/VeskEditEngine/Brush/Texture/brush_tex_hard.png", brushes::HardStamp()},
      {examples + "oil/bristle_0.png", brushes::BristleStamp(1)},
      {examples + "oil/bristle_1.png", brushes::BristleStamp(2)},
      {examples + "pastose/stamp_0.png", brushes::PastoseStamp(3)},
      {examples + "pastose/alpha_0.png", brushes::PastoseAlpha(3)},
      {examples + "pastose/stamp_1.png", brushes::PastoseStamp(4)},
      {examples + "pastose/alpha_1.png", brushes::PastoseAlpha(4)},
      {examples + "sprites/star.png", brushes::Sprite(0)},
      {examples + "sprites/heart.png", brushes::Sprite(1)},
      {examples + "sprites/dot.png", brushes::Sprite(2)},
      {examples + "texture/stripes.png", brushes::MaskTexture()},
      {examples + "pen/nib.png", brushes::PenNib()},
  };
  for (const auto& [path, image] : files) {
    const std::string folder = path.substr(0, path.find_last_of('/'));
    if (!vesk::FileSystem::CreateDirectories(folder) || !vesk::ImageFile::WritePng(path, image, 9)) {
      std::fprintf(stderr, "brushes: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("wrote %s\n", path.c_str());
  }
  return 0;
}
