#pragma once

namespace vesk {

// Graphics objects alive right now; with gl::LiveObjects() a test can prove that a
// clean-up leaves nothing behind.
struct GraphicsLiveCounts {
  int renderTextures = 0, textures2D = 0, materials = 0, meshes = 0, shaders = 0;
  int total() const { return renderTextures + textures2D + materials + meshes + shaders; }
  bool operator==(const GraphicsLiveCounts&) const = default;
};
GraphicsLiveCounts GraphicsLiveObjects();

namespace detail {
enum class LiveKind { RenderTexture, Texture2D, Material, Mesh, Shader };
void CountLive(LiveKind kind, int delta);
}  // namespace detail

}  // namespace vesk
