/*
 * Turns the command line into IdPhotoOptions and builds the usage text, without opening a photo.
 * Parsing has two stages: a loop that checks options one at a time as they come, then checks
 * across options, which have to wait for the whole line because options may come in any order.
 * Help and the makeup list return between the two, so they need neither photo nor output. The
 * first fault ends the parsing with its message in `error` and leaves `options` partly filled. The
 * retouch and reshaping names are read from the same lists by the parser and by the usage text, so
 * what is accepted and what is printed stay in step.
 */
#include "runner/idphoto_options.h"

#include "runner/id_formats.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "reshaping/deformation_settings.h"
#include "runner/idphoto_makeup.h"

namespace vesk::host {
namespace {

// `hex` has to be six upper-case digits without "#", because ParseColour returns it as it stands,
// past the checks that typed digits go through.
struct NamedColour {
  const char* name;
  const char* hex;
};
// The usual ID-photo backgrounds.
constexpr NamedColour kNamedColours[] = {
    {"white", "FFFFFF"}, {"blue", "438EDB"}, {"red", "D9001B"}, {"grey", "BEBEBE"}, {"gray", "BEBEBE"}};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The result keeps its dot and is in lower case: "a/B.JPG" gives ".jpg", and a name without an
// extension gives an empty string. Comparisons with it therefore need the dot.
std::string Extension(const std::string& path) {
  return Lower(std::filesystem::path(path).extension().string());
}

// "Whole" means that the entire text must be the number, not that it is an integer: it serves
// float as well. "12px", an empty text, a leading blank, a leading "+" and a value too large for T
// all give nullopt.
template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A colour as RRGGBB in upper case. The engine's fields take a "#" too, but "#" also
// separates the sections of its parameter texts, so it never goes into them.
std::optional<std::string> ParseColour(std::string_view text) {
  // Lower case comes first so that "White", "0X438EDB" and "#438edb" all match below. `hex` is a
  // view into this string, which therefore has to stay alive and unchanged until the digits are
  // copied.
  const std::string lower = Lower(text);
  for (const auto& named : kNamedColours) {
    if (lower == named.name) return std::string(named.hex);
  }
  std::string_view hex = lower;
  if (hex.starts_with("#")) {
    hex.remove_prefix(1);
  } else if (hex.starts_with("0x")) {
    hex.remove_prefix(2);
  }
  // The length is tested after the prefix is gone, so "#438edb" passes with six digits, while the
  // short form "#fff" is refused with three.
  if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); })) {
    return std::nullopt;
  }
  std::string upper(hex);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// Keeps one entry per name: a repeated setting replaces the earlier value in its old place, so the
// last one on the command line wins and the order of the list does not change. The search is
// linear, which suits lists this short.
void SetNamed(std::vector<std::pair<std::string, float>>& list, const std::string& name, float value) {
  for (auto& [existing, v] : list) {
    if (existing == name) {
      v = value;
      return;
    }
  }
  list.emplace_back(name, value);
}

void SetRetouch(IdPhotoOptions& options, const std::string& name, float value) { SetNamed(options.retouch, name, value); }

// The comparison is exact, case included, against the names the engine itself reports, so a
// setting added there is accepted here without a change.
bool KnownReshapeName(std::string_view name) {
  const auto names = VeskEditEngine::IDPhoto::DeformationSettingNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool KnownRetouchName(std::string_view name) {
  const auto& names = RetouchNames();
  return std::any_of(names.begin(), names.end(), [&](const RetouchName& n) { return name == n.name; });
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// `name` is what the user types and what goes into options.retouch; the second text is only for
// the usage.
const std::vector<RetouchName>& RetouchNames() {
  static const std::vector<RetouchName> names = {
      {"mopi", "skin smoothing"},      {"meibai", "skin whitening"},
      {"jili", "skin detail"},         {"fuse", "skin tone correction"},
      {"pifusewen", "skin warmth"},    {"baiya", "teeth whitening"},
      {"qudou", "blemish removal"},    {"quban", "spot removal"},
      {"hongxuesi", "redness removal"}, {"youguang", "shine removal"},
      {"gaoguang", "highlights"},      {"yinying", "shadows"},
      {"liangyan", "eye brightening"}, {"falingwen", "smile lines"},
      {"yuweiwen", "crow's feet"},     {"yandai", "eye bags"},
      {"heiyanquan", "dark circles"},
  };
  return names;
}

// Begins from fresh options, so nothing of an earlier call survives, and skips argv[0]. After
// true, the caller has to look at `help` and `listMakeup` first: with either of them set, the
// photo and the output may be empty and the checks across options have not run.
bool ParseIdPhotoCommandLine(int argc, const char* const* argv, IdPhotoOptions& options,
                             std::string& error) {
  options = IdPhotoOptions{};
  // Optional, so that after the loop a given --mode can be told from none, whichever side of
  // --background it stood on.
  std::optional<int> mode;
  bool twoColours = false;
  bool colourGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option but the flags takes one value.
    auto value = [&](std::string& out) {
      // Advancing `i` here keeps the loop from reading the value again as an option or a photo.
      // The value is taken whatever it looks like, which is what lets "--smooth -0.3" work.
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    // The isfinite test is needed for "nan", which parses as a float and would slip past both
    // comparisons. `out` is written only on success.
    auto strength = [&](const std::string& text, float& out) {
      const auto v = WholeNumber<float>(text);
      if (!v || !std::isfinite(*v) || *v < -1 || *v > 1) {
        error = arg + " takes a strength from -1 to 1, not \"" + text + "\"";
        return false;
      }
      out = *v;
      return true;
    };
    // Both limits are included. Parsing as int also refuses "300.5", since the text left after 300
    // makes WholeNumber fail.
    auto bounded = [&](const std::string& text, int lo, int hi, int& out) {
      const auto v = WholeNumber<int>(text);
      if (!v || *v < lo || *v > hi) {
        error = arg + " takes a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ", not \"" + text + "\"";
        return false;
      }
      out = *v;
      return true;
    };

    std::string text;
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--timings") {
      options.timings = true;
    } else if (arg == "--keep-alpha") {
      options.keepAlpha = true;
    } else if (arg == "--level") {
      options.level = true;
    } else if (arg == "--log") {
      if (!value(options.logFile)) return false;
    } else if (arg == "--face") {
      // The order matters here and in the branches like it: `value` fills `text`, and the short
      // circuit keeps `bounded` from running, and from replacing the error message, when there was
      // no value.
      if (!value(text) || !bounded(text, 1, 3, options.face)) return false;
    } else if (arg == "--dpi") {
      if (!value(text) || !bounded(text, 72, 1200, options.dpi)) return false;
    } else if (arg == "--max-kb") {
      if (!value(text) || !bounded(text, 5, 100000, options.maxKb)) return false;
    } else if (arg == "--size") {
      if (!value(options.size)) return false;
    } else if (arg == "--sheet") {
      if (!value(options.sheet)) return false;
    } else if (arg == "--report") {
      if (!value(options.report)) return false;
    } else if (arg == "--format") {
      if (!value(text)) return false;
      if (Lower(text) != "png" && Lower(text) != "jpg") {
        error = "--format takes png or jpg, not \"" + text + "\"";
        return false;
      }
      // Stored with its dot and in lower case, as Extension gives types, because the batch checks
      // below compare it with ".jpg" and ".png". "JPG" becomes ".jpg"; "jpeg" is not accepted
      // here.
      options.batchType = "." + Lower(text);
    } else if (arg == "-o" || arg == "--output") {
      if (!value(text)) return false;
      // A second output is refused, whereas a repeated --size or --dpi simply replaces the first
      // value. The test goes by emptiness, so an output given as an empty text counts as none and
      // is reported after the loop.
      if (!options.output.empty()) {
        error = "more than one output";
        return false;
      }
      options.output = text;
    } else if (arg == "--compare") {
      if (!value(options.compare)) return false;
    } else if (arg == "--landmarks") {
      if (!value(options.landmarks)) return false;
    } else if (arg == "--mask") {
      if (!value(options.mask)) return false;
    } else if (arg == "--background") {
      if (!value(text)) return false;
      // Without a comma, `comma` is npos and substr(0, npos) takes the whole text, so both colours
      // become the same. "white,blue" gives FFFFFF and 438EDB; "white," fails because its second
      // part is empty.
      const size_t comma = text.find(',');
      const auto first = ParseColour(std::string_view(text).substr(0, comma));
      const auto second = comma == std::string::npos ? first : ParseColour(std::string_view(text).substr(comma + 1));
      if (!first || !second) {
        error = "--background takes COLOR or COLOR,COLOR2 (RRGGBB, or white, blue, red, grey), not \"" + text + "\"";
        return false;
      }
      options.color1 = *first;
      options.color2 = *second;
      colourGiven = true;
      // Set from the latest --background, so the default mode follows the colours that are finally
      // used.
      twoColours = comma != std::string::npos;
    } else if (arg == "--mode") {
      int m = 0;
      if (!value(text) || !bounded(text, 0, 3, m)) return false;
      mode = m;
    } else if (arg == "--smooth" || arg == "--whiten") {
      float v = 0;
      if (!value(text) || !strength(text, v)) return false;
      // The short forms write to the same list as --retouch, so the later one wins: "--smooth 0.3
      // --retouch mopi=0.6" leaves mopi at 0.6.
      SetRetouch(options, arg == "--smooth" ? "mopi" : "meibai", v);
    } else if (arg == "--retouch" || arg == "--reshape") {
      // NAME=VALUE, the name one the engine knows for that kind of setting.
      const bool retouch = arg == "--retouch";
      if (!value(text)) return false;
      const size_t equals = text.find('=');
      // Without "=", substr takes the whole text as the name, so the test for npos below is what
      // refuses a bare "mopi". The split is at the first "=": in "mopi=0=1" the value is "0=1",
      // which is no number.
      const std::string name = text.substr(0, equals);
      if (equals == std::string::npos || !(retouch ? KnownRetouchName(name) : KnownReshapeName(name))) {
        error = arg + " takes NAME=VALUE with one of the " + (retouch ? "retouch" : "reshaping") +
                " names (see --help), not \"" + text + "\"";
        return false;
      }
      float v = 0;
      if (!strength(text.substr(equals + 1), v)) return false;
      SetNamed(retouch ? options.retouch : options.reshape, name, v);
    } else if (arg == "--makeup") {
      if (!value(text)) return false;
      // Tested before any style is looked up, so a style file called list has to be given as
      // "./list". Parsing goes on afterwards, and a bad option later in the line still fails.
      if (text == "list") {
        options.listMakeup = true;
      } else if (!ResolveMakeupStyle(text, options.makeup, options.makeupStrength, error)) {
        return false;
      }
    } else if (arg == "--max-size") {
      if (!value(text) || !bounded(text, 64, 16384, options.maxSize)) return false;
    } else if (arg == "--enhance") {
      if (!value(text) || !bounded(text, 0, 512, options.enhance)) return false;
    } else if (arg == "--mask-strokes") {
      if (!value(options.maskStrokes)) return false;
    } else if (arg == "--segmenter") {
      if (!value(text)) return false;
      if (text != "auto" && text != "network" && text != "grabcut") {
        error = "--segmenter takes auto, network or grabcut, not \"" + text + "\"";
        return false;
      }
      options.segmenter = text;
    } else if (arg == "--landmarks-model") {
      if (!value(text)) return false;
      if (text != "dlib" && text != "network") {
        error = "--landmarks-model takes dlib or network, not \"" + text + "\"";
        return false;
      }
      options.landmarksModel = text;
    } else if (!arg.empty() && arg[0] == '-') {
      // A lone "-" ends here too. A photo whose name begins with a dash needs a path in front,
      // such as "./-a.jpg".
      error = "unknown option " + arg;
      return false;
    } else {
      // Photos may stand anywhere among the options and keep their order.
      options.photos.push_back(arg);
    }
  }
  if (options.help || options.listMakeup) return true;
  // A given mode wins over the number of colours: "--background red,blue" alone gives 2, and with
  // "--mode 3" it gives 3.
  options.backgroundMode = mode.value_or(twoColours ? 2 : 1);
  if (options.backgroundMode == 0 && colourGiven) {
    error = "--mode 0 keeps the photo's background, so --background has nothing to colour: leave out one of them";
    return false;
  }

  if (options.photos.empty() || options.output.empty()) {
    error = options.photos.empty() ? "no photo given" : "no output given (-o OUT.png or -o OUT.jpg)";
    return false;
  }
  options.photo = options.photos.front();
  // The error code form of is_directory answers false for a path that does not exist, without
  // throwing. For one photo, "-o new/" is therefore a batch by its slash and "-o old" is one if
  // that folder exists, while "-o new" counts as a file and fails the check of its extension.
  std::error_code ec;
  options.batch = options.photos.size() > 1 || options.output.ends_with('/') ||
                  std::filesystem::is_directory(options.output, ec);
  // Both parsers are called here only for their verdict and their message in `error`; the options
  // keep the text as typed.
  if (!options.size.empty() && !ParsePhotoFormat(options.size, options.PrintDpi(), error)) return false;
  if (!options.sheet.empty() && !ParsePaper(options.sheet, error)) return false;
  if (!options.report.empty() && Extension(options.report) != ".json") {
    error = "--report writes JSON: name it *.json, not \"" + options.report + "\"";
    return false;
  }
  if (options.batch) {
    // Names the first of these options that was given, in this order, or stays null when there is
    // none. --sheet is not among them and so may go with a batch.
    const char* single = !options.compare.empty() ? "--compare" : !options.landmarks.empty() ? "--landmarks"
                         : !options.mask.empty()  ? "--mask" : !options.report.empty() ? "--report" : nullptr;
    if (single) {
      error = std::string(single) + " names one file, so it takes one photo, not a folder of results";
      return false;
    }
    if (options.maxKb > 0 && options.batchType != ".jpg") {
      error = "--max-kb sets a JPEG's quality: add --format jpg";
      return false;
    }
    if (options.keepAlpha && options.batchType != ".png") {
      error = "--keep-alpha needs PNG results: a JPEG has no alpha";
      return false;
    }
    // The remaining checks are about output files named one by one, and a batch has a folder
    // instead.
    return true;
  }
  const std::string outputType = Extension(options.output);
  if (outputType != ".png" && outputType != ".jpg" && outputType != ".jpeg") {
    error = "the ID photo is a PNG or a JPEG: name the output *.png or *.jpg, not \"" + options.output + "\"";
    return false;
  }
  // Only three types got past the check above, so whatever is not ".png" here is a JPEG under one
  // of its two extensions.
  if (options.maxKb > 0 && outputType == ".png") {
    error = "--max-kb sets a JPEG's quality: name the output *.jpg";
    return false;
  }
  if (options.keepAlpha && outputType != ".png") {
    error = "--keep-alpha needs a PNG output: a JPEG has no alpha";
    return false;
  }
  const std::pair<const char*, const std::string*> pictures[] = {
      {"--compare", &options.compare}, {"--landmarks", &options.landmarks}, {"--mask", &options.mask}};
  for (const auto& [option, path] : pictures) {
    // An option that was not given has an empty path and so an empty type; the emptiness test in
    // the condition keeps it from being refused.
    const std::string type = Extension(*path);
    if (!path->empty() && type != ".png" && type != ".jpg" && type != ".jpeg") {
      error = std::string(option) + " writes a PNG or a JPEG: name it *.png or *.jpg, not \"" + *path + "\"";
      return false;
    }
  }
  // Writing over the photo, or two outputs to one file, would lose one of them.
  const auto same = [](const std::string& a, const std::string& b) {
    // weakly_canonical accepts a path whose last parts do not exist yet, as is usual for an
    // output, and resolves links and ".." in the rest. Making the path absolute first lets "a.png"
    // match the same file written with its full path.
    std::error_code ea, eb;
    const auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
    const auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
    return !ea && !eb && pa == pb;
  };
  const std::string* outputs[] = {&options.output, &options.compare, &options.landmarks, &options.mask,
                                  &options.report};
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i]->empty()) continue;
    if (same(*outputs[i], options.photo)) {
      error = "an output would overwrite the photo: " + *outputs[i];
      return false;
    }
    // Stopping at `i` compares each pair once and never an output with itself. Unset outputs are
    // skipped, as two empty paths would otherwise look like one file.
    for (size_t j = 0; j < i; ++j) {
      if (!outputs[j]->empty() && same(*outputs[i], *outputs[j])) {
        error = "two outputs name the same file: " + *outputs[i];
        return false;
      }
    }
  }
  return true;
}

std::string IdPhotoUsage() {
  std::string names = "  retouch names:";
  // `lineStart` is the index in `names` where the current line begins, so names.size() - lineStart
  // is that line's length so far.
  size_t lineStart = 0;
  for (const auto& n : RetouchNames()) {
    const std::string item = std::string(" ") + n.name + " (" + n.meaning + ")";
    // Breaks before an item that would take the line past 88 characters: 80 used and an item of 12
    // make 92, so the item moves down. The + 1 steps over the line break, so the indent counts
    // towards the new line, which then holds 3 + 12 = 15.
    if (names.size() - lineStart + item.size() > 88) {
      lineStart = names.size() + 1;
      names += "\n   ";
    }
    names += item;
  }
  std::string reshapeNames = "  reshaping names:";
  lineStart = 0;
  for (std::string_view n : VeskEditEngine::IDPhoto::DeformationSettingNames()) {
    std::string item = " ";  // appended: " " + a temporary trips a false -Wrestrict in GCC 12
    item += n;
    if (reshapeNames.size() - lineStart + item.size() > 88) {
      lineStart = reshapeNames.size() + 1;
      reshapeNames += "\n   ";
    }
    reshapeNames += item;
  }
  std::string formats = "  formats (--size):";
  lineStart = 0;
  for (const PhotoFormat& f : StandardFormats()) {
    // snprintf cuts a longer text at 95 characters plus the terminator instead of writing past the
    // array. %g prints sizes without trailing zeros, 35 and not 35.000000.
    char item[96];
    std::snprintf(item, sizeof item, " %s %gx%g mm (head %g-%g)", f.name.c_str(), f.widthMm, f.heightMm, f.headMinMm,
                  f.headMaxMm);
    if (formats.size() - lineStart + std::strlen(item) > 88) {
      lineStart = formats.size() + 1;
      formats += "\n   ";
    }
    formats += item;
  }
  // The ranges in this text, such as 72..1200 and 64..16384, are typed by hand, so a changed limit
  // in the parser has to be changed here as well. The three lists built above are appended before
  // the exit codes.
  return "usage: vesk-host idphoto PHOTO... -o OUT.png|OUT.jpg|FOLDER [options]\n"
         "  turns a head-and-shoulders portrait into an ID photo in one go: finds the face and\n"
         "  the person, edits the photo in an engine session (retouch, new background), crops it\n"
         "  to a format and saves it, opaque, with its print resolution; several photos go into\n"
         "  a FOLDER, each named after its photo\n"
         "options:\n"
         "  --background COLOR[,COLOR2]  RRGGBB (a # or 0x in front is fine) or white, blue, red,\n"
         "                               grey; default white\n"
         "  --mode N          0 keep the photo's background, 1 solid, 2 vertical gradient (first\n"
         "                    colour at the top), 3 radial (first colour in the centre);\n"
         "                    default 1, or 2 when two colours are given\n"
         "  --keep-alpha      a PNG keeps the person's cut-out in its alpha channel\n"
         "  --size FORMAT     crop to a format by name (below) or WxHmm, WxHin, WxHpx: head height\n"
         "                    and eye line placed as the format asks, centred on the face\n"
         "  --level           turn the head upright (by the line of the eyes) before cropping\n"
         "  --dpi N           print resolution, 72..1200; default the photo's own, or 300\n"
         "  --max-kb N        a JPEG at the best quality that fits in N KB\n"
         "  --sheet PAPER     also a print sheet OUT_sheet.png|jpg of as many copies as fit, with\n"
         "                    cut marks: A4, A5, A6, letter, 6x4in, 4x6in, 5x7in, 7x5in, WxHmm\n"
         "  --report FILE     a compliance report as JSON (and a summary line)\n"
         "  --face N          edit the N-th plausible face, largest first (default the largest)\n"
         "  --smooth S        skin smoothing, -1..1, default 0.5 (same as --retouch mopi=S)\n"
         "  --makeup STYLE[:STRENGTH]  style makeup: a bundled style (--makeup list prints\n"
         "                    them) or a style file of \"package,type|...\"; strength 0..1, default 1\n"
         "  --whiten W        skin whitening, -1..1, default 0.2 (same as --retouch meibai=W)\n"
         "  --retouch NAME=V  any retouch setting, -1..1, repeatable\n"
         "  --reshape NAME=V  any face reshaping setting, -1..1, repeatable (README: Face reshaping)\n"
         "  --compare FILE    also write the photo and the result side by side (.png or .jpg)\n"
         "  --landmarks FILE  also write the photo with the landmarks found (before the engine runs)\n"
         "  --mask FILE       also write the person mask handed to the engine (likewise)\n"
         "  --format png|jpg  the type of the results in a FOLDER; default png\n"
         "  --segmenter S     who finds the person: network, grabcut, or auto (default: the\n"
         "                    network, GrabCut when the network file is unavailable)\n"
         "  --landmarks-model M  who finds the faces: network (default: the face networks,\n"
         "                    20 x faster; dlib when their files are unavailable) or dlib\n"
         "  --max-size N      longest side the photo is edited at, 64..16384, default 2048\n"
         "  --enhance N       the engine refines the person mask over N pixels (0..512; default\n"
         "                    0 uses the host's mask as it is)\n"
         "  --mask-strokes FILE  brush strokes that correct the person mask (JSON; see README):\n"
         "                    {\"strokes\":[{\"mode\":\"add\",\"size\":PX,\"points\":[[X,Y],...]}]}\n"
         "                    mode add or erase, photo pixels from the top left, size the diameter\n"
         "  --log FILE        write the engine's log to FILE (it is not shown otherwise)\n"
         "  --verbose         print the session script, every call the engine makes and its log\n"
         "  --timings         print when each step ran (ms from the start + its length)\n"
         + names + "\n" + reshapeNames + "\n" + formats + "\n"
         "  exit: 0 written, 1 usage, 2 photo missing, unreadable, corrupt, too small or too\n"
         "        large, 3 no usable face (nothing written), 4 output not writable, 5 face\n"
         "        detection or segmentation unavailable, 6 the engine failed (nothing written),\n"
         "        7 the photo lacks room for the format or the file size cannot be met\n";
}

}  // namespace vesk::host
