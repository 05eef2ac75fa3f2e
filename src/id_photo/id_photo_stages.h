#pragma once

namespace VeskEditEngine::Brush {
class KalBrush;
}

namespace VeskEditEngine::IDPhoto {

class IDPhotoChain;
class IDPhotoChangeBackground;
class IDPhotoFaceOptimize;
class IDPhotoFinalComposite;
class IDPhotoMakeup;
class IDPhotoMakeupStage;
class IDPhotoPreprocessing;
class IDPhotoSoftSkin;
class IDPhotoSticker;

// The stage components on the ID-photo template, handed to IDPhotoMain by the template,
// and the mask brush's stroke engine beside them.
struct IDPhotoStages {
  IDPhotoPreprocessing* Preprocessing = nullptr;
  IDPhotoSoftSkin* SoftSkin = nullptr;
  IDPhotoMakeup* Makeup = nullptr;
  IDPhotoFaceOptimize* FaceOptimize = nullptr;
  IDPhotoChangeBackground* ChangeBackground = nullptr;
  IDPhotoSticker* Sticker = nullptr;
  Brush::KalBrush* ColorBrush = nullptr;

  bool complete() const {
    return Preprocessing && SoftSkin && Makeup && FaceOptimize && ChangeBackground && Sticker && ColorBrush;
  }
};

// Stages IDPhotoMain makes itself rather than finding them on the template.
struct IDPhotoOwnStages {
  IDPhotoMakeupStage& makeup;
  IDPhotoFinalComposite& finalComposite;
};

// The chain in order, one line a stage. Levels run before it, once per preparation,
// on the working image itself. The saved picture is composed with every run, so a save
// only reads it back.
void DeclareIDPhotoChain(IDPhotoChain& chain, const IDPhotoStages& stages, const IDPhotoOwnStages& own);

}  // namespace VeskEditEngine::IDPhoto
