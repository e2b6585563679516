/* Look-ups in the working copy of the catalogue: by name, by code, by
 * position, plane counts, host ids and the compression flag. */
#include "formats/formats_internal.h"

namespace Ostrel {
namespace OstrelFormats {

using formats::workingTable;

namespace {

/* The first working row that `matches` accepts; null when none. */
template <typename Match>
vo_format_t* findRow(Match const& matches)
{
    for (vo_format_t& row : workingTable()) {
        if (matches(row))
            return &row;
    }
    return nullptr;
}

vo_format_t* findByName(std::string const& name)
{
    return findRow([&name](vo_format_t const& row) { return row.name == name; });
}

vo_format_t* findByFourcc(uint32 fourcc)
{
    return findRow([fourcc](vo_format_t const& row) { return row.fourcc == fourcc; });
}

} // namespace

void initOstrelFormats()
{
    std::vector<vo_format_t>& table = workingTable();
    if (!table.empty())
        return;
    table.reserve(formats::catalogueSize());
    for (std::size_t i = 0; i < formats::catalogueSize(); ++i)
        table.push_back(formats::recordOf(formats::catalogueRows()[i]));
}

int getFormatByName(const std::string& name, vo_format_t& out)
{
    vo_format_t const* const row = findByName(name);
    if (!row) {
        OSTREL_FORMATS_LOG(VO_LOG_COMMON_ERROR, "Could not find format with name %s", name.c_str());
        return OSTREL_ERR_DATA;
    }
    out = *row;
    return OSTREL_OK;
}

int getFormatByFourcc(unsigned fourcc, vo_format_t& out)
{
    vo_format_t const* const row = findByFourcc(fourcc);
    if (!row) {
        OSTREL_FORMATS_LOG(VO_LOG_COMMON_ERROR, "Could not find format with fourcc %d", static_cast<int>(fourcc));
        return OSTREL_ERR_DATA;
    }
    out = *row;
    return OSTREL_OK;
}

int setFormatId(const std::string& name, unsigned id)
{
    vo_format_t* const row = findByName(name);
    if (!row) {
        OSTREL_FORMATS_LOG(VO_LOG_COMMON_ERROR, "Failed to set format id for %s", name.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    row->id = id;
    return OSTREL_OK;
}

unsigned getFormatCount()
{
    return static_cast<unsigned>(workingTable().size());
}

int getFormatByIndex(unsigned index, vo_format_t& out)
{
    std::vector<vo_format_t> const& table = workingTable();
    if (index >= table.size())
        return OSTREL_ERR_DATA;
    out = table[index];
    return OSTREL_OK;
}

int getPlaneCountByFourcc(unsigned fourcc)
{
    vo_format_t const* const row = findByFourcc(fourcc);
    if (!row) {
        OSTREL_FORMATS_LOG(VO_LOG_COMMON_ERROR, "Format not found %d", static_cast<int>(fourcc));
        return -1;
    }
    return static_cast<int>(row->planes.size());
}

bool isCompressedFormat(const std::string& name)
{
    initOstrelFormats();
    vo_format_t format;
    return getFormatByName(name, format) == OSTREL_OK && format.isCompressed;
}

extern "C" bool isCompressedFormat(unsigned fourcc)
{
    initOstrelFormats();
    vo_format_t format;
    return getFormatByFourcc(fourcc, format) == OSTREL_OK && format.isCompressed;
}

} // namespace OstrelFormats
} // namespace Ostrel

extern "C" bool vo_cipf_is_compressed_format(unsigned fourcc)
{
    return Ostrel::OstrelFormats::isCompressedFormat(fourcc);
}
