#include "face_model/test_data.h"

#include <cstddef>

namespace VeskEditEngine {

NativeFacesData TestData(PhotoName selectPhoto) {
  NativeFacesData datas;
  datas.faceCount = 1;
  datas.temperature = 0;
  const auto index = static_cast<int32_t>(selectPhoto);
  if (index >= 0 && index < static_cast<int32_t>(kEditorPoseSamples.size())) {
    const auto& pose = kEditorPoseSamples[static_cast<size_t>(index)];
    NativeFaceDataItem item;
    item.yaw = pose[0];
    item.pitch = pose[1];
    item.roll = pose[2];
    // The id is stored as the row's last float and is cut to an integer here.
    item.faceID = static_cast<int32_t>(pose.back());
    datas.face1 = item;
    datas.face2 = item;
  }
  datas.points.assign(kEditorLandmarkSample.begin(), kEditorLandmarkSample.end());
  return datas;
}

}  // namespace VeskEditEngine
