/* libcalvane: builds the characterization structure cmc_t of a camera module
 * from its characterization blob (a checksummed container of tagged records)
 * and, optionally, the blob read from the module's non-volatile memory. */
#ifndef CALVANE_CALVANE_H
#define CALVANE_CALVANE_H

#include <calvane/calvane_export.h>
#include <calvane/calvane_lsc.h>
#include <calvane/calvane_resample.h>
#include <calvane/cmc.h>
#include <calvane/cmc_records.h>
#include <calvane/cmc_sections.h>
#include <calvane/cmc_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Same as calvane_init_v1(cmc, NULL). */
CALVANE_EXPORT cmc_t* calvane_init(const cmc_blob* cmc);

/* Validates the characterization blob and builds a new structure from it,
 * using the module-memory blob nvm when it is given and not empty. Both blobs
 * are only read during the call; the structure remembers the cmc descriptor
 * in its source slot but never reads it again. Returns null when the blob is
 * rejected or memory runs out; release the result with calvane_deinit. */
CALVANE_EXPORT cmc_t* calvane_init_v1(const cmc_blob* cmc, const cmc_blob* nvm);

/* Running out of memory. calvane_init_v1 returns null only when the
 * structure itself cannot be allocated. A later failure (the copy of a
 * record, an array a handler builds, record 34 built from records 19 and 20)
 * costs only that section: its slots stay empty and the walk goes on, just as
 * for an absent or invalid record, so the structure alone does not show it.
 * A host that must know switches the diagnostics on at level 0 or above
 * (calvane_set_diagnostics, below) and listens with a vo_log handler during
 * the call: every section lost for lack of memory is reported by a level-0
 * message containing "no memory"; so is a part a section does without (the
 * items of record 22, the entry list of record 15, the conversion of a
 * legacy record 10 into lens_shading4x4). Module-memory data that could not be
 * parsed, for lack of memory or otherwise, is reported at level 1 ("module-
 * memory data unusable"); the lens-shading tables then stay as the blob gave
 * them. So they do when the module's lens-shading correction runs out of
 * memory (level 0, "no memory for the module's lens-shading tables") or
 * fails otherwise (level 1; a failure at one table leaves the tables before
 * it corrected). vo_welkob_others_parser_init reports a failed allocation with the
 * level-0 message "memcpy_s: nullptr received", diagnostics or not. The
 * handler is process-wide: it also hears structures built on other threads
 * at the same time. */

/* Releases the structure and everything the library allocated for it (not
 * source, which is the caller's, nor others). Null is ignored. */
CALVANE_EXPORT void calvane_deinit(cmc_t* cmc);

/* Handles one record: record is a writable heap copy (from malloc) whose
 * header size is the number of bytes it holds. Returns 0 when the handler
 * took the copy (kept it in cmc or released it); any other result leaves the
 * copy to the caller, who releases it: 8 for an id that is not handled here,
 * 8 (too short) or 4 (no memory) from the handler of record 24, or the code
 * of the tagged-record reader. */
CALVANE_EXPORT int cmc_parse(void* record, cmc_t* cmc, nvm_data* nvm);

/* Fills target->others from the first record 722 of a blob of the same
 * container format (no checksum test). Every set this call stores belongs
 * to the caller, who releases it with free(); calvane_deinit does not. A set
 * already in target is overwritten, not released: keep its pointer first if
 * it is still to be freed. Without a usable record 722 target is untouched. */
CALVANE_EXPORT void vo_welkob_others_parser_init(const cmc_blob* blob, cmc_t* target);

/* Diagnostics. The library can explain every decision it takes about a
 * blob and its records (rejected, refused, not used and why, built, skipped)
 * through the family logger vo_log, at levels 0 (error), 1 (warning),
 * 2 (information) and 3 (debug). They are off by default: vo_log then hears
 * only the two level-0 messages of the library's bounded copy ("memcpy_s:
 * ..."). calvane_set_diagnostics(level) passes every diagnostic up to that
 * level on to vo_log; a negative level (the default) passes none. The
 * environment variable named by CALVANE_DIAGNOSTICS_ENV, holding a level,
 * does the same without a call; it is read at each message, and whichever
 * of the two allows more wins. Process-wide; may be called from any thread.
 * vo_log itself still decides where a message goes (its handler, or
 * standard error as its own settings say). */
#define CALVANE_DIAGNOSTICS_ENV "CALVANE_DIAGNOSTICS"
CALVANE_EXPORT void calvane_set_diagnostics(int level);

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CALVANE_H */
