#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "runner/idphoto_options.h"

namespace vesk::host {

// Frames the job waits for each answer of the engine before it gives up. The engine
// answers within a few frames; the margin is for slow software rendering.
constexpr int kIdPhotoAwaitFrames = 120;
// The save is encoded and written on the engine's worker, which takes time rather than
// frames (a large PNG on a busy machine takes seconds): its wait is longer, and still
// ends with the answer.
constexpr int kIdPhotoSaveAwaitFrames = 900;
// Makeup packages load on the engine's worker while frames go on, and this host runs its
// frames back to back: answers that wait for a style get many more frames.
constexpr int kIdPhotoMakeupAwaitFrames = 2400;

// The files one session works on. With no mask the photo has no face, and the session
// only lets the engine take its no-face path.
struct IdPhotoSessionFiles {
  std::string photo;  // the upright working copy of the photo; empty: the session's upload
  std::string mask;   // the person mask, or empty
  cv::Size maskSize;
  std::string save;   // where the engine saves the picture (.png or .jpg)
  std::string maskStrokes;  // session lines painting mask corrections, or empty
};

// The retouch list of the engine's parameter texts: "mopi,0.5|meibai,0.2".
std::string RetouchList(const IdPhotoOptions& options);
// The text of SetRenderingParams: retouch # makeup # reshaping # background.
std::string RenderingParams(const IdPhotoOptions& options);
// The text of RequestFinalTexture: flag 0 # save path # the six sections of a final render
// (retouch, makeup, reshaping, background, sticker, brush).
// With `brushMask` the mask brush's corrections show in the picture.
std::string FinalTextureRequest(const IdPhotoOptions& options, const std::string& savePath, bool brushMask = false);

// Whether a path can go into the session: the engine cuts its texts at ",", "#" and "|",
// and the script cuts its lines into words at blanks.
bool FitsSessionTexts(const std::string& path);

// The screen the job's session shows the photo on (the session's default).
inline const cv::Size kIdPhotoScreen{1080, 1920};

// The session script the job plays, in two parts. The opening starts the engine, hands it
// the photo (the file `photo`, or with none the texture of the session's last upload) and
// waits for its question about faces, which the host answers once it knows them.
std::string IdPhotoOpeningScript(const IdPhotoOptions& options, const std::string& photo);
// With a face, the engine then prepares its edit, takes the settings and renders them:
// all while the host still finds the person.
std::string IdPhotoPreparedScript(const IdPhotoOptions& options);
// The rest: with a mask, the mask (and its brush corrections) and the save; without, the
// engine only shows the photo unedited. Both end the engine's scene.
std::string IdPhotoEditScript(const IdPhotoOptions& options, const IdPhotoSessionFiles& files);
// Both parts in one.
std::string IdPhotoScript(const IdPhotoOptions& options, const IdPhotoSessionFiles& files);

}  // namespace vesk::host
