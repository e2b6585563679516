/* Symbol export control for libcalvane: the library is built with hidden
 * default visibility, so only declarations marked here are public. */
#ifndef CALVANE_CALVANE_EXPORT_H
#define CALVANE_CALVANE_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define CALVANE_EXPORT __attribute__((visibility("default")))
#else
#define CALVANE_EXPORT
#endif

#endif /* CALVANE_CALVANE_EXPORT_H */
