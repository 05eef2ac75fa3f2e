#pragma once

namespace vesk::host {

// Exit codes of the idphoto job. 0 to 5 mean what they mean for the landmarks and mask
// commands.
enum IdPhotoExit : int {
  kIdPhotoWritten = 0,
  kIdPhotoUsage = 1,           // bad command line
  kIdPhotoBadPhoto = 2,        // photo missing, unreadable, corrupt, too small or too large
  kIdPhotoNoFace = 3,          // no face in the photo: nothing written
  kIdPhotoWriteFailed = 4,     // an output (or the work folder) could not be written
  kIdPhotoNoVision = 5,        // face detection or segmentation could not run
  kIdPhotoEngineFailed = 6,    // the engine did not start, answer in time, or save
  kIdPhotoDoesNotFit = 7,      // the photo lacks room for the format, or no JPEG fits --max-kb
};

}  // namespace vesk::host
