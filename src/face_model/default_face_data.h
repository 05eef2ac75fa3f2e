#pragma once

#include <array>

namespace VeskEditEngine {

// The built-in face tables, constant data made by tools/facemesh from the canonical face
// (tools/facemesh/README.md explains the layouts; tests/face_model checks their
// invariants). Constant-initialised, so they are ready before any code runs.
struct DefaultFaceData {
  // Face mesh: texture coordinate (u, v) of vertex i at 2i, 2i + 1. The canonical, upright
  // face layout: forehead at high v, chin at low v, the side of landmark 0 at low u;
  // u spans 0.2380 .. 0.7464 and v 0.2848 .. 0.7817.
  static const std::array<float, 1224> uvs;
  // Face mesh: 1174 triangles over all 612 vertices, each clockwise in texture space.
  static const std::array<int, 3522> triangles;
  // Extended point j becomes face-mesh vertex defaultVertexs[j]: a permutation of 0..611.
  static const std::array<int, 612> defaultVertexs;
  // Deformation model mesh: the canonical coordinate of vertex k (281 vertices) at
  // 2k, 2k + 1, all in 0..1, with the outer corners at vertices 0 (0, 1), 1 (1, 0),
  // 2 (1, 1) and 3 (0, 0).
  static const std::array<float, 562> model_mesh_uvs;
  // Deformation model mesh: 552 triangles, clockwise in the canonical coordinates.
  static const std::array<int, 1656> model_mesh_triangles;
};

}  // namespace VeskEditEngine
