/* The pixel-format catalogue: one row per format, in the order look-ups
 * search it. The rows are data, reproduced as the format owners publish
 * them, odd entries included (SRGB48's bit depth of 15, the 12-bit
 * line-interleaved rows with depth and storage 10, YUV420_10_PL with 16-bit
 * planes beside YUV420_10_PL_C with 10-bit ones); hosts rely on them as
 * they stand, so do not "fix" them here. */
#include "formats/formats_internal.h"
#include "runtime/init_priority.h"

namespace Ostrel {
namespace formats {
namespace {

using R = StrideRule;

/* name, code, family, bpp, bitDepth, storageBits, layoutParam, compressed,
 * planes (name, sample bits), stride rule. */
constexpr CatalogueRow kCatalogue[] = {
    {"SRGB48", "SR48", "sRGB", 48, 15, 48, 0, false, {}, R::Align64Default},
    {"BGGR_8", "BGGR", "BAYER", 8, 8, 8, 0, false, {}, R::Align64Default},
    {"GBRG_8", "GBRG", "BAYER", 8, 8, 8, 0, false, {}, R::Align64Default},
    {"GRBG_8", "GRBG", "BAYER", 8, 8, 8, 0, false, {}, R::Align64Default},
    {"RGGB_8", "RGGB", "BAYER", 8, 8, 8, 0, false, {}, R::Align64Default},
    {"BA10", "BA10", "BAYER", 16, 10, 16, 0, false, {}, R::Twice64},
    {"BGGR_10", "BG10", "BAYER", 16, 10, 16, 0, false, {}, R::Twice64},
    {"GBRG_10", "GB10", "BAYER", 16, 10, 16, 0, false, {}, R::Twice64},
    {"GRBG_10", "GR10", "BAYER", 16, 10, 16, 0, false, {}, R::Twice64},
    {"RGGB_10", "RG10", "BAYER", 16, 10, 16, 0, false, {}, R::Twice64},
    {"BGGR_10_P", "pBAA", "BAYER", 10, 10, 10, 0, false, {}, R::Align64Default},
    {"GBRG_10_P", "pGAA", "BAYER", 10, 10, 10, 0, false, {}, R::Align64Default},
    {"GRBG_10_P", "pgAA", "BAYER", 10, 10, 10, 0, false, {}, R::Align64Default},
    {"RGGB_10_P", "pRAA", "BAYER", 10, 10, 10, 0, false, {}, R::Align64Default},
    {"GRBG_10_V", "bV0G", "BAYER", 16, 10, 16, 32, false, {}, R::Align64Default},
    {"GRBG_12_V", "bV0K", "BAYER", 16, 12, 16, 32, false, {}, R::Twice64},
    {"BGGR_10_LI", "CSL0", "BAYER", 10, 10, 10, 1, false, {}, R::Four64},
    {"GBRG_10_LI", "CSL1", "BAYER", 10, 10, 10, 1, false, {}, R::Four64},
    {"GRBG_10_LI", "CSL2", "BAYER", 10, 10, 10, 1, false, {}, R::Four64},
    {"RGGB_10_LI", "CSL3", "BAYER", 10, 10, 10, 1, false, {}, R::Four64},
    {"BGGR_12_LI", "CSL4", "BAYER", 12, 10, 10, 1, false, {}, R::Four64},
    {"GBRG_12_LI", "CSL5", "BAYER", 12, 10, 10, 1, false, {}, R::Four64},
    {"GRBG_12_LI", "CSL6", "BAYER", 12, 10, 10, 1, false, {}, R::Four64},
    {"RGGB_12_LI", "CSL7", "BAYER", 12, 10, 10, 1, false, {}, R::Four64},
    {"BGGR_8_C", "BG8C", "BAYER", 8, 8, 8, 0, true, {}, R::Align512},
    {"GBRG_8_C", "GB8C", "BAYER", 8, 8, 8, 0, true, {}, R::Align512},
    {"GRBG_8_C", "GR8C", "BAYER", 8, 8, 8, 0, true, {}, R::Align512},
    {"RGGB_8_C", "RG8C", "BAYER", 8, 8, 8, 0, true, {}, R::Align512},
    {"BGGR_10_C", "BG1C", "BAYER", 16, 10, 16, 0, true, {}, R::Twice512},
    {"GBRG_10_C", "GB1C", "BAYER", 16, 10, 16, 0, true, {}, R::Twice512},
    {"GRBG_10_C", "GR1C", "BAYER", 16, 10, 16, 0, true, {}, R::Twice512},
    {"RGGB_10_C", "RG1C", "BAYER", 16, 10, 16, 0, true, {}, R::Twice512},
    {"UYVY", "UYVY", "YUV", 16, 8, 8, 0, false, {}, R::Align64Default},
    {"YUV422_8_P64", "YUY2", "YUV", 16, 8, 8, 0, false, {}, R::Align64Default},
    {"YUV420_10_P64", "CS40", "YUV", 15, 10, 10, 0, false, {}, R::Align64Default},
    {"YUV420_12_P64", "CS42", "YUV", 18, 12, 12, 0, false, {}, R::Groups84},
    {"YUV420_10_V", "y032", "YUV", 24, 10, 16, 1, false, {}, R::Six64},
    {"YUV420_10_PL", "V420", "YUV", 24, 10, 16, 0, false, {{"Y", 16}, {"U", 16}, {"V", 16}}, R::Twice128},
    {"YUV420_12_PL", "P412", "YUV", 24, 12, 16, 0, false, {{"Y", 12}, {"U", 12}, {"V", 12}}, R::Twice128},
    {"YUV420_16_PL", "S420", "YUV", 24, 16, 16, 0, false, {{"Y", 16}, {"U", 16}, {"V", 16}}, R::Align64Default},
    {"YUV420_16_PL_C", "C420", "YUV", 24, 16, 16, 0, true, {{"Y", 16}, {"U", 16}, {"V", 16}}, R::Pow2Of256Twice},
    {"YUV420_8_PL", "IYUV", "YUV", 12, 8, 8, 0, false, {{"Y", 8}, {"U", 8}, {"V", 8}}, R::Align128},
    {"YUV420_8_PL_C", "CIYU", "YUV", 12, 8, 8, 0, true, {{"Y", 8}, {"U", 8}, {"V", 8}}, R::Pow2Of256},
    {"YUV420_10_PL_C", "P01Y", "YUV", 24, 10, 16, 0, true, {{"Y", 10}, {"U", 10}, {"V", 10}}, R::Pow2Of256Twice},
    {"YUV420_12_PL_C", "P21Y", "YUV", 24, 12, 16, 0, true, {{"Y", 12}, {"U", 12}, {"V", 12}}, R::Align64Default},
    {"YUV420_8_PL_REV", "YV12", "YUV", 12, 8, 8, 0, false, {{"Y", 8}, {"V", 8}, {"U", 8}}, R::Align64Default},
    {"YUV444_8_PL", "NANA", "YUV", 24, 8, 8, 0, false, {{"Y", 8}, {"U", 8}, {"V", 8}}, R::Align64Default},
    {"YUV420_8_SP_LINE", "M420", "YUV", 12, 8, 8, 0, false, {{"Y", 8}, {"UV", 8}}, R::Align64Default},
    {"YUV420_8_SP", "NV12", "YUV", 12, 8, 8, 0, false, {{"Y", 8}, {"UV", 8}}, R::Align64},
    {"YUV420_8_SP_C_TNR", "CT12", "YUV", 12, 8, 8, 0, true, {{"Y", 8}, {"UV", 8}}, R::Align128},
    {"YUV420_8_SP_C", "CN12", "YUV", 12, 8, 8, 0, true, {{"Y", 8}, {"UV", 8}}, R::Align128},
    {"YUV420_8_SP_REV", "NV21", "YUV", 12, 8, 8, 0, false, {{"Y", 8}, {"VU", 8}}, R::Align64Default},
    {"YUV422_8_SP", "NV16", "YUV", 16, 8, 8, 0, false, {{"Y", 8}, {"UV", 8}}, R::Align64Default},
    {"TileYUV420_8_SP", "TILE", "YUV", 12, 8, 8, 0, false, {{"Y", 8}, {"UV", 8}}, R::Align128},
    {"TileYUV420_8_SP_C", "CILE", "YUV", 12, 8, 8, 0, true, {{"Y", 8}, {"UV", 8}}, R::Align128},
    {"YUV420_10_SP", "P010", "YUV", 24, 10, 16, 0, false, {{"Y", 10}, {"UV", 10}}, R::Twice64},
    {"YUV420_10_SP_C", "PC10", "YUV", 24, 10, 16, 0, true, {{"Y", 10}, {"UV", 10}}, R::Twice128},
    {"YUV420_10_SP_LSB", "P01L", "YUV", 24, 10, 16, 0, false, {{"Y", 10}, {"UV", 10}}, R::Twice64},
    {"YUV420_12_SP", "P012", "YUV", 24, 12, 16, 0, false, {{"Y", 12}, {"UV", 12}}, R::Twice64},
    {"YUV420_12_SP_C", "PC12", "YUV", 24, 12, 16, 0, true, {{"Y", 12}, {"UV", 12}}, R::Twice128},
    {"YUV420_12_SP_LSB", "PL12", "YUV", 24, 12, 16, 0, false, {{"Y", 12}, {"UV", 12}}, R::Twice64},
    {"TileYUV420_10_SP", "T010", "YUV", 24, 10, 16, 0, false, {{"Y", 10}, {"UV", 10}}, R::Twice128},
    {"TileYUV420_10_SP_LSB", "T01L", "YUV", 24, 10, 16, 0, false, {{"Y", 10}, {"UV", 10}}, R::Align64Default},
    {"TileYUV420_12_SP_C", "C012", "YUV", 24, 12, 16, 0, true, {{"Y", 12}, {"UV", 12}}, R::Twice128},
    {"TileYUV420_12_SP", "T012", "YUV", 24, 12, 16, 0, false, {{"Y", 12}, {"UV", 12}}, R::Twice128},
    {"TileYUV420_12_SP_LSB", "TL12", "YUV", 24, 12, 16, 0, false, {{"Y", 12}, {"UV", 12}}, R::Align64Default},
    {"TileYUV420_10_SP_C", "C010", "YUV", 24, 10, 16, 0, true, {{"Y", 10}, {"UV", 10}}, R::Twice128},
    {"YUV420_16_SP", "P016", "YUV", 24, 16, 16, 0, false, {{"Y", 16}, {"UV", 16}}, R::Align64Default},
    {"PAFn", "PAFn", "BAYER", 16, 16, 16, 0, false, {}, R::Twice64},
    {"PAFi", "PAFi", "BAYER", 16, 16, 16, 0, false, {}, R::Twice64},
    {"PDAF_08i", "PF8i", "BAYER", 8, 8, 8, 0, false, {}, R::Twice64},
    {"PDAF_10i", "PF1i", "BAYER", 16, 10, 16, 0, false, {}, R::Four64},
    {"PDAF_12i", "PF2i", "BAYER", 16, 12, 16, 0, false, {}, R::Four64},
    {"PDAF_14i", "PF4i", "BAYER", 16, 14, 16, 0, false, {}, R::Four64},
    {"PDAF_16i", "PF6i", "BAYER", 16, 16, 16, 0, false, {}, R::Four64},
    {"PDAF_8n", "PF8n", "BAYER", 8, 8, 8, 0, false, {}, R::Align64Default},
    {"PDAF_10n", "PF1n", "BAYER", 16, 10, 16, 0, false, {}, R::Twice64},
    {"PDAF_12n", "PF2n", "BAYER", 16, 12, 16, 0, false, {}, R::Twice64},
    {"PDAF_14n", "PF4n", "BAYER", 16, 14, 16, 0, false, {}, R::Twice64},
    {"PDAF_16n", "PF6n", "BAYER", 16, 16, 16, 0, false, {}, R::Twice64},
    {"YUV420_8_INTERNAL", "CSYI", "YUV", 12, 8, 8, 0, false, {{"Y", 8}, {"U", 8}, {"V", 8}}, R::Align64Default},
    {"IR", "IR16", "IR", 16, 16, 16, 0, false, {}, R::Twice64},
    {"Y_8", "Y008", "YUV", 8, 8, 8, 0, false, {}, R::Align64Default},
    {"REC_SIM", "RESI", "META", 8, 8, 8, 0, false, {}, R::Align64Default},
    {"MOT_VEC", "MOVE", "META", 32, 32, 32, 0, false, {}, R::Align64Default},
};

// Derived from the array itself, so it tracks the rows without a hand-kept count.
constexpr std::size_t kCatalogueSize = sizeof kCatalogue / sizeof kCatalogue[0];
// Adding or removing a row stops the build until this count is updated to match, so every change
// to the row total shows up here.
static_assert(kCatalogueSize == 85, "the catalogue has 85 rows");

} // namespace

/* The working copy, filled by the first initOstrelFormats. It is built
 * before the key map and the logging start, like every table of the
 * library, so that no initialiser can see it half-made. */
OSTREL_INIT_ORDER(OSTREL_INIT_FORMATS) std::vector<vo_format_t> gOstrelFormats;

// Points at static storage that lives for the whole program; read it only up to catalogueSize()
// rows.
CatalogueRow const* catalogueRows() { return kCatalogue; }

// initOstrelFormats reserves exactly this many records and copies this many rows.
std::size_t catalogueSize() { return kCatalogueSize; }

// Searches the static rows, not the working copy, so it can answer before initOstrelFormats has
// run; getBpl relies on that and falls back to a default stride on null.
CatalogueRow const* catalogueRowByFourcc(uint32 fourcc)
{
    // Rows are tried in catalogue order, so if two rows shared a code the earlier one would
    // answer.
    for (CatalogueRow const& row : kCatalogue) {
        // The code is converted for every row on every call, and the comparison is between the
        // converted numbers, not the strings.
        if (fourccOf(row.code) == fourcc)
            return &row;
    }
    // Callers test for this null result to detect a code with no row.
    return nullptr;
}

// Builds one working-table record from a row. Scalar columns are copied, the code becomes its
// numeric form, and the plane list is copied up to the first entry without a name. The record is
// marked valid and gets id 0.
vo_format_t recordOf(CatalogueRow const& row)
{
    vo_format_t record;
    record.name = row.name;
    record.fourcc = fourccOf(row.code);
    // The family column, such as BAYER or YUV, lands in type.
    record.type = row.type;
    record.bpp = row.bpp;
    record.bitDepth = row.bitDepth;
    record.storageBits = row.storageBits;
    record.layoutParam = row.layoutParam;
    // Every record built here is marked valid; nothing in this function clears the flag.
    record.isValid = true;
    record.isCompressed = row.compressed;
    // Every row written with {}, such as the Bayer, IR and META ones, has a null first name and
    // ends with no planes. The NV12 row yields Y and UV, and the IYUV row yields Y, U and V.
    for (PlaneRow const& plane : row.planes) {
        // Stopping at the first unnamed entry means a named entry after a gap would be dropped.
        if (!plane.name)
            break;
        // push_back may throw std::bad_alloc, which initOstrelFormats catches.
        record.planes.push_back({plane.name, plane.sampleBits});
    }
    // Every record starts with id 0. setFormatId later changes it only in the working table, so
    // copies taken earlier keep 0.
    record.id = 0;
    // Returned by value, so the push_back in initOstrelFormats receives a temporary.
    return record;
}

// Returns the global that initOstrelFormats fills and every look-up scans; it is empty until the
// first successful build.
std::vector<vo_format_t>& workingTable() { return gOstrelFormats; }

} // namespace formats
} // namespace Ostrel
