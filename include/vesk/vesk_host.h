/* The host callback channel: how the engine calls into the app that embeds it.
 *
 * The engine calls static methods of the host's callback classes by class and method
 * name, with boxed arguments in order, and issues numbered render events. An app fills a
 * vesk_host_channel with its callbacks and passes it to vesk_engine_create.
 *
 * Threading: every callback runs on the engine's main thread, with the engine's GL
 * context current. Callbacks must return normally (no longjmp, no C++ exception
 * crossing them). A callback may post messages to the engine (they run in a later
 * frame) but must not run a frame or destroy the engine.
 *
 * Ownership: every pointer the engine passes to a callback (names, arguments, texts, the
 * result handle) is valid only until that callback returns. Everything the host passes
 * to the result functions below is copied before they return. */
#ifndef VESK_HOST_H
#define VESK_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "vesk/vesk_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Argument tags. */
enum {
  VESK_HOST_INT = 1,   /* 32-bit signed integer: as.i */
  VESK_HOST_FLOAT = 2, /* 32-bit float: as.f */
  VESK_HOST_BOOL = 3,  /* boolean, 0 or 1: as.b */
  VESK_HOST_TEXT = 4   /* UTF-8 text, NUL-terminated, never NULL: as.text */
};

typedef struct vesk_host_value {
  int32_t type; /* one of the tags above */
  union {
    int32_t i;
    float f;
    int32_t b;
    const char* text;
  } as;
} vesk_host_value;

/* Status a call callback returns. Anything but VESK_HOST_OK makes the engine operation
 * that made the call fail at that point (it is logged; nothing is retried). */
enum {
  VESK_HOST_OK = 0,
  VESK_HOST_NO_SUCH_METHOD = 1, /* the class or method is unknown to the host */
  VESK_HOST_FAILED = 2          /* the host method itself failed */
};

/* The answer of one call, filled by the host during the call callback. Left untouched,
 * the answer is "nothing". */
typedef struct vesk_host_result vesk_host_result;

typedef struct vesk_host_channel {
  void* user_data;

  /* Calls static method `method_name` of host class `class_name` with `arg_count`
   * arguments (`args` may be NULL when there are none). Returns after the host method
   * has returned. Required: without it every call fails. */
  int (*call)(void* user_data, const char* class_name, const char* method_name,
              const vesk_host_value* args, size_t arg_count, vesk_host_result* result);

  /* Handles render event `event_id` (10001, 10002 and 10005 in this engine). Everything
   * the engine drew before the event is visible to GL calls made here. Optional: when
   * NULL, render events are dropped (logged once). */
  void (*render_event)(void* user_data, int32_t event_id);
} vesk_host_channel;

/* --- Filling the answer (only during the call callback, with the handle it got) ---
 *
 * A scalar answer: */
VESK_API void vesk_host_result_bool(vesk_host_result* result, int value);
VESK_API void vesk_host_result_int(vesk_host_result* result, int32_t value);

/* An object answer whose fields the engine reads by name. vesk_host_result_object makes
 * the answer an empty object; the field functions then set fields of the innermost open
 * object (setting a name twice replaces the field). vesk_host_result_begin_object opens
 * a nested object as field `name`, vesk_host_result_end_object closes it; every begin
 * needs its end before the callback returns. */
VESK_API void vesk_host_result_object(vesk_host_result* result);
VESK_API void vesk_host_result_set_int(vesk_host_result* result, const char* name, int32_t value);
VESK_API void vesk_host_result_set_float(vesk_host_result* result, const char* name, float value);
VESK_API void vesk_host_result_set_bool(vesk_host_result* result, const char* name, int value);
VESK_API void vesk_host_result_set_text(vesk_host_result* result, const char* name, const char* text);
/* `count` floats from `values` (which may be NULL when count is 0). */
VESK_API void vesk_host_result_set_floats(vesk_host_result* result, const char* name,
                                 const float* values, size_t count);
VESK_API void vesk_host_result_begin_object(vesk_host_result* result, const char* name);
VESK_API void vesk_host_result_end_object(vesk_host_result* result);

/* Why the call failed, for the engine's log line; use with a non-OK status. */
VESK_API void vesk_host_result_error(vesk_host_result* result, const char* message);

/* Misuse (a field without an open object, an unbalanced end, a NULL name or text, a
 * scalar after an object, more than VESK_HOST_MAX_FLOATS floats) is not fatal to the
 * host: the function does nothing, and the call fails in the engine once the callback
 * returns, naming the first mistake. */
#define VESK_HOST_MAX_FLOATS ((size_t)1 << 24)

#ifdef __cplusplus
}
#endif

#endif /* VESK_HOST_H */
