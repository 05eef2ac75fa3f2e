/* The edit engine's C API: what an embedding app (the host) calls.
 *
 * One engine edits one photo. All calls except vesk_engine_send_message must be made on
 * the thread that owns the engine's GL context (the main thread); send_message may be
 * called from any thread, and the message runs on the main thread at the start of the
 * next frame. Texture ids are GL texture names valid in the engine's context. */
#ifndef VESK_ENGINE_H
#define VESK_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#include "vesk/vesk_export.h"
#include "vesk/vesk_host.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vesk_engine vesk_engine;

typedef struct vesk_config {
  /* sizeof(vesk_config) as the app was compiled, set by vesk_config_init: the library
   * refuses a configuration of another layout. Always the first field. */
  uint32_t struct_size;
  /* 1: use the EGL/GL context current on the calling thread (Android, or a host with its
   * own context); 0: create an own surfaceless context. */
  int adopt_current_context;
  /* Runs without a host: the calls a host would answer are skipped and built-in sample
   * face data stands in for detection. */
  int desktop_editor;
  /* App folders; NULL picks a per-user default. */
  const char* persistent_data_dir;
  const char* temporary_cache_dir;
  const char* streaming_assets_dir;
  /* Development: read built-in resources from this folder first. NULL: embedded only. */
  const char* resource_override_dir;
  /* Decoded pictures above this many pixels are refused. 0: the default budget. */
  int64_t max_image_pixels;
} vesk_config;

/* Fills `config` with the defaults (own context, no editor mode, default folders) and
 * its struct_size. */
VESK_API void vesk_config_init(vesk_config* config);

/* Creates an engine. `config` NULL means the defaults; otherwise it must come from
 * vesk_config_init (a struct_size other than this library's is refused). `host` may be
 * NULL (calls to the host then fail and are logged). The host channel is copied; its
 * user data must outlive the engine. NULL on failure, with the reason logged. */
VESK_API vesk_engine* vesk_engine_create(const vesk_config* config, const vesk_host_channel* host);
/* Releases every GL object and file handle the engine holds. NULL is ignored. */
VESK_API void vesk_engine_destroy(vesk_engine* engine);

/* Posts a host message: a public method of a named engine object, with one text
 * argument (`argument` may be "") or none (`argument` NULL). Returns 0 when queued. */
VESK_API int vesk_engine_send_message(vesk_engine* engine, const char* object, const char* method,
                             const char* argument);

/* Runs one frame at this unscaled time in seconds (monotonic). */
VESK_API void vesk_engine_run_frame(vesk_engine* engine, double unscaled_time);

VESK_API void vesk_engine_set_screen_size(vesk_engine* engine, int width, int height);

/* Touch phases. */
enum { VESK_TOUCH_BEGAN = 0, VESK_TOUCH_MOVED = 1, VESK_TOUCH_STATIONARY = 2,
       VESK_TOUCH_ENDED = 3, VESK_TOUCH_CANCELLED = 4 };
/* One touch event in screen pixels, origin bottom-left; applied at the next frame. */
VESK_API void vesk_engine_touch(vesk_engine* engine, int finger_id, int phase, float x, float y);

/* The on-screen view (what the app shows): its GL texture id and size. 0 when none. */
VESK_API uint32_t vesk_engine_view_texture(vesk_engine* engine, int* width, int* height);

/* The number of GL objects one engine holds right now (textures, framebuffers,
 * programs, buffers, vertex arrays). NULL gives 0. */
VESK_API int64_t vesk_engine_gl_objects(const vesk_engine* engine);
/* The same over every engine of the process; 0 once all are destroyed. */
VESK_API int64_t vesk_engine_live_gl_objects(void);

#ifdef __cplusplus
}
#endif

#endif /* VESK_ENGINE_H */
