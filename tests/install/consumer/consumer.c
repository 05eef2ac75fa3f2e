/* The smallest app: one engine on its own surfaceless context, launched, a few frames,
 * destroyed. Exit status 0 when it ran and left no GL object behind. */
#include <stdio.h>

#include "vesk/vesk_engine.h"

static int OnCall(void* user, const char* class_name, const char* method,
                  const vesk_host_value* args, size_t count, vesk_host_result* result) {
  (void)user, (void)args, (void)count, (void)result;
  printf("call %s.%s\n", class_name, method);
  return VESK_HOST_OK;
}

int main(void) {
  vesk_config config;
  vesk_config_init(&config);
  const vesk_host_channel host = {NULL, OnCall, NULL};
  vesk_engine* engine = vesk_engine_create(&config, &host);
  if (engine == NULL) {
    fprintf(stderr, "consumer: no engine\n");
    return 1;
  }
  vesk_engine_set_screen_size(engine, 320, 480);
  if (vesk_engine_send_message(engine, "EditController", "EditEngineLaunch", NULL) != 0) return 2;
  for (int frame = 1; frame <= 3; ++frame) vesk_engine_run_frame(engine, frame / 60.0);
  int width = 0, height = 0;
  const uint32_t view = vesk_engine_view_texture(engine, &width, &height);
  vesk_engine_destroy(engine);
  if (view == 0 || width != 320 || height != 480) {
    fprintf(stderr, "consumer: view %u %dx%d\n", (unsigned)view, width, height);
    return 3;
  }
  if (vesk_engine_live_gl_objects() != 0) return 4;
  printf("consumer: ok\n");
  return 0;
}
