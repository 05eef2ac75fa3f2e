// Full-target blit of a 1080 x 1920 RGBA8 picture through the plain copy shader, each
// one finished on the GPU, reported as a ratio to a memcpy of the same bytes measured in
// the same run; and a brush-like list of 400 small stamps with per-stamp values, against
// the same draws made with bare GL calls. Outputs are checked after timing, so a fast
// wrong path fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gl/egl_context.h"
#include "platform/gl/draw_ops.h"
#include "platform/gl/framebuffer_ops.h"
#include "platform/gl/program_ops.h"
#include "platform/gl/state.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/resources/resources.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080, kHeight = 1920;
// The braces make the first operand a size_t, so the whole product is computed in that type: 1080
// * 1920 * 4 = 8,294,400 bytes, four per RGBA8 pixel.
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Median time of one memcpy of kBytes, the limit the blit is held against.
double MemcpySeconds() {
  // Both buffers are written here, before any timing, so the first timed copy does not also pay
  // for touching fresh pages.
  std::vector<uint8_t> from(kBytes, 7), to(kBytes);
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), kBytes);
    // Nothing reads the copied bytes, so without these two barriers the compiler could drop the
    // memcpy and the loop would time nothing.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    times.push_back(Seconds(start, Clock::now()));
  }
  std::sort(times.begin(), times.end());
  // With 15 sorted samples this is index 7, the middle one, so a few runs disturbed by the system
  // do not move the result.
  return times[times.size() / 2];
}

void BM_BlitCopy1080x1920(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    // The textures live in an inner block so that they are destroyed before the cached resources
    // are released and before the context, declared outside it, goes away.
    Texture2D picture(kWidth, kHeight);
    auto pixels = picture.GetRawTextureData();
    // Keeps bits 24 to 31 of the product, which gives varied bytes: i = 1 yields 0x9E and i = 2
    // yields 0x3C. With a constant fill the final comparison could not notice misplaced pixels.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    picture.Apply();
    RenderTexture source(kWidth, kHeight), dest(kWidth, kHeight);
    // The picture is moved into a render texture first, so the timed blits run from one render
    // texture to another.
    Graphics::Blit(&picture, &source);

    for (int i = 0; i < 3; ++i) Graphics::Blit(&source, &dest);  // warm up: compile, allocate
    // Drains the warm-up work so that it overlaps neither the memcpy measurement nor the first
    // timed blit.
    Graphics::Finish();

    const double memcpySeconds = MemcpySeconds();
    double total = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      Graphics::Blit(&source, &dest);
      // GL calls may return before the GPU has done the work, so the wait belongs inside the timed
      // span; without it the clock would stop at submission.
      Graphics::Finish();
      const double t = Seconds(start, Clock::now());
      // The benchmark is registered with UseManualTime, so this value is what gets reported, and
      // each iteration has to set it.
      state.SetIterationTime(t);
      total += t;
    }

    Texture2D check(kWidth, kHeight);
    RenderTexture::SetActive(&dest);
    check.ReadPixels({0, 0, kWidth, kHeight}, 0, 0);
    // ReadPixels takes its data from the active target. It is reset here so that dest is not still
    // active when the block destroys it.
    RenderTexture::SetActive(nullptr);
    // The three-iterator form checks no second length; it relies on check having the same
    // dimensions as picture.
    if (!std::equal(pixels.begin(), pixels.end(), check.GetRawTextureData().begin())) {
      state.SkipWithError("blit output differs from its source");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
    // Mean blit time over median memcpy time: a value of 2 means that one finished blit takes as
    // long as two copies of the same bytes.
    state.counters["ratio_to_memcpy"] = total / static_cast<double>(state.iterations()) / memcpySeconds;
    state.counters["memcpy_ms"] = memcpySeconds * 1e3;
  }
  Graphics::ReleaseCachedResources();
}
BENCHMARK(BM_BlitCopy1080x1920)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kStamps = 400, kCanvas = 512;

// Holds no version or precision line, because each path puts its own header in front. Sharing the
// text gives both paths the same work per pixel.
constexpr const char* kStampFragment = R"(
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
)";

// Lays the stamps on a 20 x 20 grid with steps of 0.1 from -0.95 to 0.95; the row uses integer
// division. Stamp 45 is column 5, row 2, so it lands at (-0.45, -0.75). The peer uses this matrix
// as its whole mvp, so these are clip-space positions.
Matrix4x4 StampMatrix(int i) {
  const float x = (i % 20) / 10.0f - 0.95f, y = (i / 20) / 10.0f - 0.95f;
  return Matrix4x4::Translate({x, y, 0}) * Matrix4x4::Scale({0.03f, 0.03f, 1});
}

// Red follows the column and green the row, so no two stamps share a colour and a mixed-up value
// shows in the comparison. Stamp 399 gets (1, 1, 0.5, 1).
Color StampColor(int i) { return {(i % 20) / 19.0f, (i / 20) / 19.0f, 0.5f, 1}; }

std::vector<uint8_t> ReadAll(RenderTexture& target) {
  Texture2D out(kCanvas, kCanvas);
  RenderTexture::SetActive(&target);
  out.ReadPixels({0, 0, kCanvas, kCanvas}, 0, 0);
  RenderTexture::SetActive(nullptr);
  auto raw = out.GetRawTextureData();
  // The bytes are copied into the returned vector because the raw view refers to out, which is
  // destroyed on return.
  return {raw.begin(), raw.end()};
}

void BM_StampList400(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    auto shader = Shader::FromSource("Bench/Stamp", std::string("#vertex\n"
                                                                "void main() { gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0); }\n"
                                                                "#fragment\n") + kStampFragment);
    Material material(shader);
    auto quad = Mesh::CreateQuad();
    RenderTexture engineTarget(kCanvas, kCanvas), peerTarget(kCanvas, kCanvas);
    // One block is overwritten for every stamp, so the colours are right only if DrawMesh takes
    // the values while recording. The list is recorded once, outside the timed loop, which then
    // measures execution alone.
    MaterialPropertyBlock block;
    CommandBuffer commands("stamps");
    commands.SetRenderTarget(&engineTarget);
    commands.ClearRenderTarget(false, true, Color::black());
    for (int i = 0; i < kStamps; ++i) {
      block.SetColor("_Color", StampColor(i));
      commands.DrawMesh(quad.get(), StampMatrix(i), &material, 0, 0, &block);
    }

    // The peer: one program, one uniform pair and one draw call per stamp.
    std::string error;
    // Ties the attribute to the location the mesh uses, so the quad's vertex data also feeds the
    // peer program.
    const gl::AttributeBinding attributes[] = {{"vesk_Position", Mesh::kPositionLocation}};
    auto peer = gl::BuildProgram(
        "#version 300 es\nin vec3 vesk_Position;\nuniform mat4 mvp;\n"
        "void main() { gl_Position = mvp * vec4(vesk_Position, 1.0); }\n",
        std::string("#version 300 es\nprecision highp float;\n") + kStampFragment, attributes, error);
    if (!peer) {
      state.SkipWithError(error.c_str());
      return;
    }
    int mvp = -1, color = -1;
    // Any uniform not called mvp is taken as the colour. This holds because the peer program
    // declares just two; another uniform would need a name test of its own.
    for (const auto& u : peer->uniforms) (u.name == "mvp" ? mvp : color) = u.location;
    auto drawPeer = [&] {
      RenderTexture::SetActive(&peerTarget);
      gl::Clear(true, false, 0, 0, 0, 1);
      gl::state::SetBlend({});
      gl::state::UseProgram(peer->program.id());
      // Called once per pass, since all stamps share the quad and its index count.
      const int indices = quad->PrepareDraw();
      for (int i = 0; i < kStamps; ++i) {
        const Matrix4x4 m = StampMatrix(i);
        const Color c = StampColor(i);
        const float rgba[4] = {c.r, c.g, c.b, c.a};
        gl::SetUniformMatrix4(mvp, m.m.data(), 1);
        gl::SetUniformFloats(color, gl::UniformType::Vec4, rgba, 1);
        gl::DrawTriangles(indices);
      }
      // Part of the lambda, so the peer's times include the GPU work, as the engine's do.
      Graphics::Finish();
    };

    for (int i = 0; i < 3; ++i) {  // warm up both paths
      Graphics::ExecuteCommandBuffer(commands);
      drawPeer();
    }
    std::vector<double> peerTimes;
    for (int i = 0; i < 15; ++i) {
      const auto start = Clock::now();
      drawPeer();
      peerTimes.push_back(Seconds(start, Clock::now()));
    }
    std::sort(peerTimes.begin(), peerTimes.end());
    const double peerSeconds = peerTimes[peerTimes.size() / 2];

    double total = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      Graphics::ExecuteCommandBuffer(commands);
      Graphics::Finish();
      const double t = Seconds(start, Clock::now());
      state.SetIterationTime(t);
      total += t;
    }
    // Each path clears to black and redraws all its stamps on every pass, so the two canvases can
    // be compared byte for byte.
    if (ReadAll(engineTarget) != ReadAll(peerTarget)) state.SkipWithError("stamps differ from the bare GL peer");
    state.counters["stamps_per_second"] = benchmark::Counter(double(kStamps) * state.iterations() / total);
    // Below 1 means the recorded list ran faster than the bare calls. The engine side is a mean,
    // the peer a median of 15.
    state.counters["ratio_to_bare_gl"] = total / static_cast<double>(state.iterations()) / peerSeconds;
  }
  Graphics::ReleaseCachedResources();
}
BENCHMARK(BM_StampList400)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
