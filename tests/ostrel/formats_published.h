/* The pixel-format table as its owners publish it, typed in for the tests
 * so that the library's catalogue is checked against an independent copy. */
#ifndef OSTREL_TESTS_FORMATS_PUBLISHED_H
#define OSTREL_TESTS_FORMATS_PUBLISHED_H

#include <cstddef>

#include <ostrel/ostrel_types.h>

/* One row as the format table publishes it. */
struct PublishedRow {
    /* The format's name as the published table spells it, used to match a row against the
       library's catalogue; it need not equal the four-character code, as "BGGR_8" carries "BGGR"
       and "BA10" carries itself. */
    char const* name;
    /* Exactly four characters in every row here; case matters, so "pGAA" and "pgAA" are different
       formats. */
    char const* code; /* the four characters */
    /* The four characters read in order, the first in the highest byte: "BGGR" gives 0x42 0x47
       0x47 0x52, that is 0x42474752, so a row whose value and code disagree shows a typing slip in
       one of them. */
    uint32 value;     /* the code's value as published */
    /* The format family as text; the rows use "sRGB", "BAYER", "YUV", "IR" and "META". */
    char const* type;
    /* Four numbers joined by slashes in the order named, so "16/10/16/0" for BA10 reads as 16, 10,
       16 and 0, and "24/10/16/1" for YUV420_10_V ends in a layout parameter of 1. */
    char const* numbers; /* bpp/bitDepth/storageBits/layoutParam */
    /* 0 or 1 in the rows here; the rows set to 1 are the ones whose names carry a "_C". */
    int compressed;
    /* Planes are separated by single spaces and each is given as a name and its bits, so "Y:8
       UV:8" lists two planes of 8 bits and "Y:8 V:8 U:8" lists three, in that order. */
    char const* planes; /* "name:bits ..." or "-" */
    /* A single letter from A to L, sometimes followed by "*", as in "A*"; the rows give it as
       published without further meaning here. */
    char const* stride; /* the stride rule's letter */
};

/* Typed from the published table, in its order. */
inline PublishedRow const kPublished[] = {
    {"SRGB48", "SR48", 0x53523438, "sRGB", "48/15/48/0", 0, "-", "A*"},
    {"BGGR_8", "BGGR", 0x42474752, "BAYER", "8/8/8/0", 0, "-", "A*"},
    {"GBRG_8", "GBRG", 0x47425247, "BAYER", "8/8/8/0", 0, "-", "A*"},
    {"GRBG_8", "GRBG", 0x47524247, "BAYER", "8/8/8/0", 0, "-", "A*"},
    {"RGGB_8", "RGGB", 0x52474742, "BAYER", "8/8/8/0", 0, "-", "A*"},
    {"BA10", "BA10", 0x42413130, "BAYER", "16/10/16/0", 0, "-", "B"},
    {"BGGR_10", "BG10", 0x42473130, "BAYER", "16/10/16/0", 0, "-", "B"},
    {"GBRG_10", "GB10", 0x47423130, "BAYER", "16/10/16/0", 0, "-", "B"},
    {"GRBG_10", "GR10", 0x47523130, "BAYER", "16/10/16/0", 0, "-", "B"},
    {"RGGB_10", "RG10", 0x52473130, "BAYER", "16/10/16/0", 0, "-", "B"},
    {"BGGR_10_P", "pBAA", 0x70424141, "BAYER", "10/10/10/0", 0, "-", "A*"},
    {"GBRG_10_P", "pGAA", 0x70474141, "BAYER", "10/10/10/0", 0, "-", "A*"},
    {"GRBG_10_P", "pgAA", 0x70674141, "BAYER", "10/10/10/0", 0, "-", "A*"},
    {"RGGB_10_P", "pRAA", 0x70524141, "BAYER", "10/10/10/0", 0, "-", "A*"},
    {"GRBG_10_V", "bV0G", 0x62563047, "BAYER", "16/10/16/32", 0, "-", "A*"},
    {"GRBG_12_V", "bV0K", 0x6256304B, "BAYER", "16/12/16/32", 0, "-", "B"},
    {"BGGR_10_LI", "CSL0", 0x43534C30, "BAYER", "10/10/10/1", 0, "-", "D"},
    {"GBRG_10_LI", "CSL1", 0x43534C31, "BAYER", "10/10/10/1", 0, "-", "D"},
    {"GRBG_10_LI", "CSL2", 0x43534C32, "BAYER", "10/10/10/1", 0, "-", "D"},
    {"RGGB_10_LI", "CSL3", 0x43534C33, "BAYER", "10/10/10/1", 0, "-", "D"},
    {"BGGR_12_LI", "CSL4", 0x43534C34, "BAYER", "12/10/10/1", 0, "-", "D"},
    {"GBRG_12_LI", "CSL5", 0x43534C35, "BAYER", "12/10/10/1", 0, "-", "D"},
    {"GRBG_12_LI", "CSL6", 0x43534C36, "BAYER", "12/10/10/1", 0, "-", "D"},
    {"RGGB_12_LI", "CSL7", 0x43534C37, "BAYER", "12/10/10/1", 0, "-", "D"},
    {"BGGR_8_C", "BG8C", 0x42473843, "BAYER", "8/8/8/0", 1, "-", "G"},
    {"GBRG_8_C", "GB8C", 0x47423843, "BAYER", "8/8/8/0", 1, "-", "G"},
    {"GRBG_8_C", "GR8C", 0x47523843, "BAYER", "8/8/8/0", 1, "-", "G"},
    {"RGGB_8_C", "RG8C", 0x52473843, "BAYER", "8/8/8/0", 1, "-", "G"},
    {"BGGR_10_C", "BG1C", 0x42473143, "BAYER", "16/10/16/0", 1, "-", "H"},
    {"GBRG_10_C", "GB1C", 0x47423143, "BAYER", "16/10/16/0", 1, "-", "H"},
    {"GRBG_10_C", "GR1C", 0x47523143, "BAYER", "16/10/16/0", 1, "-", "H"},
    {"RGGB_10_C", "RG1C", 0x52473143, "BAYER", "16/10/16/0", 1, "-", "H"},
    {"UYVY", "UYVY", 0x55595659, "YUV", "16/8/8/0", 0, "-", "A*"},
    {"YUV422_8_P64", "YUY2", 0x59555932, "YUV", "16/8/8/0", 0, "-", "A*"},
    {"YUV420_10_P64", "CS40", 0x43533430, "YUV", "15/10/10/0", 0, "-", "A*"},
    {"YUV420_12_P64", "CS42", 0x43533432, "YUV", "18/12/12/0", 0, "-", "J"},
    {"YUV420_10_V", "y032", 0x79303332, "YUV", "24/10/16/1", 0, "-", "I"},
    {"YUV420_10_PL", "V420", 0x56343230, "YUV", "24/10/16/0", 0, "Y:16 U:16 V:16", "F"},
    {"YUV420_12_PL", "P412", 0x50343132, "YUV", "24/12/16/0", 0, "Y:12 U:12 V:12", "F"},
    {"YUV420_16_PL", "S420", 0x53343230, "YUV", "24/16/16/0", 0, "Y:16 U:16 V:16", "A*"},
    {"YUV420_16_PL_C", "C420", 0x43343230, "YUV", "24/16/16/0", 1, "Y:16 U:16 V:16", "L"},
    {"YUV420_8_PL", "IYUV", 0x49595556, "YUV", "12/8/8/0", 0, "Y:8 U:8 V:8", "E"},
    {"YUV420_8_PL_C", "CIYU", 0x43495955, "YUV", "12/8/8/0", 1, "Y:8 U:8 V:8", "K"},
    {"YUV420_10_PL_C", "P01Y", 0x50303159, "YUV", "24/10/16/0", 1, "Y:10 U:10 V:10", "L"},
    {"YUV420_12_PL_C", "P21Y", 0x50323159, "YUV", "24/12/16/0", 1, "Y:12 U:12 V:12", "A*"},
    {"YUV420_8_PL_REV", "YV12", 0x59563132, "YUV", "12/8/8/0", 0, "Y:8 V:8 U:8", "A*"},
    {"YUV444_8_PL", "NANA", 0x4E414E41, "YUV", "24/8/8/0", 0, "Y:8 U:8 V:8", "A*"},
    {"YUV420_8_SP_LINE", "M420", 0x4D343230, "YUV", "12/8/8/0", 0, "Y:8 UV:8", "A*"},
    {"YUV420_8_SP", "NV12", 0x4E563132, "YUV", "12/8/8/0", 0, "Y:8 UV:8", "A"},
    {"YUV420_8_SP_C_TNR", "CT12", 0x43543132, "YUV", "12/8/8/0", 1, "Y:8 UV:8", "E"},
    {"YUV420_8_SP_C", "CN12", 0x434E3132, "YUV", "12/8/8/0", 1, "Y:8 UV:8", "E"},
    {"YUV420_8_SP_REV", "NV21", 0x4E563231, "YUV", "12/8/8/0", 0, "Y:8 VU:8", "A*"},
    {"YUV422_8_SP", "NV16", 0x4E563136, "YUV", "16/8/8/0", 0, "Y:8 UV:8", "A*"},
    {"TileYUV420_8_SP", "TILE", 0x54494C45, "YUV", "12/8/8/0", 0, "Y:8 UV:8", "E"},
    {"TileYUV420_8_SP_C", "CILE", 0x43494C45, "YUV", "12/8/8/0", 1, "Y:8 UV:8", "E"},
    {"YUV420_10_SP", "P010", 0x50303130, "YUV", "24/10/16/0", 0, "Y:10 UV:10", "B"},
    {"YUV420_10_SP_C", "PC10", 0x50433130, "YUV", "24/10/16/0", 1, "Y:10 UV:10", "F"},
    {"YUV420_10_SP_LSB", "P01L", 0x5030314C, "YUV", "24/10/16/0", 0, "Y:10 UV:10", "B"},
    {"YUV420_12_SP", "P012", 0x50303132, "YUV", "24/12/16/0", 0, "Y:12 UV:12", "B"},
    {"YUV420_12_SP_C", "PC12", 0x50433132, "YUV", "24/12/16/0", 1, "Y:12 UV:12", "F"},
    {"YUV420_12_SP_LSB", "PL12", 0x504C3132, "YUV", "24/12/16/0", 0, "Y:12 UV:12", "B"},
    {"TileYUV420_10_SP", "T010", 0x54303130, "YUV", "24/10/16/0", 0, "Y:10 UV:10", "F"},
    {"TileYUV420_10_SP_LSB", "T01L", 0x5430314C, "YUV", "24/10/16/0", 0, "Y:10 UV:10", "A*"},
    {"TileYUV420_12_SP_C", "C012", 0x43303132, "YUV", "24/12/16/0", 1, "Y:12 UV:12", "F"},
    {"TileYUV420_12_SP", "T012", 0x54303132, "YUV", "24/12/16/0", 0, "Y:12 UV:12", "F"},
    {"TileYUV420_12_SP_LSB", "TL12", 0x544C3132, "YUV", "24/12/16/0", 0, "Y:12 UV:12", "A*"},
    {"TileYUV420_10_SP_C", "C010", 0x43303130, "YUV", "24/10/16/0", 1, "Y:10 UV:10", "F"},
    {"YUV420_16_SP", "P016", 0x50303136, "YUV", "24/16/16/0", 0, "Y:16 UV:16", "A*"},
    {"PAFn", "PAFn", 0x5041466E, "BAYER", "16/16/16/0", 0, "-", "B"},
    {"PAFi", "PAFi", 0x50414669, "BAYER", "16/16/16/0", 0, "-", "B"},
    {"PDAF_08i", "PF8i", 0x50463869, "BAYER", "8/8/8/0", 0, "-", "B"},
    {"PDAF_10i", "PF1i", 0x50463169, "BAYER", "16/10/16/0", 0, "-", "D"},
    {"PDAF_12i", "PF2i", 0x50463269, "BAYER", "16/12/16/0", 0, "-", "D"},
    {"PDAF_14i", "PF4i", 0x50463469, "BAYER", "16/14/16/0", 0, "-", "D"},
    {"PDAF_16i", "PF6i", 0x50463669, "BAYER", "16/16/16/0", 0, "-", "D"},
    {"PDAF_8n", "PF8n", 0x5046386E, "BAYER", "8/8/8/0", 0, "-", "A*"},
    {"PDAF_10n", "PF1n", 0x5046316E, "BAYER", "16/10/16/0", 0, "-", "B"},
    {"PDAF_12n", "PF2n", 0x5046326E, "BAYER", "16/12/16/0", 0, "-", "B"},
    {"PDAF_14n", "PF4n", 0x5046346E, "BAYER", "16/14/16/0", 0, "-", "B"},
    {"PDAF_16n", "PF6n", 0x5046366E, "BAYER", "16/16/16/0", 0, "-", "B"},
    {"YUV420_8_INTERNAL", "CSYI", 0x43535949, "YUV", "12/8/8/0", 0, "Y:8 U:8 V:8", "A*"},
    {"IR", "IR16", 0x49523136, "IR", "16/16/16/0", 0, "-", "B"},
    {"Y_8", "Y008", 0x59303038, "YUV", "8/8/8/0", 0, "-", "A*"},
    {"REC_SIM", "RESI", 0x52455349, "META", "8/8/8/0", 0, "-", "A*"},
    {"MOT_VEC", "MOVE", 0x4D4F5645, "META", "32/32/32/0", 0, "-", "A*"},
};

/* Derived from the array's own size, so adding or removing a row changes the count without a
   second edit. */
constexpr std::size_t kPublishedRows = sizeof kPublished / sizeof kPublished[0];

#endif
