#include "platform/log/vesk_logger.h"  // IWYU pragma: export
