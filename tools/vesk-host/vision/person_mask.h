#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision {

// The GrabCut person mask of a portrait, the fallback when the network is unavailable: 8-bit, the picture's size, 255 = person, with a soft edge.
//
// How: GrabCut on a copy at most kPersonMaskWorkSide pixels long, seeded by a
// head-and-shoulders prior built from each face's landmarks (definitely person: the face
// core, the neck and a block of torso below the chin; definitely background: the band
// above the head and the sides of the picture above the shoulders; probably person: a
// head ellipse and a widening torso; probably background: the rest). The cut is cleaned
// (only regions joined to a face's seed are kept, pinholes are filled) and brought back to
// full size by a fast guided filter steered by the full-size picture, which gives the edge
// its softness and makes it follow the picture's own edges.
//
// Limits, honestly: the prior assumes an upright head-and-shoulders portrait; colour
// models cannot separate a person from background of the same colours (busy or
// person-coloured backgrounds leak in, dark clothes against dark backgrounds bleed out);
// fine hair becomes a smooth soft edge, not strands; hands, raised arms, held objects and
// anything outside the prior are decided by colour alone and often wrong; a second person
// without a detected face is background.
constexpr int kPersonMaskWorkSide = 640;

// False with `error` set when there is no face to seed from or the picture is unusable.
bool ComputeGrabCutPersonMask(const cv::Mat& bgr, const std::vector<FaceLandmarks>& faces, cv::Mat& mask,
                               std::string& error);

}  // namespace vesk::host::vision
