#pragma once

namespace vesk {

// Registers every edit component the engine can switch to, once per process.
void RegisterEditComponents();

}  // namespace vesk
