/*
 * Measures the frame rate and shows it by painting block glyphs into a small texture on a quad.
 * Create builds the quad and its resources in the disabled state, and enabling it starts a fresh
 * count. Update counts frames until the sample period is over, then has Show repaint the texture
 * with the new reading. Place runs on each update too, so the quad keeps to its corner when the
 * screen size changes.
 */
#include "edit_scene/frame_rate_overlay.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/renderer.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/runtime/frame_time.h"
#include "platform/runtime/screen.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine {

namespace {

// A cell is the three glyph columns plus one empty column between characters.
constexpr int kGlyphWidth = 3, kGlyphHeight = 5, kCell = 4;
constexpr size_t kMaxCharacters = 9;  // "999.9 FPS"

// Rows top to bottom, bit 2 the left column.
std::array<uint8_t, kGlyphHeight> Glyph(char c) {
  switch (c) {
    case '0': return {7, 5, 5, 5, 7};
    case '1': return {2, 6, 2, 2, 7};
    case '2': return {7, 1, 7, 4, 7};
    case '3': return {7, 1, 3, 1, 7};
    case '4': return {5, 5, 7, 1, 1};
    case '5': return {7, 4, 7, 1, 7};
    case '6': return {7, 4, 7, 5, 7};
    case '7': return {7, 1, 1, 2, 2};
    case '8': return {7, 5, 7, 5, 7};
    case '9': return {7, 5, 7, 1, 7};
    case '.': return {0, 0, 0, 0, 2};
    case 'F': return {7, 4, 6, 4, 4};
    case 'P': return {6, 5, 6, 4, 4};
    case 'S': return {7, 4, 7, 1, 7};
    // Unknown characters, the space among them, are blank but still take up a cell.
    default: return {0, 0, 0, 0, 0};
  }
}

}  // namespace

FrameRateOverlay& FrameRateOverlay::Create(vesk::SceneObject& owner, int layer) {
  FrameRateOverlay& overlay = owner.AddComponent<FrameRateOverlay>();
  // Switched off while the quad and texture are still null. The callbacks test those pointers, so
  // one that runs this early finds nothing to draw on.
  overlay.SetEnabled(false);
  overlay.quad_ = &vesk::SceneObject::Create(owner, "FrameRateOverlay");
  overlay.quad_->SetActive(false);
  overlay.mesh_ = vesk::Mesh::CreateQuad();
  // Nine cells of 4 plus a left border give 37 pixels across, and five rows plus two borders give
  // 7 down. The last cell's empty column serves as the right border.
  overlay.texture_ = std::make_unique<vesk::Texture2D>(kCell * static_cast<int>(kMaxCharacters) + 1, kGlyphHeight + 2);
  overlay.texture_->name = "FrameRateOverlay";
  // Point filtering keeps the enlarged glyph pixels sharp.
  overlay.texture_->SetFilterMode(vesk::FilterMode::Point);
  overlay.material_ = std::make_unique<vesk::Material>(vesk::Shader::Find(kShader));
  overlay.material_->SetMainTexture(overlay.texture_.get());
  auto& renderer = overlay.quad_->AddComponent<vesk::Renderer>();
  renderer.SetMesh(overlay.mesh_.get());
  renderer.SetSharedMaterial(overlay.material_.get());
  renderer.layer = layer;
  return overlay;
}

FrameRateOverlay::~FrameRateOverlay() = default;

void FrameRateOverlay::DrawText(const std::string& text, vesk::Texture2D& target) {
  const int width = target.width();
  const int height = target.height();
  std::vector<vesk::Color32> pixels(static_cast<size_t>(width) * height, vesk::Color32{0, 0, 0, 140});
  for (size_t i = 0; i < text.size(); ++i) {
    const auto rows = Glyph(text[i]);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int col = 0; col < kGlyphWidth; ++col) {
        // The mask runs 4, 2, 1 from left to right, so a row value of 6 lights the first two
        // columns and leaves the third dark.
        if (!(rows[static_cast<size_t>(row)] & (4 >> col))) continue;
        const int x = 1 + static_cast<int>(i) * kCell + col;
        // In a texture 7 high, glyph row 0 lands on y = 5 and row 4 on y = 1, leaving rows 0 and 6
        // as border.
        const int y = height - 2 - row;  // bottom row first
        // Text too long for the target is cut off here instead of writing into the next row or
        // past the buffer.
        if (x < width && y >= 0) pixels[static_cast<size_t>(y) * width + x] = vesk::Color32{255, 255, 255, 255};
      }
    }
  }
  target.SetPixels32(pixels);
  target.Apply();
}

// The count restarts so that time spent disabled does not lower the first reading, and the empty
// text wipes the old one.
void FrameRateOverlay::OnEnable() {
  sampleStart_ = -1;
  framesInSample_ = 0;
  if (quad_) quad_->SetActive(true);
  Show("");
}

void FrameRateOverlay::OnDisable() {
  if (quad_) quad_->SetActive(false);
}

void FrameRateOverlay::Update() {
  const double now = vesk::Time::unscaledTime();
  // Frames are counted from the first one seen, which only starts the clock.
  if (sampleStart_ < 0) {
    sampleStart_ = now;
    Place();
    return;
  }
  ++framesInSample_;
  const double elapsed = now - sampleStart_;
  if (elapsed >= kSamplePeriod) {
    char buffer[32];
    // Thirty frames in 0.5 seconds read "60.0 FPS". The cap keeps the text within kMaxCharacters,
    // and elapsed is at least the sample period, so the division is never by zero.
    std::snprintf(buffer, sizeof buffer, "%.1f FPS", std::min(999.9, framesInSample_ / elapsed));
    Show(buffer);
    // This frame closes one sample and starts the clock of the next, so it is not counted twice.
    sampleStart_ = now;
    framesInSample_ = 0;
  }
  Place();
}

void FrameRateOverlay::Show(const std::string& text) {
  text_ = text.substr(0, kMaxCharacters);
  if (texture_) DrawText(text_, *texture_);
  Place();
}

void FrameRateOverlay::Place() {
  if (!quad_ || !texture_) return;
  // World units are screen pixels with the origin at the screen centre (the owner, the
  // edit root, sits at the origin unscaled); in front of the canvas quads.
  const float w = static_cast<float>(texture_->width() * kPixelScale);
  const float h = static_cast<float>(texture_->height() * kPixelScale);
  const float sx = static_cast<float>(vesk::Screen::width());
  const float sy = static_cast<float>(vesk::Screen::height());
  quad_->localScale = {w, h, 1};
  // The position is the quad's centre. On a 1080 x 2400 screen the quad is 148 x 28, so x = -540 +
  // 16 + 74 = -450 and y = 1200 - 16 - 14 = 1170.
  quad_->localPosition = {-sx * 0.5f + kMargin + w * 0.5f, sy * 0.5f - kMargin - h * 0.5f, 1};
}

}  // namespace VeskEditEngine
