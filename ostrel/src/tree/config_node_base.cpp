/* GraphConfigNode: turning a copy of a base node (a template) into the
 * concrete node that names it. */
#include <memory>
#include <string>

#include <ostrel/graph_config.h>
#include <ostrel/node_iterator.h>

#include "common/entry.h"
#include "common/log.h"
#include "tree/key_interning.h"

namespace Ostrel {

namespace {

/* The template's option lists refer to the template by its own name under
 * apply; the converted node must be referred to by the new name. */
ostrel_status_t renameOptionReferences(GraphConfigNode& node, std::string const& baseName,
                                       std::string const& configName)
{
    // The template's key is computed once here for the comparisons below; the new name's key is
    // made through tree::internKey, since it is inserted as a map key.
    uint32 const baseKey = ItemUID::str2key(baseName);
    NodeIterator ports(&node);
    // Only ports are searched, and only their options child; each option's apply node is checked
    // for an entry under the template's key.
    for (IGraphConfig* port = ports.iterateByType(OSTREL_KEY_PORT); port; port = ports.iterateByType(OSTREL_KEY_PORT)) {
        IGraphConfig* const options = port->getDescendant(OSTREL_KEY_OPTIONS);
        if (!options)
            continue;
        NodeIterator optionIt(options);
        for (IGraphConfig* option = optionIt.iterateDescendants(); option; option = optionIt.iterateDescendants()) {
            auto* const self =
                static_cast<GraphConfigNode*>(option->getDescendant(ItemUID({OSTREL_KEY_APPLY, baseKey})));
            /* The walk answers the holder when the last key is an attribute. */
            if (!self || self->getUid() != baseKey)
                continue;
            // The entry is copied deeply; a copy that fails returns null, reported as lack of
            // memory.
            std::unique_ptr<GraphConfigNode> twin(self->copy());
            if (!twin) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed create a copy during option handling");
                return OSTREL_ERR_NO_MEMORY;
            }
            uint32 const key = tree::internKey(configName);
            // The apply node is reached through the entry's ancestor, which insertDescendant set
            // when the entry went in.
            auto* const apply = static_cast<GraphConfigNode*>(self->getAncestor());
            // Ownership is released before the call because insertDescendant owns the item even
            // when it fails.
            ostrel_status_t status = apply->insertDescendant(twin.release(), key);
            if (status != OSTREL_OK) {
                std::string portName;
                // The port name is only for the message; if the port has none the log shows an
                // empty string.
                port->getValue(OSTREL_KEY_NAME, portName);
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to insert copy %d during option handling for port %s",
                           static_cast<int>(key), portName.c_str());
                return status;
            }
            /* Removed after the insertion: when both names share a key the
             * copy goes too, exactly as the template's entry. */
            status = apply->removeDescendant(baseKey);
            if (status != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to remove original during option handling %s",
                           baseName.c_str());
                return status;
            }
        }
    }
    return OSTREL_OK;
}

} // namespace

// Called on a copy of a template: sets its type from the template's base type and its name to
// config's own key text, renames option references, then applies config's overrides in order.
ostrel_status_t GraphConfigNode::changeBaseNodeIntoNode(GraphConfigNode& config)
try {
    common::Entry const entryScope;
    std::string const configName = config.getName();
    std::string baseName;
    // The status is ignored; a template without a name leaves baseName empty for the log and for
    // the renaming.
    getValue(OSTREL_KEY_NAME, baseName);
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Change base node %s into node %s ", baseName.c_str(), configName.c_str());

    std::string baseType;
    ostrel_status_t status = getValue(OSTREL_KEY_BASE_TYPE, baseType);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get base node type, change from base node failed");
        return status;
    }

    GraphConfigAttribute* typeAttribute = nullptr;
    GraphConfigAttribute* nameAttribute = nullptr;
    // Both attributes are tried before either failure is reported, so a missing type does not keep
    // the name from being set; a node stored under either key answers the shared ITEM_NODE
    // attribute, whose setValue fails.
    ostrel_status_t typeStatus = getAttribute(OSTREL_KEY_TYPE, &typeAttribute);
    if (typeStatus == OSTREL_OK)
        typeStatus = typeAttribute->setValue(baseType);
    ostrel_status_t nameStatus = getAttribute(OSTREL_KEY_NAME, &nameAttribute);
    if (nameStatus == OSTREL_OK)
        nameStatus = nameAttribute->setValue(configName);
    if (typeStatus != OSTREL_OK || nameStatus != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to set node type and name from config %s", configName.c_str());
        return typeStatus | nameStatus;
    }

    status = renameOptionReferences(*this, baseName, configName);
    if (status != OSTREL_OK)
        return status;

    // Each child of config is one override naming a target path and a value text; the first that
    // fails stops the rest, leaving those already applied in place.
    NodeIterator overrides(&config);
    for (IGraphConfig* entry = overrides.iterateDescendants(); entry; entry = overrides.iterateDescendants()) {
        std::string target;
        std::string value;
        entry->getValue(OSTREL_KEY_TARGET, target);
        entry->getValue(OSTREL_KEY_VALUE, value);
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Applying override %s -> %s", target.c_str(), value.c_str());
        status = setValueFromStr(ItemUID(target), value);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to apply override %s -> %s", target.c_str(), value.c_str());
            return status;
        }
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Conversion from base node %s  done!", configName.c_str());
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
