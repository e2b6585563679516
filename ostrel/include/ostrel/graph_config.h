/* The config tree: items (integer and text attributes, nodes), the node
 * interface IGraphConfig that the rest of the library and the host use, and
 * GraphConfigNode, its one implementation, which also builds trees.
 *
 * Virtual functions are declared in their binding slot order; do not
 * reorder them. */
#ifndef OSTREL_GRAPH_CONFIG_H
#define OSTREL_GRAPH_CONFIG_H

#include <cstddef>
#include <map>
#include <new>
#include <string>

#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/ostrel_types.h>

namespace Ostrel {

/* Distinct bits, stored in every item. */
enum ItemType {
    ITEM_NA = 1,
    ITEM_STR_ATTRIBUTE = 2,
    ITEM_INT_ATTRIBUTE = 4,
    ITEM_NODE = 8,
};

class OSTREL_EXPORT GraphConfigItem {
public:
    explicit GraphConfigItem(ItemType itemType = ITEM_NA) : type(itemType) {}

    /* The base versions answer OSTREL_ERR_NO_ENTRY and touch nothing;
     * nodes keep them. */
    virtual ostrel_status_t getValue(int& value);
    virtual ostrel_status_t getValue(std::string& value);
    virtual ostrel_status_t setValue(std::string const& value);
    virtual ostrel_status_t setValue(int value);
    virtual ~GraphConfigItem();

    ItemType type;

    /* Items are made from the library's item pool, which a load fills a
     * slab at a time; each one is still freed on its own with delete, on
     * any thread. Types of extended alignment use the heap as usual. */
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::nothrow_t const&) noexcept;
    static void operator delete(void* item, std::size_t size) noexcept;
    static void operator delete(void* item, std::nothrow_t const&) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept;
    static void operator delete(void* item, std::size_t size, std::align_val_t alignment) noexcept;
    static void operator delete(void* item, std::align_val_t alignment, std::nothrow_t const&) noexcept;

    GraphConfigItem(GraphConfigItem const&) = delete;
    GraphConfigItem& operator=(GraphConfigItem const&) = delete;
};

/* Common type of the two attribute kinds. */
class OSTREL_EXPORT GraphConfigAttribute : public GraphConfigItem {
public:
    explicit GraphConfigAttribute(ItemType itemType) : GraphConfigItem(itemType) {}
};

class OSTREL_EXPORT GraphConfigIntAttribute : public GraphConfigAttribute {
public:
    GraphConfigIntAttribute() : GraphConfigAttribute(ITEM_INT_ATTRIBUTE) {}

    using GraphConfigItem::getValue;
    using GraphConfigItem::setValue;
    ostrel_status_t getValue(int& value) override;
    ostrel_status_t setValue(int value) override;
    ~GraphConfigIntAttribute() override;

    ostrel_status_t insertInteger(int value);
    /* New attribute with the same tag and value; null when out of memory. */
    GraphConfigIntAttribute* copy() const;

    int32_t value = -1;
};

class OSTREL_EXPORT GraphConfigStrAttribute : public GraphConfigAttribute {
public:
    GraphConfigStrAttribute() : GraphConfigAttribute(ITEM_STR_ATTRIBUTE) {}

    using GraphConfigItem::getValue;
    using GraphConfigItem::setValue;
    ostrel_status_t getValue(std::string& value) override;
    ostrel_status_t setValue(std::string const& value) override;
    ~GraphConfigStrAttribute() override;

    ostrel_status_t insertString(std::string const& value);
    /* New attribute with the same tag and value; null when out of memory. */
    GraphConfigStrAttribute* copy() const;

    std::string value;
};

/* The read/write interface of a config node. Every IGraphConfig* handed
 * out by the library points into a GraphConfigNode. */
class OSTREL_EXPORT IGraphConfig {
public:
    virtual ~IGraphConfig() = default;
    virtual IGraphConfig* getRoot() const = 0;
    virtual IGraphConfig* getAncestor() const = 0;
    virtual uint32 getDescendantCount() const = 0;
    virtual IGraphConfig* getDescendant(uint32 key) const = 0;
    virtual IGraphConfig* getDescendant(ItemUID const& uid) const = 0;
    virtual IGraphConfig* getDescendantByString(std::string const& path) const = 0;
    virtual ostrel_status_t getValue(uint32 key, int& value) const = 0;
    virtual ostrel_status_t getValue(ItemUID const& uid, int& value) const = 0;
    virtual ostrel_status_t getValue(uint32 key, std::string& value) const = 0;
    virtual ostrel_status_t getValue(ItemUID const& uid, std::string& value) const = 0;
    virtual ostrel_status_t setValue(uint32 key, int value) = 0;
    virtual ostrel_status_t setValue(ItemUID const& uid, int value) = 0;
    virtual ostrel_status_t setValue(uint32 key, std::string const& value) = 0;
    virtual ostrel_status_t setValue(ItemUID const& uid, std::string const& value) = 0;
    virtual std::string getName() const = 0;
    virtual uint32 getUid() const = 0;
    virtual bool isType(uint32 type) const = 0;
};

class OSTREL_EXPORT GraphConfigNode : public GraphConfigItem, public IGraphConfig {
public:
    /* Items in key order; items under one key keep their insertion order. */
    typedef std::multimap<uint32, GraphConfigItem*> ItemMap;
    typedef ItemMap::const_iterator const_iterator;

    GraphConfigNode();
    ~GraphConfigNode() override;

    /* Lenient walk: like getDescendant(uid), but a missing last item also
     * yields the node reached before it. */
    virtual IGraphConfig* getGraphConfigItem(ItemUID const& uid) const;

    IGraphConfig* getRoot() const override;
    IGraphConfig* getAncestor() const override;
    IGraphConfig* getDescendant(uint32 key) const override;
    IGraphConfig* getDescendant(ItemUID const& uid) const override;
    IGraphConfig* getDescendantByString(std::string const& path) const override;
    uint32 getDescendantCount() const override;
    ostrel_status_t getValue(uint32 key, int& value) const override;
    ostrel_status_t getValue(ItemUID const& uid, int& value) const override;
    ostrel_status_t getValue(uint32 key, std::string& value) const override;
    ostrel_status_t getValue(ItemUID const& uid, std::string& value) const override;
    ostrel_status_t setValue(uint32 key, int value) override;
    ostrel_status_t setValue(ItemUID const& uid, int value) override;
    ostrel_status_t setValue(uint32 key, std::string const& value) override;
    ostrel_status_t setValue(ItemUID const& uid, std::string const& value) override;
    std::string getName() const override;
    uint32 getUid() const override;
    bool isType(uint32 type) const override;

    /* The item-level value operations of a node answer OSTREL_ERR_NO_ENTRY. */
    using GraphConfigItem::getValue;
    using GraphConfigItem::setValue;

    /* Look-up by key; the first item under a key is the first in order. */
    bool hasItem(uint32 key) const;
    ostrel_status_t getAttribute(uint32 key, GraphConfigAttribute** out) const;
    ostrel_status_t getAttribute(ItemUID const& uid, GraphConfigAttribute** out) const;
    ostrel_status_t getDescendant(uint32 key, GraphConfigNode** out) const;
    ostrel_status_t getDescendantByString(std::string const& path, GraphConfigNode** out) const;
    GraphConfigNode* getRootNode() const;
    /* Deprecated: use getAncestor(). */
    ostrel_status_t getAncestor(GraphConfigNode** out);

    /* Deprecated cursor searches: use NodeIterator. */
    ostrel_status_t getDescendant(uint32 key, std::string const& value, const_iterator& it,
                                  GraphConfigNode** out) const;
    ostrel_status_t getDescendant(uint32 key, int value, const_iterator& it, GraphConfigNode** out) const;
    /* Moves `it` on to the next attribute (or the end) and returns it. */
    const_iterator getNextAttribute(const_iterator& it) const;

    /* Building. The node owns what is inserted into it: insertDescendant
     * takes the item over also when it fails for lack of memory
     * (OSTREL_ERR_NO_MEMORY), and frees it then. */
    ostrel_status_t insertDescendant(GraphConfigItem* item, uint32 key);
    ostrel_status_t addValue(uint32 key, std::string const& value);
    ostrel_status_t addValue(uint32 key, int value);
    ostrel_status_t removeDescendant(uint32 key);
    /* Deep copy without an ancestor; null when any part could not be made. */
    GraphConfigNode* copy() const;

    /* Attribute creation, option lists and base-node conversion. */
    ostrel_status_t createAttribute(ItemUID const& uid, GraphConfigAttribute** out);
    ostrel_status_t setValueFromStr(ItemUID const& uid, std::string value);
    static ostrel_status_t handleAttributeOptions(GraphConfigNode* node, uint32 key, std::string const& value);
    ostrel_status_t changeBaseNodeIntoNode(GraphConfigNode& config);

    /* Diagnostic dumps through the diagnostics call. */
    static void dumpNodeTree(GraphConfigNode const* node, int depth);
    void dumpNode() const;

    /* The item container, for cursor-based walks. */
    ItemMap const& items() const { return mItems; }
    const_iterator begin() const { return mItems.begin(); }
    const_iterator end() const { return mItems.end(); }

private:
    ItemMap mItems;
    GraphConfigNode* mAncestor = nullptr;
};

} // namespace Ostrel

#endif /* OSTREL_GRAPH_CONFIG_H */
