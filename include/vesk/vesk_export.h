/* Marks the functions the engine's shared library exports; everything else is hidden. */
#ifndef VESK_EXPORT_H
#define VESK_EXPORT_H

#if defined(_WIN32)
#define VESK_API __declspec(dllexport)
#else
#define VESK_API __attribute__((visibility("default")))
#endif

#endif /* VESK_EXPORT_H */
