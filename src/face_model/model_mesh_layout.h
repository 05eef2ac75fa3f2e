#pragma once

#include <array>

namespace VeskEditEngine {

// The deformation model mesh's vertices: vertex k stands for control point
// kModelMeshControlPoints[k] of the reshaping stage. Control points 0..276 are the 277
// reshaping points (IDPhotoCommon::ExtendsFacePoints) with 104 and 105 replaced, and
// 277..282 are added: all eight on a circle around point 45 (the middle of the nose
// bridge), in the directions, with d from the left to the right pupil and n = d turned a
// quarter turn counter-clockwise (unit vectors):
//   104 n - d   105 d + n   277 d - n   278 -d - n   279 n   280 d   281 -n   282 -d
// Every control point except the cheek points 155 and 156 has one vertex.
//
// The canonical coordinates (DefaultFaceData::model_mesh_uvs), where masks sampled through
// the second texture coordinate are authored: the canonical face's reshaping points by one
// upright similarity, point 45 at (0.5, 0.5), the farthest of them 0.38 from it along an
// axis; the diagonal circle points at the unit square's corners, the others at its edge
// midpoints (tools/facemesh/README.md).
constexpr int kModelMeshVertexCount = 281;
constexpr int kModelMeshTriangleCount = 552;
constexpr std::array<int, kModelMeshVertexCount> kModelMeshControlPoints = {
    104, 277, 105, 278, 42,  188, 187, 32,  31,  121, 30,  186, 185, 29,  28,  184, 183, 182, 26,  24,
    25,  180, 179, 23,  178, 177, 21,  20,  19,  93,  17,  18,  13,  14,  15,  16,  176, 175, 174, 172,
    173, 171, 170, 157, 158, 0,   159, 2,   1,   160, 161, 3,   4,   5,   162, 163, 164, 165, 85,  86,
    87,  88,  89,  149, 100, 154, 91,  101, 99,  148, 147, 146, 145, 97,  96,  150, 95,  103, 151, 102,
    152, 98,  94,  153, 92,  84,  8,   9,   10,  11,  12,  166, 167, 168, 169, 33,  34,  64,  65,  66,
    36,  112, 52,  57,  208, 114, 53,  115, 72,  116, 54,  74,  73,  119, 56,  55,  78,  130, 43,  67,
    37,  35,  111, 38,  68,  69,  39,  40,  70,  41,  71,  211, 61,  219, 127, 62,  76,  128, 77,  212,
    60,  75,  213, 59,  63,  264, 133, 79,  90,  22,  27,  49,  50,  51,  83,  137, 81,  46,  48,  82,
    47,  136, 80,  6,   7,   132, 45,  135, 131, 44,  134, 214, 280, 279, 282, 281, 107, 189, 106, 110,
    109, 108, 192, 194, 193, 191, 190, 181, 195, 199, 203, 118, 204, 200, 201, 205, 209, 196, 197, 198,
    202, 206, 120, 226, 263, 218, 125, 217, 225, 224, 220, 223, 215, 123, 124, 216, 238, 242, 237, 241,
    236, 240, 235, 239, 227, 231, 232, 228, 229, 233, 230, 234, 243, 244, 245, 246, 142, 141, 139, 140,
    143, 253, 254, 255, 256, 257, 259, 258, 260, 252, 249, 248, 247, 250, 251, 138, 144, 210, 262, 261,
    113, 207, 117, 126, 122, 58,  222, 129, 221, 270, 269, 268, 267, 265, 266, 272, 271, 274, 273, 275,
    276};

}  // namespace VeskEditEngine
