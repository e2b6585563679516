/* Internal: a text's key, interning the text when the map has none, and
 * the comparison the type checks make. */
#ifndef OSTREL_SRC_TREE_KEY_INTERNING_H
#define OSTREL_SRC_TREE_KEY_INTERNING_H

#include <string>

#include <ostrel/ostrel_types.h>

namespace Ostrel {
namespace tree {

/* str2key, and generateKey when that answers 0, as one step: a load on
 * another thread that adds the same text in between cannot make it answer
 * generateKey's "present" number instead of the text's key. */
uint32 internKey(std::string const& text);

/* Whether `text` is what ItemUID::key2str answers for `key`, in constant
 * time: the type checks ask this of every node they pass. */
bool isKeyText(uint32 key, std::string const& text);

} // namespace tree
} // namespace Ostrel

#endif
