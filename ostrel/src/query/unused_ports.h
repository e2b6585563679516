/* Internal: GraphQueryUtils::disableUnusedPorts with a status, so that a
 * result-graph build can tell a port left on for lack of memory. */
#ifndef OSTREL_SRC_QUERY_UNUSED_PORTS_H
#define OSTREL_SRC_QUERY_UNUSED_PORTS_H

#include <ostrel/graph_config.h>

namespace Ostrel {
namespace query {

/* OSTREL_ERR_NO_MEMORY when a port that leads nowhere could not be switched
 * off; the ports before it stay off. */
ostrel_status_t disableUnusedPorts(GraphConfigNode* root);

} // namespace query
} // namespace Ostrel

#endif
