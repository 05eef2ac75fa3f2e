// JPEG through libjpeg-turbo. Its error manager longjmps back into the small function that
// made the failing call; those functions hold no C++ object with a destructor, and the
// libjpeg structs are destroyed by an RAII owner on every path.
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

#include "platform/io/codec_detail.h"

namespace vesk {
namespace codec {
namespace {

// Progressive files may hold any number of scans, each a full pass over the coefficients;
// real files use about ten. Far more is a denial-of-service pattern, not a picture.
constexpr int kMaxProgressiveScans = 500;

struct JpegFailure {
  jpeg_error_mgr manager;  // first, so the library's pointer is also ours
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failWith(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
  longjmp(failure->jump, 1);
}

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
  cinfo->err->format_message(cinfo, failure->message);
  failWith(cinfo);
}

// Missing or corrupt data stops a decode: the library would otherwise pad the damaged rows
// with grey and call it a picture. Other warnings (stray bytes between segments, unknown
// revisions or colour transforms, a bad ICC marker) leave the picture whole and do not.
bool isDamagedData(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

void onJpegMessage(j_common_ptr cinfo, int level) {
  if (level == -1 && isDamagedData(cinfo->err->msg_code)) onJpegError(cinfo);
}

void initFailure(JpegFailure* failure) {
  jpeg_std_error(&failure->manager);
  failure->manager.error_exit = onJpegError;
  failure->manager.emit_message = onJpegMessage;
  failure->message[0] = '\0';
}

struct ScanGuard {
  jpeg_progress_mgr manager;
};

void onProgress(j_common_ptr cinfo) {
  auto* decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decoder->input_scan_number > kMaxProgressiveScans) {
    auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
    std::snprintf(failure->message, sizeof failure->message, "more than %d progressive scans",
                  kMaxProgressiveScans);
    failWith(cinfo);
  }
}

class JpegDecompress {
 public:
  JpegDecompress() { initFailure(&failure_); }
  ~JpegDecompress() {
    if (created_) jpeg_destroy_decompress(&cinfo_);
  }
  JpegDecompress(const JpegDecompress&) = delete;
  JpegDecompress& operator=(const JpegDecompress&) = delete;

  jpeg_decompress_struct cinfo_{};
  JpegFailure failure_;
  ScanGuard scans_{};
  bool created_ = false;
};

class JpegCompress {
 public:
  JpegCompress() { initFailure(&failure_); }
  ~JpegCompress() {
    if (created_) jpeg_destroy_compress(&cinfo_);
  }
  JpegCompress(const JpegCompress&) = delete;
  JpegCompress& operator=(const JpegCompress&) = delete;

  jpeg_compress_struct cinfo_{};
  JpegFailure failure_;
  bool created_ = false;
};

// A destination that grows a vector, so nothing is lost if the encoder fails half-way
// (the library's own memory destination leaks its buffer on that path).
struct VectorDestination {
  jpeg_destination_mgr manager;  // first, so the library's pointer is also ours
  std::vector<uint8_t>* out;
};

constexpr size_t kDestinationChunk = 1 << 20;

void initDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  destination->manager.next_output_byte = destination->out->data();
  destination->manager.free_in_buffer = destination->out->size();
}

boolean growDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  std::vector<uint8_t>& out = *destination->out;
  // Called only when the buffer is full.
  const size_t used = out.size();
  bool full = false;
  try {
    out.resize(used + std::max(used, kDestinationChunk));
  } catch (const std::bad_alloc&) {
    full = true;
  }
  if (full) {
    auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    failWith(reinterpret_cast<j_common_ptr>(cinfo));
  }
  destination->manager.next_output_byte = out.data() + used;
  destination->manager.free_in_buffer = out.size() - used;
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<VectorDestination*>(cinfo->dest);
  destination->out->resize(destination->out->size() - destination->manager.free_in_buffer);
}

struct JpegHeader {
  JDIMENSION width;
  JDIMENSION height;
  bool cmyk;
};

bool readHeader(JpegDecompress& decoder, std::span<const uint8_t> bytes, JpegHeader* header) {
  jpeg_decompress_struct& cinfo = decoder.cinfo_;
  cinfo.err = &decoder.failure_.manager;
  // Destroying a struct whose creation failed half-way is safe, so mark it first.
  decoder.created_ = true;
  if (setjmp(decoder.failure_.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  header->width = cinfo.image_width;
  header->height = cinfo.image_height;
  header->cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  return true;
}

// Photoshop and most tools write CMYK inverted (an Adobe marker says so); others write it
// plain. Either way red is (1 - C)(1 - K) in true ink amounts.
void cmykToRgba(uint8_t* pixels, size_t count, bool inverted) {
  for (size_t i = 0; i < count; ++i, pixels += 4) {
    unsigned c = pixels[0], m = pixels[1], y = pixels[2], k = pixels[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    pixels[0] = static_cast<uint8_t>((c * k + 127) / 255);
    pixels[1] = static_cast<uint8_t>((m * k + 127) / 255);
    pixels[2] = static_cast<uint8_t>((y * k + 127) / 255);
    pixels[3] = 255;
  }
}

// Rows are handed on in stripes of at least this many, so a reader can take them while
// the rest decode.
constexpr JDIMENSION kStripeRows = 64;

// Decodes into `rgba`, bottom row first, telling `target` of each finished stripe.
bool readPixels(JpegDecompress& decoder, bool cmyk, uint8_t* rgba, RowTarget& target) {
  jpeg_decompress_struct& cinfo = decoder.cinfo_;
  if (setjmp(decoder.failure_.jump)) return false;
  decoder.scans_.manager.progress_monitor = onProgress;
  cinfo.progress = &decoder.scans_.manager;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4) {
    std::snprintf(decoder.failure_.message, sizeof decoder.failure_.message,
                  "unsupported colour layout");
    failWith(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  const size_t stride = size_t{cinfo.output_width} * 4;
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  JDIMENSION told = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    JSAMPROW rows[16];
    const JDIMENSION wanted = std::min<JDIMENSION>(16, cinfo.output_height - first);
    for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = rgba + size_t{cinfo.output_height - 1 - first - i} * stride;
    const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, wanted);
    if (got == 0) {
      // Only a suspending source stops without rows, and the memory source never does.
      std::snprintf(decoder.failure_.message, sizeof decoder.failure_.message, "no rows decoded");
      failWith(reinterpret_cast<j_common_ptr>(&cinfo));
    }
    // The rows just read lie one below the other in memory, the last one lowest.
    if (cmyk) cmykToRgba(rows[got - 1], size_t{got} * cinfo.output_width, inverted);
    if (first + got - told >= kStripeRows) {
      told = first + got;
      target.RowsDone(int(told));
    }
  }
  jpeg_finish_decompress(&cinfo);
  if (told < cinfo.output_height) target.RowsDone(int(cinfo.output_height));
  return true;
}

bool writeImage(JpegCompress& encoder, VectorDestination* destination, const Image& image,
                int quality) {
  jpeg_compress_struct& cinfo = encoder.cinfo_;
  cinfo.err = &encoder.failure_.manager;
  encoder.created_ = true;
  if (setjmp(encoder.failure_.jump)) return false;
  jpeg_create_compress(&cinfo);
  destination->manager.init_destination = initDestination;
  destination->manager.empty_output_buffer = growDestination;
  destination->manager.term_destination = termDestination;
  cinfo.dest = &destination->manager;
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBX;  // the fourth byte (alpha) is skipped
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Full-resolution colour at high quality: history pictures are decoded and encoded again
  // and again, and halved chroma would smear colour edges a little more each time.
  if (quality >= 90) {
    for (int i = 0; i < cinfo.num_components; ++i) {
      cinfo.comp_info[i].h_samp_factor = 1;
      cinfo.comp_info[i].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&cinfo, TRUE);
  // Top row first in the file.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(
        image.pixel(0, image.height - 1 - static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits, const std::string& what,
                RowTarget& target) {
  JpegDecompress decoder;
  JpegHeader header{};
  if (!readHeader(decoder, bytes, &header)) {
    LogDecodeFailure(what, decoder.failure_.message);
    return false;
  }
  if (!WithinLimits(header.width, header.height, limits, what)) return false;
  uint8_t* pixels = target.Pixels(int(header.width), int(header.height));
  if (pixels == nullptr) {
    LogDecodeFailure(what, "out of memory");
    return false;
  }
  if (!readPixels(decoder, header.cmyk, pixels, target)) {
    LogDecodeFailure(what, decoder.failure_.message);
    return false;
  }
  return true;
}

bool JpegHeaderSize(std::span<const uint8_t> bytes, int* width, int* height) {
  JpegDecompress decoder;
  JpegHeader header{};
  if (!readHeader(decoder, bytes, &header) || header.width == 0 || header.height == 0) return false;
  *width = int(header.width);
  *height = int(header.height);
  return true;
}

}  // namespace codec

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
  if (!codec::EncodableImage(image, "Jpeg")) return {};
  if (quality < 1 || quality > 100) {
    codec::LogEncodeFailure("Jpeg", "quality " + std::to_string(quality) + " is not 1..100");
    return {};
  }
  if (image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION) {
    codec::LogEncodeFailure("Jpeg", "larger than " + std::to_string(JPEG_MAX_DIMENSION) +
                                        " pixels on a side");
    return {};
  }
  std::vector<uint8_t> out;
  out.resize(std::max(codec::kDestinationChunk, image.rgba.size() / 8));
  codec::VectorDestination destination{};
  destination.out = &out;
  codec::JpegCompress encoder;
  if (!codec::writeImage(encoder, &destination, image, quality)) {
    codec::LogEncodeFailure("Jpeg", encoder.failure_.message);
    return {};
  }
  return out;
}

}  // namespace vesk
