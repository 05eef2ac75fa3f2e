// Prints the faces of a photo in the host's form (the form the engine receives): per
// face the pose and 106 landmark pairs normalised to 0..1 along the picture's texture
// axes, (0, 0) at the bottom left, y up. Used once to capture the real landmarks the face
// tables are built from; see README.md.
//   facemesh-landmarks PHOTO > data/portrait_landmarks.txt
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "vision/face_landmarks.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: facemesh-landmarks PHOTO\n");
    return 2;
  }
  const cv::Mat picture = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (picture.empty()) {
    std::fprintf(stderr, "facemesh-landmarks: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<vesk::host::vision::FaceLandmarks> faces;
  std::string error;
  if (!vesk::host::vision::DetectFaceLandmarks(picture, faces, error)) {
    std::fprintf(stderr, "facemesh-landmarks: %s\n", error.c_str());
    return 1;
  }
  if (faces.empty()) {
    std::fprintf(stderr, "facemesh-landmarks: no face in %s\n", argv[1]);
    return 1;
  }
  const auto host = vesk::host::vision::ToHostFaces(faces, picture.size());
  std::printf("size %d %d\n", picture.cols, picture.rows);
  std::printf("pose %.6f %.6f %.6f\n", host[0].yaw, host[0].pitch, host[0].roll);
  for (int i = 0; i < vesk::host::vision::kLandmarkCount; ++i)
    std::printf("%d %.6f %.6f\n", i, host[0].points[2 * i], host[0].points[2 * i + 1]);
  return 0;
}
