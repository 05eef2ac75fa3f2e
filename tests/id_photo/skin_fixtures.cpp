/*
 * Builds the faces, GPU runs and pixel measures that skin tests work with. A face is either
 * painted from the mask images with chosen blemishes or taken from a photo with landmarks; both
 * end in a three-panel face mask, which RegionsFromMask turns into maps and regions of the
 * picture's size. StageRig uploads such a face, makes small smoothed copies of it, hands them to a
 * stage in a Prepare method and reads the result back in a Run method, in that order. The measures
 * reduce images and regions to numbers. Maps and regions share the index y * width + x, and larger
 * y lies nearer the forehead.
 */
#include "skin_fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "face_model/default_face_data.h"
#include "face_model/extend_points.h"
#include "face_model/face_mask.h"
#include "face_model/face_mesh_data.h"
#include "id_photo/algo_skin.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_soft_skin.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/shader.h"
#include "platform/io/image_file.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene.h"
#include "support/gl_test_context.h"

namespace skin_test {
namespace {

using vesk::Vector2;
using vesk::Vector3;
using vesk::Vector4;

// Depth, in canvas units, at which the face mesh is drawn. RunThroughCamera puts the far plane at
// twice this, so the mesh sits midway in the camera's range.
constexpr float kHalfFar = 500;

// Shaders and mask images straight from the source tree, so the tests see the assets as
// they are now.
void UseSourceAssets() { vesk::Resources::SetOverrideDirectory(std::filesystem::path(VESK_SOURCE_DIR) / "assets"); }

// Bilinear lookup with u and v in 0..1 over the whole image and the result scaled to 0..1. Texel
// centres lie at half-integers, hence the -0.5: width 4 and u 0.5 give fx 1.5, an even mix of
// columns 1 and 2. Coordinates past the outer centres are clamped, so the edge texels repeat.
Vector4 Sample(const Image& image, float u, float v) {
  const float fx = std::clamp(u * image.width - 0.5f, 0.0f, image.width - 1.0f);
  const float fy = std::clamp(v * image.height - 0.5f, 0.0f, image.height - 1.0f);
  const int x0 = int(fx), y0 = int(fy);
  const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
  const float tx = fx - x0, ty = fy - y0;
  float out[4];
  for (int c = 0; c < 4; ++c) {
    const float a = image.pixel(x0, y0)[c] * (1 - tx) + image.pixel(x1, y0)[c] * tx;
    const float b = image.pixel(x0, y1)[c] * (1 - tx) + image.pixel(x1, y1)[c] * tx;
    out[c] = (a * (1 - ty) + b * ty) / 255.0f;
  }
  return {out[0], out[1], out[2], out[3]};
}

// Deterministic value noise: smooth at `scale` pixels, -1..1.
float Hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps by definition, so negative lattice coordinates hash without overflow
  // trouble and give the same value on every run.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // The low 16 bits, 0..65535, map onto -1..1: 0 gives -1 and 65535 / 32767.5 - 1 gives 1.
  return float((h ^ (h >> 16)) & 0xFFFF) / 32767.5f - 1.0f;
}
float Noise(float x, float y, float scale, int seed) {
  const float fx = x / scale, fy = y / scale;
  // floor, not a plain cast, keeps the fraction within 0..1 for negative coordinates too; a cast
  // would round -0.3 to 0 and leave a negative weight.
  const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  // Eases the weights so that the slope is zero at the lattice points and no creases show along
  // cell borders; 0.25 becomes 0.0625 * 2.5 = 0.156.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = Hash(x0, y0, seed) * (1 - tx) + Hash(x0 + 1, y0, seed) * tx;
  const float b = Hash(x0, y0 + 1, seed) * (1 - tx) + Hash(x0 + 1, y0 + 1, seed) * tx;
  return a * (1 - ty) + b * ty;
}

// Rounds to the nearest level and clamps before narrowing, because the painted colours can leave
// 0..1 and would wrap round in a byte. 0.5 gives 128.
uint8_t Byte(float v) { return uint8_t(std::clamp(std::lround(v * 255.0f), 0l, 255l)); }

// Pixels not reachable from the border through pixels with skin below 0.5: the face with
// its holes (brows, eyes, nostrils, mouth).
Region InsideFace(const Map& skin) {
  const int w = skin.width, h = skin.height;
  Region outside(size_t(w) * h, false);
  std::vector<int> stack;
  // Marks a pixel when it is pushed rather than when it is popped, so no pixel enters the stack
  // twice and the stack stays within w * h entries.
  auto push = [&](int x, int y) {
    const size_t i = size_t(y) * w + x;
    if (!outside[i] && skin.v[i] < 0.5f) {
      outside[i] = true;
      stack.push_back(int(i));
    }
  };
  // Seeds the fill from all four borders. The fill then spreads to the four direct neighbours, so
  // it cannot slip through two skin pixels that touch at a corner, but a hole with an open path to
  // the border counts as outside.
  for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
  for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const int x = i % w, y = i / w;
    if (x > 0) push(x - 1, y);
    if (x + 1 < w) push(x + 1, y);
    if (y > 0) push(x, y - 1);
    if (y + 1 < h) push(x, y + 1);
  }
  for (auto&& o : outside) o = !o;
  return outside;
}

// Grows the region by a square of 2 * radius + 1 pixels a side. It reads r and writes out, since
// growing in place would let freshly set pixels spread again in the same pass. Neighbours beyond
// the picture are skipped, which keeps x from running into the next row.
Region Dilate(const Region& r, int w, int h, int radius) {
  Region out(r.size(), false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!r[size_t(y) * w + x]) continue;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h) out[size_t(yy) * w + xx] = true;
        }
      }
    }
  }
  return out;
}

Region Not(const Region& r) {
  Region out(r.size());
  for (size_t i = 0; i < r.size(); ++i) out[i] = !r[i];
  return out;
}

// The regions of a picture of w x h from its face mask (three panels side by side).
FaceRegions RegionsFromMask(const Image& mask, int w, int h) {
  FaceRegions r;
  // Indexed by panel * 3 + channel: entry 3 is the red channel of panel 1, entry 8 the blue
  // channel of panel 2, counting from 0. A null entry is a channel that no map here takes.
  Map* maps[9] = {&r.skin, nullptr, nullptr, &r.underEye, &r.folds, &r.tZone, &r.lips, &r.teeth, &r.eyes};
  for (Map* m : maps) {
    if (m) *m = Map(w, h);
  }
  const int p = mask.width / 3;
  Region nonZero(size_t(w) * h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
      for (int panel = 0; panel < 3; ++panel) {
        // The same lookup the shaders make: inside the panel, half a texel from its edge.
        const float px = std::clamp(u * p, 0.5f, p - 0.5f) + panel * p;
        const Vector4 s = Sample(mask, px / mask.width, v);
        const float c[3] = {s.x, s.y, s.z};
        for (int k = 0; k < 3; ++k) {
          if (maps[panel * 3 + k]) maps[panel * 3 + k]->at(x, y) = c[k];
        }
      }
      // Every texel the bilinear lookups can touch, in all panels.
      const int tx = int(u * p), ty = int(v * mask.height);
      bool any = false;
      for (int panel = 0; panel < 3 && !any; ++panel) {
        for (int dy = -2; dy <= 2 && !any; ++dy) {
          for (int dx = -2; dx <= 2 && !any; ++dx) {
            // Clamped inside the panel before its offset is added, so the window cannot pick up
            // texels of the neighbouring panel.
            const int mx = std::clamp(tx + dx, 0, p - 1) + panel * p;
            const int my = std::clamp(ty + dy, 0, mask.height - 1);
            const uint8_t* m = mask.pixel(mx, my);
            any = m[0] != 0 || m[1] != 0 || m[2] != 0;
          }
        }
      }
      nonZero[size_t(y) * w + x] = any;
    }
  }
  // A pixel is outside the mask when none of the texels around it, in any of the three panels, has
  // a non-zero colour channel. Alpha is ignored, which matters because the synthetic mask has
  // alpha 255 throughout.
  r.outsideMask = Not(nonZero);

  // Skin interior: full skin, none of the features of panel 3, 3 px from anything else.
  Region notSkin(size_t(w) * h);
  for (size_t i = 0; i < notSkin.size(); ++i) {
    notSkin[i] = r.skin.v[i] < 0.99f || std::max({r.lips.v[i], r.teeth.v[i], r.eyes.v[i]}) > 0.01f;
  }
  // Growing the non-skin set and inverting it shrinks the skin by 3 pixels. The picture's border
  // does not count as non-skin, so skin that reaches it is not trimmed there.
  r.skinInterior = Not(Dilate(notSkin, w, h, 3));

  // Feature edges: where the alpha of eyes, lips or the holes above the eyes (brows) changes.
  const Region inFace = InsideFace(r.skin);
  Map feature(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      const bool browBand = float(y) / h > 0.58f;  // above the eyes in the canonical layout
      // Skin-channel holes count just in the brow band; lower down, a nostril hole adds nothing
      // here, while eyes and lips enter through their own maps.
      const float hole = inFace[i] && browBand ? 1 - r.skin.v[i] : 0;
      feature.v[i] = std::max({hole, r.lips.v[i], r.eyes.v[i]});
    }
  }
  Region edge(size_t(w) * h, false);
  for (int y = 1; y + 1 < h; ++y) {
    for (int x = 1; x + 1 < w; ++x) {
      // Differences across two pixels, compared squared. The limit of 0.01 is a change of 0.1: a
      // step from 0.20 to 0.35 gives 0.0225 and counts as an edge. The outermost pixels lack a
      // neighbour and are left out, though the dilation below can still reach them.
      const float gx = feature.at(x + 1, y) - feature.at(x - 1, y);
      const float gy = feature.at(x, y + 1) - feature.at(x, y - 1);
      edge[size_t(y) * w + x] = gx * gx + gy * gy > 0.01f;
    }
  }
  r.featureEdges = Dilate(edge, w, h, 2);
  return r;
}

// Expects one vertex per entry of FaceMeshUVs and in the same order, since the shared UVs and
// triangle indices are attached by position.
std::unique_ptr<vesk::Mesh> MeshFromVertices(std::vector<Vector3> vertices) {
  auto mesh = std::make_unique<vesk::Mesh>();
  mesh->SetVertices(vertices);
  const auto uvs = VeskEditEngine::FaceMeshUVs();
  mesh->SetUVs(0, std::vector<Vector2>(uvs.begin(), uvs.end()));
  const auto triangles = VeskEditEngine::FaceMeshTriangles();
  mesh->SetTriangles(std::vector<int>(triangles.begin(), triangles.end()));
  return mesh;
}

std::unique_ptr<vesk::Texture2D> Upload(const Image& image) {
  auto t = std::make_unique<vesk::Texture2D>(image.width, image.height);
  t->LoadRawTextureData(image.rgba);
  t->Apply();
  return t;
}

Image ReadBack(vesk::RenderTexture& rt) { return vesk::test::ReadTexture(rt.nativeTextureId(), rt.width(), rt.height()); }

// One frame of a camera over a w x h picture (canvas pixel space, origin at the centre)
// running `commands`.
void RunThroughCamera(vesk::CommandBuffer& commands, int w, int h) {
  vesk::Scene scene;
  // Gives the camera a target of the picture's size. Its content is dropped on return; the results
  // callers want are in the targets that their own commands draw to.
  vesk::RenderTexture view(w, h);
  auto& camera = vesk::SceneObject::Create(scene, "camera").AddComponent<vesk::Camera>();
  // Half the picture's height makes one canvas unit one pixel: for h = 600 the view spans -300 to
  // 300.
  camera.orthographicSize = h * 0.5f;
  camera.farClipPlane = kHalfFar * 2;
  camera.SetTargetTexture(&view);
  camera.AddCommandBuffer(vesk::CameraEvent::AfterEverything, &commands);
  camera.Render();
  camera.RemoveAllCommandBuffers();
}

// The face mask as the scene renders it: each mask image drawn through the face mesh into
// a panel of the picture's aspect, the three panels side by side.
Image RenderFaceMask(vesk::Mesh& mesh, int w, int h) {
  const VeskEditEngine::FaceMaskSize size = VeskEditEngine::ComputeFaceMaskSize({w, h});
  Image mask{size.width(), size.height, std::vector<uint8_t>(size_t(size.width()) * size.height * 4, 0)};
  auto shader = vesk::Shader::Find("VeskEditEngine/Common/FaceMask");
  if (!shader) return {};
  for (int i = 0; i < 3; ++i) {
    auto image = VeskEditEngine::LoadFaceMaskImage(i);
    if (!image) return {};
    auto texture = Upload(*image);
    vesk::Material material(shader);
    material.SetMainTexture(texture.get());
    vesk::RenderTexture panel(size.panelWidth, size.height);
    vesk::CommandBuffer commands;
    commands.SetRenderTarget(&panel);
    // The mesh covers just part of the panel. Clearing first gives the rest a defined value, which
    // RegionsFromMask needs to tell the outside of the mask from the inside.
    commands.ClearRenderTarget(false, true, vesk::Color::clear());
    commands.DrawMesh(&mesh, vesk::Matrix4x4::Translate({0, 0, kHalfFar}), &material);
    // The commands refer to the texture, material and panel of this pass of the loop, so they have
    // to run before those go out of scope.
    RunThroughCamera(commands, w, h);
    const Image panelImage = ReadBack(panel);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.panelWidth; ++x) {
        // Places the panel at its column offset: with panels 100 wide, column 5 of panel 2 lands
        // in column 205.
        std::copy_n(panelImage.pixel(x, y), 4, mask.pixel(i * size.panelWidth + x, y));
      }
    }
  }
  return mask;
}

vesk::Rect NormalisedBox(const Map& skin) {
  // The bounds start inverted so that the first skin pixel sets all four. If x1 is still -1 after
  // the scan there was no skin, and a default rectangle is returned.
  int x0 = skin.width, y0 = skin.height, x1 = -1, y1 = -1;
  for (int y = 0; y < skin.height; ++y) {
    for (int x = 0; x < skin.width; ++x) {
      if (skin.at(x, y) > 0.5f) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {};
  return {float(x0) / skin.width, float(y0) / skin.height, float(x1 - x0) / skin.width, float(y1 - y0) / skin.height};
}

}  // namespace

// Paints an n x n face whose features sit exactly where the mask images have them, then records
// where each blemish was put so a test can measure there. Gives nullopt when a mask image fails to
// load. All noise is seeded with constants, so equal arguments paint equal pictures.
std::optional<Face> SyntheticFace(int n, Blemishes blemishes) {
  UseSourceAssets();
  std::array<Image, 3> masks;
  for (int i = 0; i < 3; ++i) {
    auto image = VeskEditEngine::LoadFaceMaskImage(i);
    if (!image) return std::nullopt;
    masks[i] = std::move(*image);
  }

  Face face;
  // The face mesh laid over the picture so that canonical coordinates are picture
  // coordinates: the face mask is then the mask images themselves.
  std::vector<Vector3> vertices;
  const auto uvs = VeskEditEngine::FaceMeshUVs();
  // From 0..1 to pixels about the centre: with n = 800, uv (0.75, 0.5) becomes (200, 0).
  for (const Vector2 uv : uvs) vertices.push_back({(uv.x - 0.5f) * n, (uv.y - 0.5f) * n, 0});
  face.mesh = MeshFromVertices(std::move(vertices));
  // A length in pixels, like the distance between landmarks 0 and 32 that PortraitFace stores
  // here; n = 1000 gives 508.4.
  face.faceData.HeadWidthRatio = (0.7464f - 0.2380f) * n;

  const VeskEditEngine::FaceMaskSize size = VeskEditEngine::ComputeFaceMaskSize({n, n});
  face.faceMask = Image{size.width(), size.height, std::vector<uint8_t>(size_t(size.width()) * size.height * 4)};
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const int panel = x / size.panelWidth;
      // Resamples each image to the panel size the component would use for this picture. The
      // regions below are taken from this resampled mask, so they agree with the one the stages
      // are given.
      const Vector4 s = Sample(masks[panel], (x % size.panelWidth + 0.5f) / size.panelWidth, (y + 0.5f) / size.height);
      uint8_t* out = face.faceMask.pixel(x, y);
      out[0] = Byte(s.x), out[1] = Byte(s.y), out[2] = Byte(s.z), out[3] = 255;
    }
  }
  face.regions = RegionsFromMask(face.faceMask, n, n);
  const FaceRegions& r = face.regions;
  const Region inFace = InsideFace(r.skin);
  face.analysisRect = NormalisedBox(r.skin);

  // Spot and highlight centres, placed where their whole footprint is clean skin or T-zone.
  auto clear = [&](const Region& region, int x, int y, int radius) {
    for (int dy = -radius; dy <= radius; dy += 2) {
      for (int dx = -radius; dx <= radius; dx += 2) {
        const int xx = x + dx, yy = y + dy;
        if (xx < 0 || yy < 0 || xx >= n || yy >= n || !region[size_t(yy) * n + xx]) return false;
      }
    }
    return true;
  };
  if (blemishes.spots || blemishes.veins) {
    // Plain skin: none of the retouching regions of panel 2 either.
    Region plain = r.skinInterior;
    for (size_t i = 0; i < plain.size(); ++i) {
      plain[i] = plain[i] && std::max({r.underEye.v[i], r.folds.v[i], r.tZone.v[i]}) < 0.01f;
    }
    // Places well apart on plain skin.
    std::vector<Vector2> places;
    // The scan advances by this step, so n has to be at least 60 for it to be above zero.
    const int step = n / 60;
    for (int y = step; y < n && places.size() < 12; y += step) {
      for (int x = step; x < n && places.size() < 12; x += step) {
        bool apart = true;
        // Keeps blemishes from overlapping. With n = 960 the step is 16 and the distance must
        // exceed 40, so the next place in the same row is 48 pixels on.
        for (const Vector2 s : places) apart = apart && (s - Vector2{float(x), float(y)}).magnitude() > n / 24.0f;
        if (apart && clear(plain, x, y, n / 100)) places.push_back({float(x), float(y)});
      }
    }
    for (size_t i = 0; i < places.size(); ++i) {
      // With both kinds asked for, every third place becomes a vein: 12 places give 8 spots and 4
      // veins. With one kind asked for, it gets all the places.
      const bool spot = blemishes.spots && (!blemishes.veins || i % 3 != 2);
      (spot ? face.spots : face.veinCentres).push_back(places[i]);
    }
  }
  if (blemishes.shine) {
    const Region tZone = Above(r.tZone, 0.95f);
    const int spacing = n / 24;
    for (int y = spacing / 2; y < n && face.shine.size() < 4; y += spacing) {
      for (int x = spacing / 2; x < n && face.shine.size() < 4; x += spacing) {
        // A highlight needs full skin at its centre besides a T-zone footprint, so that none is
        // centred on a hole in the skin channel.
        if (clear(tZone, x, y, n / 100) && r.skin.at(x, y) > 0.99f) face.shine.push_back({float(x), float(y)});
      }
    }
  }

  // Sizes scale with the picture: n = 960 gives 4.8 and about 10.7 pixels. The n / 100 clearance
  // tested above is about two spot sigmas, so nearly all of a spot stays on plain skin, while a
  // highlight fades out beyond its tested square.
  const float spotSigma = n / 200.0f, shineSigma = n / 90.0f;
  face.picture = Image{n, n, std::vector<uint8_t>(size_t(n) * n * 4)};
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const size_t i = size_t(y) * n + x;
      const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
      Vector3 c{0.30f, 0.45f + 0.05f * v, 0.62f};  // background
      // Skin: a warm tone with gentle shading, blotches and pores.
      const float shade = 1.0f - 0.5f * ((u - 0.5f) * (u - 0.5f) + (v - 0.55f) * (v - 0.55f));
      const float blotch = 0.022f * Noise(x, y, n / 30.0f, 1) + 0.012f * Noise(x, y, n / 80.0f, 2);
      // Pore scales are fixed in pixels while blotches scale with n. Pores thus stay fine detail
      // at any picture size, the kind that HighFrequencyEnergy picks up.
      const float pores = 0.030f * Noise(x, y, 1.3f, 3) + 0.012f * Noise(x, y, 3.0f, 4);
      Vector3 skin = Vector3{0.84f, 0.63f, 0.51f} * shade + Vector3{1.0f, 0.85f, 0.8f} * (blotch + pores);
      skin.x += 0.01f * Noise(x, y, n / 25.0f, 5);  // a little uneven redness
      // Inside the face the skin is laid down in full, even under the holes, and the features are
      // blended over it further down. Outside, the skin channel itself gives a soft rim.
      const float faceAlpha = inFace[i] ? 1.0f : r.skin.v[i];
      c = c * (1 - faceAlpha) + skin * faceAlpha;

      if (blemishes.darkCircles) {
        const float a = r.underEye.v[i];
        c = c * (1 - 0.2f * a) + Vector3{-0.01f, 0.0f, 0.035f} * a;
      }
      if (blemishes.folds) c = c * (1 - 0.14f * r.folds.v[i]);
      for (const Vector2 s : face.spots) {
        const float d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
        // Gaussian falloff: 1 at the centre, 0.61 one sigma away. The centre is darkened by a
        // quarter and loses a little green and blue, which leaves it redder.
        const float g = std::exp(-d2 / (2 * spotSigma * spotSigma));
        c = c * (1 - 0.25f * g) + Vector3{0.0f, -0.015f, -0.02f} * g;
      }
      for (const Vector2 s : face.veinCentres) {
        // A short wavy red line.
        const float t = x - s.x;
        if (std::abs(t) > n / 40.0f) continue;
        const float d = std::abs(y - (s.y + 4.0f * std::sin(t / 5.0f)));
        // Full strength up to 0.3 pixels from the curve, fading to nothing at 1.3.
        const float a = std::clamp(1.3f - d, 0.0f, 1.0f);
        c = c + Vector3{0.06f, -0.04f, -0.02f} * a;
        // Records the pixels more than half covered, those within 0.8 pixels of the curve. Unlike
        // veinCentres, this list is filled while painting.
        if (a > 0.5f) face.veins.push_back({float(x), float(y)});
      }
      for (const Vector2 s : face.shine) {
        const float d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
        const float g = std::exp(-d2 / (2 * shineSigma * shineSigma));
        c = c * (1 - 0.6f * g) + Vector3{0.97f, 0.96f, 0.95f} * (0.6f * g);
      }

      // Features in the holes of the skin channel, and the regions of the third mask.
      const float hole = inFace[i] ? 1 - r.skin.v[i] : 0;
      const bool brow = v > 0.58f;
      // Stretches the noise into streaks along x: at scale 1.5, x * 0.3 makes a lattice cell 5
      // pixels wide, while y * 3 moves two cells per row, so neighbouring rows are unrelated.
      const float hair = 0.06f * Noise(x * 0.3f, y * 3.0f, 1.5f, 6);
      const Vector3 dark = brow ? Vector3{0.30f, 0.21f, 0.16f} + Vector3{1, 1, 1} * hair : Vector3{0.42f, 0.25f, 0.21f};
      // From here on the order of blending decides what covers what: lips go over the holes, teeth
      // over the lips and eyes last. Spots and highlights were applied earlier and are hidden
      // where a feature is opaque.
      c = c * (1 - hole) + dark * hole;
      c = c * (1 - r.lips.v[i]) + Vector3{0.72f, 0.30f, 0.33f} * r.lips.v[i];
      const Vector3 teeth = Vector3{0.86f, 0.78f, 0.60f} + Vector3{1, 1, 1} * (0.02f * Noise(x, y, 2.0f, 7));
      c = c * (1 - r.teeth.v[i]) + teeth * r.teeth.v[i];
      // Vertical dark bands repeating every 0.21 of the width, centred at u = 0.155, 0.365, 0.575
      // and 0.785. A band is full within 0.017 of its centre and gone at 0.05. The eye map then
      // lets the bands show inside the eyes alone.
      const float iris = std::clamp(1.5f - 30.0f * std::abs(std::fmod(u + 1.0f, 0.21f) - 0.105f), 0.0f, 1.0f);
      const Vector3 eye = Vector3{0.90f, 0.88f, 0.86f} * (1 - iris) + Vector3{0.25f, 0.17f, 0.13f} * iris;
      c = c * (1 - r.eyes.v[i]) + eye * r.eyes.v[i];

      uint8_t* out = face.picture.pixel(x, y);
      out[0] = Byte(c.x), out[1] = Byte(c.y), out[2] = Byte(c.z), out[3] = 255;
    }
  }
  return face;
}

// Builds a face from the sample photo and its stored landmarks, with the mask rendered on the GPU,
// so a graphics context must be current. Each nullopt return first puts the reason in `why`; on
// success `why` is left as it was.
std::optional<Face> PortraitFace(std::string& why) {
  UseSourceAssets();
  const std::filesystem::path source = VESK_SOURCE_DIR;
  const auto photoPath = source / "out/samples/astronaut.png";
  const auto landmarksPath = source / "tools/facemesh/data/portrait_landmarks.txt";
  if (!std::filesystem::exists(photoPath)) {
    why = "no sample portrait at " + photoPath.string() + " (scripts/fetch_sample.sh fetches it)";
    return std::nullopt;
  }
  std::ifstream in(landmarksPath);
  if (!in) {
    why = "no landmarks at " + landmarksPath.string();
    return std::nullopt;
  }
  auto photo = vesk::ImageFile::Read(photoPath.string());
  if (!photo) {
    why = "the sample portrait does not decode";
    return std::nullopt;
  }
  Face face;
  face.picture = std::move(*photo);
  const int w = face.picture.width, h = face.picture.height;

  std::vector<Vector2> landmarks(106);
  std::string line;
  int found = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int index;
    float x, y;
    // Blank lines, lines starting with #, lines that do not parse and indices outside 0..105 are
    // skipped without an error; the count below notices when points are lacking.
    if (line.empty() || line[0] == '#' || !(fields >> index >> x >> y) || index < 0 || index >= 106) continue;
    // The file holds fractions of the picture; the mesh needs pixels about the centre. x = 0.75 in
    // a picture 800 wide becomes 200. y is not flipped, so it runs in the same direction as the
    // picture's rows.
    landmarks[index] = {(x - 0.5f) * w, (y - 0.5f) * h};
    ++found;
  }
  if (found != 106) {
    why = "the landmark file holds " + std::to_string(found) + " of 106 points";
    return std::nullopt;
  }
  face.faceData.OrgPoints = landmarks;
  face.faceData.HeadWidthRatio = (landmarks[32] - landmarks[0]).magnitude();
  // Must follow the two assignments above, as faceData is all it is given, and must come before
  // the uses of ExtentionFaceMaskPoints1 below, which this function does not fill itself.
  if (!VeskEditEngine::CalExtendPoints(face.faceData)) {
    why = "the landmarks give no extended points";
    return std::nullopt;
  }
  std::vector<VeskEditEngine::FaceMeshData> meshes(1);
  VeskEditEngine::UpdateMesh(meshes, 0, face.faceData.ExtentionFaceMaskPoints1);
  face.mesh = MeshFromVertices(meshes[0].vertices);
  face.faceMask = RenderFaceMask(*face.mesh, w, h);
  if (face.faceMask.empty()) {
    why = "the face mask could not be rendered (mask images or shader missing)";
    return std::nullopt;
  }
  face.regions = RegionsFromMask(face.faceMask, w, h);
  // The forehead of this sample is mostly covered by hair: its skin is measured below the
  // brows (landmarks 33..42 are their upper edges).
  float browLine = 1e9f;
  // The lowest of the brow points, moved from centred coordinates to rows: -40 in a picture 600
  // high is row 260. With the 3-pixel margin below, rows 258 and up then leave the skin interior.
  for (int i = 33; i <= 42; ++i) browLine = std::min(browLine, landmarks[i].y + h / 2.0f);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (y > browLine - 3) face.regions.skinInterior[size_t(y) * w + x] = false;
    }
  }

  // The face rectangle the component measures skin in: landmarks 0, 31, 15 and the top of
  // the forehead.
  const auto& p = face.faceData.OrgPoints;
  const Vector2 corners[] = {p[0], p[31], p[15], face.faceData.ExtentionFaceMaskPoints1[0]};
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const Vector2 c : corners) {
    minX = std::min(minX, c.x), maxX = std::max(maxX, c.x), minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
  }
  // Normalises to 0..1 from centred pixels: minX = -100 and maxX = 100 in a width of 800 give x =
  // 0.375 and width 0.25. The size is limited to what remains beyond x and y, so the far edges
  // stay inside the picture.
  const float x = std::clamp((minX + w / 2.0f) / w, 0.0f, 1.0f), y = std::clamp((minY + h / 2.0f) / h, 0.0f, 1.0f);
  face.analysisRect = {x, y, std::clamp((maxX - minX) / w, 0.0f, 1 - x), std::clamp((maxY - minY) / h, 0.0f, 1 - y)};
  return face;
}

// --- StageRig ----------------------------------------------------------------------------

struct StageRig::Gpu {
  // One buffer serves all the Run methods, so each clears it before recording. Otherwise commands
  // from an earlier run would be replayed against output textures that died with that call.
  vesk::CommandBuffer commands{"skin test"};
};

// Uploads the picture and mask and prepares the textures that the Prepare methods hand out. The
// Bilateral and GuassBlur shaders are looked up from the source assets, which is why the override
// directory is set first.
StageRig::StageRig(const Face& face)
    : gpu_(std::make_unique<Gpu>()), face_(face), width_(face.picture.width), height_(face.picture.height) {
  UseSourceAssets();
  source_ = std::make_unique<vesk::RenderTexture>(width_, height_);
  auto picture = Upload(face.picture);
  vesk::Graphics::Blit(picture.get(), source_.get());

  // The 400-wide copies, made as the component makes them.
  const int smallHeight = height_ * 400 / width_;
  bilateral_ = std::make_unique<vesk::RenderTexture>(400, smallHeight);
  blurred_ = std::make_unique<vesk::RenderTexture>(400, smallHeight);
  vesk::Material bilateralMaterial(vesk::Shader::Find("VeskEditEngine/IDPhoto/Shader/Bilateral"));
  vesk::Material gaussMaterial(vesk::Shader::Find("VeskEditEngine/IDPhoto/Shader/GuassBlur"));
  bilateralMaterial.SetFloat("_BlurRadius", 400 * 0.00375f);
  bilateralMaterial.SetVector("_TextrueSize", Vector4{1.0f / 400, 1.0f / smallHeight, 1, 1});
  vesk::RenderTexture* t = vesk::RenderTexture::GetTemporary(400, smallHeight);
  // The bilateral copy is made first and then blurred in three passes, 1, 2 and 0. The temporary
  // texture lets the passes alternate, so that no pass reads the texture it writes, and bilateral_
  // itself keeps its unblurred result.
  vesk::Graphics::Blit(source_.get(), bilateral_.get(), &bilateralMaterial, 0);
  vesk::Graphics::Blit(bilateral_.get(), blurred_.get(), &gaussMaterial, 1);
  vesk::Graphics::Blit(blurred_.get(), t, &gaussMaterial, 2);
  vesk::Graphics::Blit(t, blurred_.get(), &gaussMaterial, 0);
  vesk::RenderTexture::ReleaseTemporary(t);
  vesk::RenderTexture::SetActive(nullptr);

  faceMask_ = Upload(face.faceMask);
}

// Defined here, where Gpu is a complete type, because destroying the unique_ptr that holds it
// requires that.
StageRig::~StageRig() = default;

float StageRig::blurWidth() const {
  // The short side relative to 960, with 60 percent of the deviation applied: 960 gives 1, 480
  // gives 0.7 and 1920 gives 1.6.
  const float s = std::max(0.0f, float(std::min(width_, height_)) / 960.0f);
  return 1 + (s - 1) * 0.6f;
}

void StageRig::PrepareSoftSkin(VeskEditEngine::IDPhoto::IDPhotoSoftSkin& stage) {
  stage.Prepare(source_.get(), bilateral_.get(), blurred_.get(), blurWidth());
  stage.SetFaceMaskTexture(faceMask_.get());
  if (face_.mesh) stage.SetFaceRegion(VeskEditEngine::IDPhoto::IDPhotoSoftSkin::FaceRegion(*face_.mesh, width_, height_));
  VeskCommomAlgo::ALGO_Skin analyser(source_.get(), face_.analysisRect);
  // Computed in its own statement so that it runs before CalSkinColorAdjust on the same analyser;
  // as two arguments of one call their order would be unspecified.
  const auto average = analyser.CalAvgSoftSkin();
  stage.SetALGOParames(average, analyser.CalSkinColorAdjust());
}

void StageRig::PrepareFaceOptimize(VeskEditEngine::IDPhoto::IDPhotoFaceOptimize& stage) {
  // The blurred copy comes before the bilateral one here, the reverse of the soft skin stage.
  // kHalfFar is the depth that RunThroughCamera's far plane is set for.
  stage.Prepare(blurred_.get(), bilateral_.get(), face_.mesh.get(), face_.faceData, kHalfFar);
  stage.SetFaceMaskTexture(faceMask_.get());
  VeskCommomAlgo::ALGO_Skin analyser(source_.get(), face_.analysisRect);
  stage.SetALGOParames(analyser.CalAvgSoftSkin());
}

// Runs the recorded commands directly, without a camera, and writes to a separate target, so
// source_ stays intact for further runs.
Image StageRig::RunSoftSkin(VeskEditEngine::IDPhoto::IDPhotoSoftSkin& stage) {
  vesk::RenderTexture output(width_, height_);
  gpu_->commands.Clear();
  stage.Repaint(gpu_->commands, source_.get(), &output);
  vesk::Graphics::ExecuteCommandBuffer(gpu_->commands);
  return ReadBack(output);
}

// Goes through RunThroughCamera because the stage works with the face mesh in canvas space. The
// stage draws into `input` while source_ is passed as a separate texture; compare
// RunFaceOptimizeInPlace, where one texture has both roles.
Image StageRig::RunFaceOptimize(VeskEditEngine::IDPhoto::IDPhotoFaceOptimize& stage) {
  // As in the pipeline: the target already holds the picture the mesh reads.
  vesk::RenderTexture input(width_, height_);
  vesk::Graphics::Blit(source_.get(), &input);
  vesk::RenderTexture::SetActive(nullptr);
  gpu_->commands.Clear();
  stage.Repaint(gpu_->commands, &input, source_.get());
  RunThroughCamera(gpu_->commands, width_, height_);
  return ReadBack(input);
}

// Hands the stage a ChainTextures that answers every read and write with one target and reports
// every image as held. `textures` and `input` live until the camera has run, as the recorded
// commands may still refer to them.
Image StageRig::RunFaceOptimizeInPlace(VeskEditEngine::IDPhoto::IDPhotoFaceOptimize& stage) {
  using VeskEditEngine::IDPhoto::ChainImage;
  // One target is both the made-up picture read and the retouched one written.
  struct InPlace final : VeskEditEngine::IDPhoto::ChainTextures {
    vesk::RenderTexture* target;
    vesk::Texture* Read(ChainImage) const override { return target; }
    vesk::RenderTexture* Write(ChainImage) const override { return target; }
    bool Holds(ChainImage) const override { return true; }
  };
  vesk::RenderTexture input(width_, height_);
  vesk::Graphics::Blit(source_.get(), &input);
  vesk::RenderTexture::SetActive(nullptr);
  gpu_->commands.Clear();
  InPlace textures;
  textures.target = &input;
  stage.Record(gpu_->commands, textures);
  RunThroughCamera(gpu_->commands, width_, height_);
  return ReadBack(input);
}

// --- Measures ----------------------------------------------------------------------------

float Luma(const Image& image, int x, int y) {
  // Rec. 601 weights on 0..255 values. They add up to 1, so a grey of 128 stays 128; pure red
  // gives about 76.
  const uint8_t* p = image.pixel(x, y);
  return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

float Saturation(const Image& image, int x, int y) {
  const uint8_t* p = image.pixel(x, y);
  const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
  // HSV saturation, 0..1: (200, 150, 100) gives 100 / 200 = 0.5. Black is answered apart to avoid
  // dividing by zero.
  return mx == 0 ? 0.0f : float(mx - mn) / mx;
}

// Sums the squared difference between luma and its Gaussian blur over the region. It is a sum, not
// a mean, so compare values taken over the same region. The blur covers the whole picture, so
// pixels just outside the region still influence those at its edge.
double HighFrequencyEnergy(const Image& image, const Region& region) {
  const int w = image.width, h = image.height;
  constexpr int kRadius = 6;
  constexpr double kSigma = 2.0;
  double kernel[2 * kRadius + 1], total = 0;
  for (int i = -kRadius; i <= kRadius; ++i) total += kernel[i + kRadius] = std::exp(-i * i / (2 * kSigma * kSigma));
  // Normalised so that a flat area blurs to itself and contributes no energy.
  for (double& k : kernel) k /= total;
  std::vector<double> y(size_t(w) * h), tmp(y.size()), blur(y.size());
  for (int yy = 0; yy < h; ++yy) {
    for (int x = 0; x < w; ++x) y[size_t(yy) * w + x] = Luma(image, x, yy);
  }
  for (int yy = 0; yy < h; ++yy) {
    for (int x = 0; x < w; ++x) {
      double s = 0;
      // The two-dimensional blur is split into a pass along rows and one along columns, 13 samples
      // each instead of 169. Clamped indices repeat the border pixels.
      for (int i = -kRadius; i <= kRadius; ++i) s += kernel[i + kRadius] * y[size_t(yy) * w + std::clamp(x + i, 0, w - 1)];
      tmp[size_t(yy) * w + x] = s;
    }
  }
  for (int yy = 0; yy < h; ++yy) {
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = -kRadius; i <= kRadius; ++i) s += kernel[i + kRadius] * tmp[size_t(std::clamp(yy + i, 0, h - 1)) * w + x];
      blur[size_t(yy) * w + x] = s;
    }
  }
  double energy = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    if (region[i]) energy += (y[i] - blur[i]) * (y[i] - blur[i]);
  }
  return energy;
}

// Sums squared luma differences across two pixels, not halved: a ramp of 10 levels per pixel adds
// 20 * 20 = 400 per pixel. The picture's outermost pixels are left out for want of a neighbour.
double GradientEnergy(const Image& image, const Region& region) {
  double energy = 0;
  for (int y = 1; y + 1 < image.height; ++y) {
    for (int x = 1; x + 1 < image.width; ++x) {
      if (!region[size_t(y) * image.width + x]) continue;
      const double gx = Luma(image, x + 1, y) - Luma(image, x - 1, y);
      const double gy = Luma(image, x, y + 1) - Luma(image, x, y - 1);
      energy += gx * gx + gy * gy;
    }
  }
  return energy;
}

vesk::Vector3 MeanColour(const Image& image, const Region& region) {
  double sum[3] = {0, 0, 0};
  size_t n = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!region[size_t(y) * image.width + x]) continue;
      for (int c = 0; c < 3; ++c) sum[c] += image.pixel(x, y)[c];
      ++n;
    }
  }
  // An empty region divides by 1 instead of 0 and gives black. Otherwise the result is in 0..255.
  n = std::max<size_t>(n, 1);
  return {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)};
}

// Averages f(x, y) over the region. `width` has to be that of the picture the region was made for,
// as it recovers the coordinates: index 250 at width 100 is (50, 2). An empty region gives 0.
double Mean(const Region& region, int width, const std::function<double(int, int)>& f) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < region.size(); ++i) {
    if (!region[i]) continue;
    sum += f(int(i % width), int(i / width));
    ++n;
  }
  return n ? sum / n : 0;
}

// Largest difference in any one channel, alpha included, over pixels at the same place; b has to
// cover a's size. An empty region vector means the whole picture, unlike a region whose entries
// are all false, which gives 0.
int MaxDifference(const Image& a, const Image& b, const Region& region) {
  int largest = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!region.empty() && !region[size_t(y) * a.width + x]) continue;
      for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]));
    }
  }
  return largest;
}

// The level itself counts as inside, so Above(map, 1.0f) still selects full coverage.
Region Above(const Map& map, float level) {
  Region r(map.v.size());
  for (size_t i = 0; i < r.size(); ++i) r[i] = map.v[i] >= level;
  return r;
}

Region And(const Region& a, const Region& b) {
  Region r(a.size());
  for (size_t i = 0; i < r.size(); ++i) r[i] = a[i] && b[i];
  return r;
}

size_t Count(const Region& region) { return size_t(std::count(region.begin(), region.end(), true)); }

Image SideBySide(const Image& a, const Image& b) {
  Image out{a.width + b.width, std::max(a.height, b.height), {}};
  // Opaque white fills the rows that the shorter image does not reach. Both images start at row 0.
  out.rgba.assign(size_t(out.width) * out.height * 4, 255);
  for (int y = 0; y < a.height; ++y) std::copy_n(a.pixel(0, y), a.width * 4, out.pixel(0, y));
  for (int y = 0; y < b.height; ++y) std::copy_n(b.pixel(0, y), b.width * 4, out.pixel(a.width, y));
  return out;
}

// Enlarges by repeating pixels, without smoothing, so single pixels stay visible: with zoom 3,
// output columns 0 to 2 show source column x0. Coordinates outside the image repeat its edge
// pixels, which keeps the output size at w * zoom by h * zoom.
Image Crop(const Image& image, int x0, int y0, int w, int h, int zoom) {
  Image out{w * zoom, h * zoom, std::vector<uint8_t>(size_t(w) * h * zoom * zoom * 4)};
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int sx = std::clamp(x0 + x / zoom, 0, image.width - 1), sy = std::clamp(y0 + y / zoom, 0, image.height - 1);
      std::copy_n(image.pixel(sx, sy), 4, out.pixel(x, y));
    }
  }
  return out;
}

}  // namespace skin_test
