/* Deterministic large graph documents for the benchmarks: the same
 * arguments always give the same bytes. */
#ifndef OSTREL_BENCH_GRAPH_GENERATOR_H
#define OSTREL_BENCH_GRAPH_GENERATOR_H

#include <string>

namespace bench {

/* A graph descriptor with `groups` program groups, each with ports,
 * kernels (with their own ports and option lists) and graph connections. */
std::string generateDescriptor(int groups);

/* A graph settings file with `count` settings, each naming a sensor mode,
 * output sizes and per-node port settings. */
std::string generateSettings(int count);

/* `text` gzip-compressed (as the gzip command writes it). */
std::string gzipText(std::string const& text);

} // namespace bench

#endif
