// Default sanitizer options for the test binaries (linked into each of them only in a
// sanitized build).
//
// The runtime's tracking of dynamic TLS is off. It guesses the size of a malloc'd TLS block
// from the bytes before it; for the block that the GL driver's JIT library (dlopen'd, so its
// TLS is malloc'd) gets at a page offset of 16, it reads the allocator's chunk header as
// that size, and LeakSanitizer's scan at exit then faults on the bogus range. The engine's
// own thread-locals are in static TLS, which is still scanned.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
