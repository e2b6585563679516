/* Deterministic large graph documents for the benchmarks: the same
 * arguments always give the same bytes. */
#ifndef OSTREL_BENCH_GRAPH_GENERATOR_H
#define OSTREL_BENCH_GRAPH_GENERATOR_H

#include <cstddef>
#include <string>

namespace bench {

/* A graph descriptor with `groups` program groups, each with ports,
 * kernels (with their own ports and option lists) and graph connections. */
std::string generateDescriptor(int groups);

/* A graph settings file with `count` settings, each naming a sensor mode,
 * output sizes and per-node port settings. */
std::string generateSettings(int count);

/* A settings file whose one `settings` element carries a `description`
 * value of `valueBytes` bytes: a single token far longer than a read chunk. */
std::string generateHugeValue(size_t valueBytes);

/* A settings file of `count` empty elements, every one with a name of its
 * own: each load interns `count` new keys. */
std::string generateDistinctNames(int count);

/* `text` gzip-compressed (as the gzip command writes it). */
std::string gzipText(std::string const& text);

/* The heap a loaded tree holds per byte of its file, by the allocator's
 * counters: 0 for the benchmarks' descriptor, 1 for their settings. */
double heapPerFileByte(int which);
/* The size of those documents. */
std::size_t documentSize(int which);

} // namespace bench

#endif
