#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "id_photo/chain_image.h"

namespace vesk {
class CommandBuffer;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

class ChainTextures;

// One step of the ID-photo chain.
//
// A stage declares the named images it reads and the ones it writes (chain_image.h) and
// records its draws from the textures the chain hands it. It never owns, creates or
// picks a render target for its output: the chain plans the targets so that no stage
// overwrites an image a later stage (or the saved picture) still reads, and it records a
// stage again only when the stage's settings or one of its inputs changed.
//
// Adding a stage (reshaping, makeup, ...):
//   1. One class deriving from ChainStage (usually also the vesk::Component that lives on
//      the ID-photo template and holds the stage's materials):
//        Declaration Declare() const override {
//          return {"reshaping", {ChainImage::Retouched, ChainImage::PersonMask},
//                               {ChainImage::Warped, ChainImage::WarpedMask}};
//        }
//        void Record(vesk::CommandBuffer& cb, const ChainTextures& t) override {
//          cb.Blit(t.Read(ChainImage::Retouched), t.Write(ChainImage::Warped), material);
//          ...
//        }
//      Every setter that changes what the stage draws calls MarkChanged(); the component
//      then asks for a repaint as the host's message says, and the chain records this
//      stage and everything after it at the next frame.
//   2. One line in DeclareIDPhotoChain (id_photo_chain_declaration.cpp), in chain order,
//      replacing the pass-through that kept the stage's place. A stage that is a template
//      component also gets its field in IDPhotoStages (id_photo_stages.h), set where the
//      template adds the component (id_photo_template.cpp); IDPhotoMain routes the host's
//      settings to it and may give it fixed inputs (blur copies, face mesh) at Prepare.
//      An external input that changes content (a new mask) is told to the chain with
//      IDPhotoChain::InputChanged; a mask-size image (warpedMask) gets a target of the
//      person mask's size.
//   Rules: write each image once, in the chain only one stage writes it; write only
//   what you declared (ChainTextures refuses anything else); draw a written image whole
//   (copy the input first when you only draw over part of it), since its target may
//   hold an older picture, unless the stage draws in place (Declaration::inPlace) and
//   Read and Write hand it the same target; read your inputs through ChainTextures,
//   never by keeping pointers between recordings (targets may be replaced, and the
//   recorded list runs once, in the frame it was recorded).
//
//   A stage whose settings can all be neutral (every reshaping amount 0) says so with
//   IsNeutral(): the chain then plans it as a pass-through (writes[i] is reads[i]: no
//   target, no draw) and plans again, with the targets it needs made when first drawn,
//   at the first recording after that changes, either way. Declare the images of such a
//   stage so that writes[i] is what reads[i] becomes, and call MarkChanged() when a
//   setting moves from or back to neutral, as for any other setting.
//
// A stage not built yet is a PassThroughStage: each written image simply is the read
// one, no draw, so nothing of its predecessors' work can be lost.
class ChainStage {
 public:
  struct Declaration {
    std::string_view name;
    std::vector<ChainImage> reads;
    std::vector<ChainImage> writes;
    // writes[i] is reads[i], unchanged: the stage draws nothing.
    bool passThrough = false;
    // The stage draws writes[0] over reads[0] in the same target when no later stage
    // reads reads[0] (Read and Write then hand out the same target). It keeps what it
    // draws over, so it can run again on its own output without its input being remade.
    bool inPlace = false;
    // Drawn only when asked for (IDPhotoChain::RecordOnly), never in a run: the saved
    // picture, composed when a save needs it.
    bool onRequest = false;
  };

  virtual ~ChainStage() = default;

  virtual Declaration Declare() const = 0;
  // Appends the stage's draws to `commands`. Not called for a pass-through.
  virtual void Record(vesk::CommandBuffer& commands, const ChainTextures& textures) = 0;
  // What the stage would draw now is its input unchanged: the chain passes it through.
  virtual bool IsNeutral() const { return false; }

  // What the stage draws has changed since it was last recorded.
  void MarkChanged() { changed_ = true; }
  bool HasChanged() const { return changed_; }
  void ClearChanged() { changed_ = false; }

 private:
  bool changed_ = true;  // never recorded yet
};

// Keeps a stage's place until it is built: its outputs are its inputs.
class PassThroughStage final : public ChainStage {
 public:
  PassThroughStage(std::string_view name, std::initializer_list<ChainImage> from, std::initializer_list<ChainImage> to)
      : declaration_{name, from, to, true} {
    if (declaration_.reads.size() != declaration_.writes.size()) {
      throw std::logic_error("pass-through stage " + std::string(name) + " must pass each image to one image");
    }
  }
  Declaration Declare() const override { return declaration_; }
  void Record(vesk::CommandBuffer&, const ChainTextures&) override {}

 private:
  Declaration declaration_;
};

// The textures of one stage's recording: what it may read and the targets it writes.
// Asking for an image the stage did not declare is a fault of the stage and throws.
class ChainTextures {
 public:
  // A read image may be absent (null): the person mask before the host sent one.
  virtual vesk::Texture* Read(ChainImage image) const = 0;
  virtual vesk::RenderTexture* Write(ChainImage image) const = 0;
  // Whether `image` holds its content when this stage's draws run: made earlier in the
  // same run or kept from an earlier one. An in-place stage that starts a run finds its
  // own older output in its target instead.
  virtual bool Holds(ChainImage image) const = 0;

 protected:
  ~ChainTextures() = default;
};

}  // namespace VeskEditEngine::IDPhoto
