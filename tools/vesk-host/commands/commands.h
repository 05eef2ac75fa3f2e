#pragma once

namespace vesk::host {

// Subcommands of vesk-host. Each takes its own argument vector: argv[0] is the
// subcommand's name ("landmarks", "mask"), the rest are its arguments, i.e. main's
// (argc - 1, argv + 1). Each returns the process exit status.

// vesk-host landmarks PHOTO -o FACES.json
//   Faces of the photo with the engine's 106 landmarks and head pose (radians), up to
//   three, largest first, as {"faces":[{"yaw","pitch","roll","faceID","points":[212]}]}
//   with points normalised 0..1, y up. Exit 0 faces found, 1 usage, 2 unreadable photo,
//   3 no face (an empty list is written), 4 output not writable, 5 detector unavailable.
int RunLandmarksCommand(int argc, char** argv);

// vesk-host mask PHOTO -o MASK.png
//   Person mask of the photo's size (white and opaque = person, soft edge) seeded by the
//   detected faces. Exit codes as for landmarks; with no face nothing is written (3).
int RunMaskCommand(int argc, char** argv);

// vesk-host idphoto PHOTO... -o OUT.png|OUT.jpg|FOLDER [options]
//   The whole ID-photo edit in one engine session per photo (runner/idphoto_job.h, and
//   runner/idphoto_batch.h for several); the engine's log only with --log or --verbose;
//   exit codes in runner/idphoto_exit.h.
int RunIdPhotoCommand(int argc, char** argv);

// vesk-host paint PHOTO -o OUT.png --brush TEXT_OR_PRESET --stroke "x,y;..." [--stroke ...]
//                 [--size S] [--color RRGGBB]      (--brush list: the preset names)
//   Strokes of one brush in the free-brush component, saved. Exit 0 written, 1 usage,
//   2 unreadable photo, 3 no scratch file, 4 the session failed.
int RunPaintCommand(int argc, char** argv);

}  // namespace vesk::host
