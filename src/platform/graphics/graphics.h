#pragma once

#include <cstdint>

#include "platform/math/vector.h"

namespace vesk {

class CommandBuffer;
class Material;
class RenderTexture;
class Texture;

// Immediate drawing and the engine-wide graphics settings.
class Graphics {
 public:
  // Draws a full-target quad into `dest` (null: the screen) with `material` (null: a
  // plain copy), `source` bound as "_MainTex" (the material's main texture becomes
  // `source`). Pass -1 draws every pass in order. Leaves `dest` as the active target.
  // Source and destination may be the same target.
  static void Blit(Texture* source, RenderTexture* dest, Material* material = nullptr, int pass = -1);
  // `dest` becomes `source` exactly: a framebuffer blit when both are render targets of one
  // size and format (texture_copy.h), else the plain copy quad. Leaves `dest` active.
  static void Copy(Texture* source, RenderTexture* dest);

  // Runs a command list now, into the active target, with an identity view-projection
  // (mesh positions are clip coordinates). The active target is unchanged afterwards.
  static void ExecuteCommandBuffer(const CommandBuffer& commands);

  // The screen: on Linux an off-screen target the engine owns; null means the default
  // framebuffer (Android), whose size SetScreenSize gives.
  static void SetScreenTarget(RenderTexture* target);
  static RenderTexture* screenTarget();
  static void SetScreenSize(int width, int height);
  static Vector2Int screenSize();

  // The pixel budget the app set for the pictures it hands in (sources, masks, stickers);
  // 0: the decoder's default. Per engine.
  static void SetMaxImagePixels(int64_t pixels);
  static int64_t maxImagePixels();

  // Frees what the graphics layer keeps for itself: the copy material and quad, idle
  // temporaries and the shader cache. Objects still in use elsewhere stay.
  static void ReleaseCachedResources();

  // After foreign GL code ran in our context (host callbacks, render events): resyncs the
  // state cache and rebinds the active target.
  static void ResetState();

  static void Flush();
  static void Finish();
};

}  // namespace vesk
