// brushstamp: writes the brush stamp images that the engine ships.
//
//   brushstamp [ASSETS_DIR]     (default: the source tree's assets/)
#include <cstdio>
#include <string>

#include "platform/io/image_file.h"
#include "soft_stamp.h"

int main(int argc, char** argv) {
  const std::string assets = argc > 1 ? argv[1] : std::string(VESK_SOURCE_DIR) + "/assets";
  const std::string path = assets + "/textures/Common/Textures/Brush/brush_tex_soft.png";
  if (!vesk::ImageFile::WritePng(path, brushstamp::SoftStamp(), 9)) {
    std::fprintf(stderr, "brushstamp: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("wrote %s\n", path.c_str());
  return 0;
}
