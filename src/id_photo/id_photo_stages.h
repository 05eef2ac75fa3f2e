#pragma once

namespace VeskEditEngine::IDPhoto {

class IDPhotoChain;
class IDPhotoChangeBackground;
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

  bool complete() const { return Preprocessing && SoftSkin && FaceOptimize && ChangeBackground && Sticker; }
};

// The chain in order, one line a stage. Levels run before it, once per preparation,
// on the working image itself. The saved picture is composed with every run, so a save
// only reads it back.
void DeclareIDPhotoChain(IDPhotoChain& chain, const IDPhotoStages& stages, IDPhotoFinalComposite& finalComposite);

}  // namespace VeskEditEngine::IDPhoto
