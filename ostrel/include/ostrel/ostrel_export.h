/* Symbol export control for libostrel: the library is built with hidden
 * default visibility, so only declarations marked here are public. */
#ifndef OSTREL_EXPORT_H
#define OSTREL_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define OSTREL_EXPORT __attribute__((visibility("default")))
#else
#define OSTREL_EXPORT
#endif

#endif /* OSTREL_EXPORT_H */
