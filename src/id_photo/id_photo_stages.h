#pragma once

namespace VeskEditEngine::Brush {
class KalBrush;
}

namespace VeskEditEngine::IDPhoto {

class IDPhotoChain;
class IDPhotoMakeup;
class IDPhotoMakeupStage;
class IDPhotoChangeBackground;
class IDPhotoDeformation;
class IDPhotoReshapingStage;
class IDPhotoFaceOptimize;
class IDPhotoFinalComposite;
class IDPhotoPreprocessing;
class IDPhotoSoftSkin;
class IDPhotoSticker;

// The stage components on the ID-photo template, handed to IDPhotoMain by the template.
struct IDPhotoStages {
  IDPhotoPreprocessing* Preprocessing = nullptr;
  IDPhotoSoftSkin* SoftSkin = nullptr;
  IDPhotoFaceOptimize* FaceOptimize = nullptr;
  IDPhotoChangeBackground* ChangeBackground = nullptr;
  IDPhotoSticker* Sticker = nullptr;
  // Optional: without them makeup passes the picture on and the brush mask stays empty.
  IDPhotoMakeup* Makeup = nullptr;
  Brush::KalBrush* ColorBrush = nullptr;
  // Optional: without it the retouched picture and the person mask pass unwarped.
  IDPhotoDeformation* Deformation = nullptr;

  bool complete() const { return Preprocessing && SoftSkin && FaceOptimize && ChangeBackground && Sticker; }
};

// The chain in order, one line a stage. Levels run before it, once per preparation,
// on the working image itself. The saved picture is composed only when a save asks for
// it (one blit before the read-back); a run draws only what the screen shows.
// `makeup` and `reshaping` are null when the template has no such stage.
void DeclareIDPhotoChain(IDPhotoChain& chain, const IDPhotoStages& stages, IDPhotoMakeupStage* makeup,
                         IDPhotoReshapingStage* reshaping, IDPhotoFinalComposite& finalComposite);

}  // namespace VeskEditEngine::IDPhoto
