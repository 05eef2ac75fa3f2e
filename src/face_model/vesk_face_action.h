#pragma once

namespace VeskEditEngine {

// Expression flags of a face. The engine only carries them; nothing in it sets them.
class VeskFaceAction {
 public:
  bool IsLeftEyeOpen = true;
  bool IsRightEyeOpen = true;
  bool IsLeftEyeBlink = false;
  bool IsRightEyeBlink = false;
  bool IsMouseOpen = false;
  bool IsMousePout = false;
  bool IsSmile = false;
  bool IsEyebrowUp = false;
  bool IsHeadShake = false;
  bool IsHeadNod = false;

  bool operator==(const VeskFaceAction&) const = default;
};

}  // namespace VeskEditEngine
