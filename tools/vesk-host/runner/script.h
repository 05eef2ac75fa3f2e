#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesk::host {

// One line of a session script, already checked for shape.
struct ScriptCommand {
  enum class Kind {
    Screen,           // screen W H
    Send,             // send METHOD [ARG]
    Frames,           // frames N
    Wait,             // wait SECONDS
    Faces,            // faces FILE.json | none | auto
    Upload,           // upload IMAGE
    FinalOutput,      // final-output PATH
    MagnifierOutput,  // magnifier-output PATH
    Touch,            // touch PHASE X Y [X2 Y2]
    Screenshot,       // screenshot PATH
    Await,            // await METHOD [MAX_FRAMES]
    Stroke,           // stroke X Y [X Y ...]
  };
  Kind kind;
  int line = 0;
  std::string method;                  // Send, Await
  std::optional<std::string> argument; // Send: absent when the line has no argument
  std::string path;                    // Faces, Upload, outputs, Screenshot
  std::vector<double> numbers;         // Screen, Frames, Wait, Touch, Await (the frame limit),
                                       // Stroke (x, y pairs)
};

// Frames an await runs at most when its line names no limit.
constexpr int kDefaultAwaitFrames = 600;

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a whole script. On the first bad line returns the error instead.
struct ParsedScript {
  std::vector<ScriptCommand> commands;
  std::optional<ScriptError> error;
};
ParsedScript ParseScript(const std::string& text);

}  // namespace vesk::host
