#pragma once

// The brush modes belong to the brush subsystem; the scene controller uses them as they are.
#include "brush/basic_brush_mode.h"
