/* Internal: text attributes built without another copy of their text, and
 * a text attribute added beside those already under its key (addValue
 * refuses a key that holds an item; a port connected more than once holds
 * one `peer` per connection). */
#ifndef OSTREL_SRC_TREE_VALUE_APPEND_H
#define OSTREL_SRC_TREE_VALUE_APPEND_H

#include <string>

#include <ostrel/graph_config.h>

namespace Ostrel {
namespace tree {

/* A new text attribute `value` under `key`, after every item already
 * there. OSTREL_ERR_NO_MEMORY when it cannot be made. */
ostrel_status_t appendValue(GraphConfigNode& node, uint32 key, std::string const& value);

/* addValue that takes the text over: OSTREL_ERR_EXISTS when `key` holds an
 * item already. Lack of memory passes on as std::bad_alloc, for a caller
 * inside an exported operation. */
ostrel_status_t addText(GraphConfigNode& node, uint32 key, std::string&& value);

} // namespace tree
} // namespace Ostrel

#endif
