/* Look-ups in the working copy of the catalogue: by name, by code, by
 * position, plane counts, host ids and the compression flag. */
#include "common/entry.h"
#include "formats/formats_internal.h"

namespace Ostrel {
namespace OstrelFormats {

using formats::workingTable;

namespace {

/* The first working row that `matches` accepts; null when none. */
template <typename Match> vo_format_t* findRow(Match const& matches)
{
    // Scans in catalogue order, so the first matching row wins; the pointer refers into the
    // working vector.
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

// Builds only when the working table is empty; later calls return at once.
void initOstrelFormats()
try {
    common::Entry const entryScope;
    std::vector<vo_format_t>& table = workingTable();
    if (!table.empty())
        return;
    /* Built aside: a table cut short by lack of memory would pass for the
     * whole catalogue, since an empty table is what asks for the build. */
    std::vector<vo_format_t> built;
    built.reserve(formats::catalogueSize());
    for (std::size_t i = 0; i < formats::catalogueSize(); ++i)
        built.push_back(formats::recordOf(formats::catalogueRows()[i]));
    // The swap installs the table only after every record was built, so a bad_alloc leaves it
    // empty and the next call retries.
    table.swap(built);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

// Copies the row out; before initOstrelFormats the table is empty and any name yields
// OSTREL_ERR_DATA.
int getFormatByName(const std::string& name, vo_format_t& out)
try {
    common::Entry const entryScope;
    vo_format_t const* const row = findByName(name);
    if (!row) {
        OSTREL_FORMATS_LOG(VO_LOG_COMMON_ERROR, "Could not find format with name %s", name.c_str());
        return OSTREL_ERR_DATA;
    }
    out = *row;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int getFormatByFourcc(unsigned fourcc, vo_format_t& out)
try {
    common::Entry const entryScope;
    vo_format_t const* const row = findByFourcc(fourcc);
    if (!row) {
        OSTREL_FORMATS_LOG(VO_LOG_COMMON_ERROR, "Could not find format with fourcc %d", static_cast<int>(fourcc));
        return OSTREL_ERR_DATA;
    }
    out = *row;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Writes the id into the working row, so only copies taken afterwards carry it; an unknown name
// gives OSTREL_ERR_ARGUMENT, not OSTREL_ERR_DATA.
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

// Counts the working rows, so it is 0 before initOstrelFormats.
unsigned getFormatCount() { return static_cast<unsigned>(workingTable().size()); }

int getFormatByIndex(unsigned index, vo_format_t& out)
try {
    common::Entry const entryScope;
    std::vector<vo_format_t> const& table = workingTable();
    // An index equal to the count, e.g. 85 for a full table, is out of range.
    if (index >= table.size())
        return OSTREL_ERR_DATA;
    out = table[index];
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Returns -1 for an unknown code and 0 for rows without a plane list, such as the Bayer ones.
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
try {
    common::Entry const entryScope;
    // Builds the table itself, so it works before any host set-up; an unknown name returns false
    // and logs an error.
    initOstrelFormats();
    vo_format_t format;
    return getFormatByName(name, format) == OSTREL_OK && format.isCompressed;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, false);
}

extern "C" bool isCompressedFormat(unsigned fourcc)
try {
    common::Entry const entryScope;
    initOstrelFormats();
    vo_format_t format;
    return getFormatByFourcc(fourcc, format) == OSTREL_OK && format.isCompressed;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, false);
}

} // namespace OstrelFormats
} // namespace Ostrel

extern "C" bool vo_cipf_is_compressed_format(unsigned fourcc)
{
    // Forwards to the code overload, which builds the table on first use.
    return Ostrel::OstrelFormats::isCompressedFormat(fourcc);
}
