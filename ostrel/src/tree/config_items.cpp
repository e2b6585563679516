/* The attribute classes and the item base. */
#include <new>

#include <ostrel/graph_config.h>

namespace Ostrel {

ostrel_status_t GraphConfigItem::getValue(int&) { return OSTREL_ERR_NO_ENTRY; }
ostrel_status_t GraphConfigItem::getValue(std::string&) { return OSTREL_ERR_NO_ENTRY; }
ostrel_status_t GraphConfigItem::setValue(std::string const&) { return OSTREL_ERR_NO_ENTRY; }
ostrel_status_t GraphConfigItem::setValue(int) { return OSTREL_ERR_NO_ENTRY; }
GraphConfigItem::~GraphConfigItem() = default;

ostrel_status_t GraphConfigIntAttribute::getValue(int& out)
{
    out = value;
    return OSTREL_OK;
}

ostrel_status_t GraphConfigIntAttribute::setValue(int newValue) { return insertInteger(newValue); }

GraphConfigIntAttribute::~GraphConfigIntAttribute() = default;

ostrel_status_t GraphConfigIntAttribute::insertInteger(int newValue)
{
    value = newValue;
    return OSTREL_OK;
}

GraphConfigIntAttribute* GraphConfigIntAttribute::copy() const
{
    auto* const twin = new (std::nothrow) GraphConfigIntAttribute();
    if (twin) {
        twin->type = type;
        twin->value = value;
    }
    return twin;
}

ostrel_status_t GraphConfigStrAttribute::getValue(std::string& out)
{
    out = value;
    return OSTREL_OK;
}

ostrel_status_t GraphConfigStrAttribute::setValue(std::string const& newValue) { return insertString(newValue); }

GraphConfigStrAttribute::~GraphConfigStrAttribute() = default;

ostrel_status_t GraphConfigStrAttribute::insertString(std::string const& newValue)
{
    value = newValue;
    return OSTREL_OK;
}

GraphConfigStrAttribute* GraphConfigStrAttribute::copy() const
{
    auto* const twin = new (std::nothrow) GraphConfigStrAttribute();
    if (twin) {
        twin->type = type;
        twin->value = value;
    }
    return twin;
}

} // namespace Ostrel
