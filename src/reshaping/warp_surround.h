#pragma once

#include <memory>

namespace vesk {
class Mesh;
}

namespace VeskEditEngine::IDPhoto {

// The picture outside the warp mesh's outer ring, as a mesh in the warp mesh's own
// coordinates (positions and texture coordinates), so that the two together cover the
// whole target once: the stage draws the warp over the face and this copy around it
// instead of copying the whole picture first and drawing the face over the copy.
//
// The ring's vertices are the warp mesh's vertices on the canonical square's border
// (second texture channel); they never move, and the surround uses the same positions, so
// the seam is watertight. Its second texture channel is the canonical corner, where the
// warp shader holds every vertex still. Each wedge between two neighbouring ring
// vertices, seen from the ring's centre, is a convex piece (the wedge, the target's
// rectangle and the outside of the ring's edge intersect), fanned into triangles.
// Returns null when the mesh has no ring to surround.
std::unique_ptr<vesk::Mesh> WarpSurroundMesh(const vesk::Mesh& warpMesh);

}  // namespace VeskEditEngine::IDPhoto
