/* ostrel formats: the pixel-format catalogue, and what a frame of one
 * format takes in memory: stride, frame size and, for compressed formats,
 * where each tile-status buffer lies. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/dec400_util.h>
#include <ostrel/ostrel_formats.h>

#include "cli.h"
#include "commands.h"
#include "frame_size.h"
#include "json_output.h"

namespace ostrel_tool {
namespace {

using Ostrel::vo_format_t;
namespace OstrelFormats = Ostrel::OstrelFormats;

// Prints the usage text on standard output; it has no placeholders.
void printFormatsHelp()
{
    std::printf("Usage: ostrel formats [-v] [--json]\n"
                "       ostrel formats [-v] [--json] FORMAT [--width W --height H [--bpl B]]\n"
                "\n"
                "Without FORMAT, list libostrel's pixel-format catalogue, one format per line\n"
                "in catalogue order: name, four-character code, code value, family, bits per\n"
                "pixel, bit depth, planes (name:bits, '-' for packed formats) and whether the\n"
                "buffers are compressed.\n"
                "\n"
                "With FORMAT, print that format's entry. FORMAT is a catalogue name\n"
                "(YUV420_8_SP), a four-character code (NV12) or a code value (0x4E563132);\n"
                "a name is tried first. With --width and --height, also print what one frame\n"
                "takes: the line stride (the format's own rule for W, or B when given), the\n"
                "frame size in bytes, and for compressed formats the offset from the start of\n"
                "the buffer and the size of each plane's tile-status buffer.\n"
                "\n"
                "Numbers are decimal or hexadecimal after 0x, from 0 to 4294967295. Sizes\n"
                "are computed in unsigned 32 bits like the library computes them, so absurd\n"
                "sizes wrap. A stride that wraps to 0, and a frame size other than what the\n"
                "frame takes (wrapped, or rounded in single precision), are warned about on\n"
                "standard error with the true size.\n"
                "\n"
                "Options:\n"
                "  --width W      frame width in pixels\n"
                "  --height H     frame height in lines\n"
                "  --bpl B        line stride in bytes instead of the format's own\n"
                "  --json         print {\"formats\": [...]} or {\"format\", \"frame\"} instead\n"
                "  -v, --verbose  also print the library's errors and warnings on standard\n"
                "                 error; -vv adds its debug messages\n"
                "  -h, --help     print this help\n"
                "\n"
                "Exit status: 0 on success; 1 when FORMAT is not in the catalogue; 2 on a\n"
                "usage error.\n");
}

/* Options of this command on top of the common ones. */
struct FormatsOptions {
    // Each has flag records whether its option was given, so an explicit 0 can be told apart from
    // an option that is absent.
    bool hasWidth = false;
    bool hasHeight = false;
    bool hasBpl = false;
    unsigned width = 0;
    unsigned height = 0;
    unsigned bpl = 0;
};

/* A whole decimal or 0x-hexadecimal number that fits 32 bits. */
bool parseNumber(std::string const& text, unsigned& value)
{
    // strtoull would itself skip leading whitespace and accept a sign, turning "-1" into a huge
    // value, so those first characters are refused here.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    // The hex prefix counts only when a digit can follow. "0x" alone is parsed as decimal, stops
    // at 'x', and is rejected by the end check.
    bool const hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char const* const digits = text.c_str() + (hex ? 2 : 0);
    // Catches a sign or space placed after the prefix, as in "0x-5", which strtoull would
    // otherwise accept.
    if (*digits == '-' || *digits == '+' || *digits == ' ')
        return false;
    // errno is cleared so that an ERANGE seen below can only have come from this call.
    errno = 0;
    char* end = nullptr;
    unsigned long long const parsed = std::strtoull(digits, &end, hex ? 16 : 10);
    // Rejects overflow, an empty digit run, trailing text and anything above 32 bits. "4294967296"
    // fails the range test, and "12abc" stops at 'a'.
    if (errno != 0 || end == digits || *end != '\0' || parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<unsigned>(parsed);
    return true;
}

/* Takes this command's options out of `args`; the rest is left for the
 * common parser. False with `error` set on a bad option value. */
bool takeFormatsOptions(std::vector<std::string> const& args, FormatsOptions& options, std::vector<std::string>& rest,
                        std::string& error)
{
    // Each entry links an option name to its given flag and its value, so one loop handles all
    // three options the same way.
    struct Numeric {
        char const* name;
        bool* given;
        unsigned* value;
    };
    Numeric const numerics[] = {{"--width", &options.hasWidth, &options.width},
                                {"--height", &options.hasHeight, &options.height},
                                {"--bpl", &options.hasBpl, &options.bpl}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& arg = args[i];
        // "--" and everything after it, "--" included, go to the common parser untouched, so
        // operands after it are never read as these options.
        if (arg == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            return true;
        }
        Numeric const* matched = nullptr;
        std::string valueText;
        for (Numeric const& numeric : numerics) {
            std::string const name = numeric.name;
            if (arg == name) {
                // "--width" as the last argument has no value to take.
                if (i + 1 == args.size()) {
                    error = "option '" + name + "' needs a number";
                    return false;
                }
                matched = &numeric;
                // The ++i consumes the value so the next pass does not read it as an argument. A
                // value such as "-5" is still taken here and then refused by parseNumber.
                valueText = args[++i];
            } else if (arg.compare(0, name.size() + 1, name + "=") == 0) {
                matched = &numeric;
                valueText = arg.substr(name.size() + 1);
            }
            if (matched)
                break;
        }
        // Anything that is not one of these three options, --json and -v included, is passed on in
        // its original order.
        if (!matched) {
            rest.push_back(arg);
            continue;
        }
        if (!parseNumber(valueText, *matched->value)) {
            error = "option '" + std::string(matched->name) + "' needs a number from 0 to 4294967295, not '" +
                    escapeText(valueText, false) + "'";
            return false;
        }
        *matched->given = true;
    }
    return true;
}

/* The four characters of a code, first character from the high byte. */
std::string codeText(uint32 fourcc)
{
    // Reads the bytes from the high byte down. 0x4E563132 gives 'N', 'V', '1', '2'. The result is
    // escaped because a code byte may not be printable.
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((fourcc >> shift) & 0xFFu);
    return escapeText(text, false);
}

std::string planesText(vo_format_t const& format, char const* separator)
{
    // A format without planes is packed and shows "-" in place of a plane list.
    if (format.planes.empty())
        return "-";
    std::string text;
    for (Ostrel::vo_format_plane_t const& plane : format.planes) {
        if (!text.empty())
            text += separator;
        text += plane.name + ":" + std::to_string(plane.sampleBits);
    }
    return text;
}

void listCatalogue()
{
    // These header widths match the row format below. printf widths are minimums, so a longer
    // value shifts the later columns instead of being cut off.
    std::printf("%-22s %-4s %-10s %-6s %3s %5s %-16s %s\n", "NAME", "CODE", "VALUE", "FAMILY", "BPP", "DEPTH", "PLANES",
                "COMPRESSED");
    unsigned const count = OstrelFormats::getFormatCount();
    for (unsigned i = 0; i < count; ++i) {
        vo_format_t format;
        // An index the library cannot return is skipped without any message.
        if (OstrelFormats::getFormatByIndex(i, format) != OSTREL_OK)
            continue;
        std::printf("%-22s %-4s 0x%08X %-6s %3u %5u %-16s %s\n", escapeText(format.name, false).c_str(),
                    codeText(format.fourcc).c_str(), format.fourcc, format.type.c_str(), format.bpp, format.bitDepth,
                    planesText(format, ",").c_str(), format.isCompressed ? "yes" : "no");
    }
}

/* The catalogue row that `text` names: by name, by four characters, by
 * 0x value, in that order. */
bool findFormat(std::string const& text, vo_format_t& format)
{
    // The name is tried first, so a four-character text that is also a catalogue name resolves as
    // that name.
    if (OstrelFormats::getFormatByName(text, format) == OSTREL_OK)
        return true;
    // Packs the characters high byte first, the reverse of codeText, so "NV12" becomes 0x4E563132.
    if (text.size() == 4) {
        uint32 code = 0;
        for (char const c : text)
            code = (code << 8) | static_cast<unsigned char>(c);
        if (OstrelFormats::getFormatByFourcc(code, format) == OSTREL_OK)
            return true;
    }
    unsigned value = 0;
    bool const hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // Only 0x-prefixed text is tried as a code value. A decimal operand can match only as a name
    // or, when it has four characters, as a code.
    return hex && parseNumber(text, value) && OstrelFormats::getFormatByFourcc(value, format) == OSTREL_OK;
}

void printFormat(vo_format_t const& format)
{
    std::printf("name: %s\n", escapeText(format.name, false).c_str());
    std::printf("code: %s 0x%08X\n", codeText(format.fourcc).c_str(), format.fourcc);
    std::printf("family: %s\n", format.type.c_str());
    std::printf("bits per pixel: %u\n", format.bpp);
    std::printf("bit depth: %u\n", format.bitDepth);
    std::printf("storage bits: %u\n", format.storageBits);
    std::printf("planes: %s\n", planesText(format, " ").c_str());
    std::printf("compressed: %s\n", format.isCompressed ? "yes" : "no");
}

/* What one frame of a format takes, as the library computes it. */
struct FrameLayout {
    unsigned stride = 0;
    unsigned frameSize = 0;
    bool hasTileStatus = false;                            /* the code has a compressed layout */
    // One pair per plane, as far as the plane count and DEC400_MAX_PLANES allow; it is left empty
    // when hasTileStatus is false.
    std::vector<std::pair<unsigned, unsigned>> tileStatus; /* offset, size per plane */
};

FrameLayout computeFrame(vo_format_t const& format, FormatsOptions const& options)
{
    FrameLayout layout;
    // A given --bpl replaces the library's stride rule, which is computed from the width alone.
    layout.stride = options.hasBpl ? options.bpl : OstrelFormats::getBpl(format, options.width);
    /* The size rules leave the arrays alone for codes without a compressed
     * layout; a marker that survives the call shows there is none. */
    unsigned constexpr kNotWritten = 0xFFFFFFFFu;
    unsigned offsets[Ostrel::DEC400_MAX_PLANES] = {kNotWritten, kNotWritten, kNotWritten};
    unsigned sizes[Ostrel::DEC400_MAX_PLANES] = {kNotWritten, kNotWritten, kNotWritten};
    layout.frameSize =
        OstrelFormats::calculateBufferSize(format, options.width, options.height, layout.stride, offsets, sizes);
    // Only the first offset is checked for the marker, and a format that is not compressed never
    // reports tile status, whatever the arrays hold.
    layout.hasTileStatus = format.isCompressed && offsets[0] != kNotWritten;
    if (!layout.hasTileStatus)
        return layout;
    // The plane count comes from the code's own layout and is capped at the array length, so reads
    // stay inside offsets and sizes.
    unsigned const planes = Ostrel::dec400util::numberOfPlanes(format.fourcc);
    for (unsigned i = 0; i < planes && i < Ostrel::DEC400_MAX_PLANES; ++i)
        layout.tileStatus.emplace_back(offsets[i], sizes[i]);
    return layout;
}

/* A stride of 0, or a frame size other than what the frame takes, for a
 * frame whose sizes wrapped around 32 bits; the number alone would look
 * like a real answer. */
std::vector<std::string> wrapWarnings(vo_format_t const& format, FormatsOptions const& options,
                                      FrameLayout const& layout)
{
    std::vector<std::string> warnings;
    // With a zero width or height there is nothing to check, so no warning is produced.
    if (options.width == 0 || options.height == 0)
        return warnings;
    std::string const frame = format.name + " " + std::to_string(options.width) + "x" + std::to_string(options.height);
    // A stride of 0 from a given --bpl was asked for, so only a computed 0 is warned about.
    if (layout.stride == 0 && !options.hasBpl)
        warnings.push_back(frame + ": the stride wraps to 0 in 32 bits");
    // frameSizeWarning returns an empty string when the computed size matches the size recomputed
    // by trueFrameSize, so only a real difference adds a warning.
    std::string const size = frameSizeWarning(
        frame, layout.frameSize, trueFrameSize(format, options.height, layout.stride, layout.hasTileStatus));
    if (!size.empty())
        warnings.push_back(size);
    return warnings;
}

void printFrame(vo_format_t const& format, FormatsOptions const& options, FrameLayout const& layout)
{
    std::printf("width: %u\n", options.width);
    std::printf("height: %u\n", options.height);
    std::printf("stride: %u%s\n", layout.stride, options.hasBpl ? " (given)" : "");
    std::printf("frame size: %u\n", layout.frameSize);
    if (!format.isCompressed)
        return;
    // A compressed format with no layout for its code gets an explicit line, so it is not mistaken
    // for a frame with no tile buffers.
    if (!layout.hasTileStatus) {
        std::printf("tile status: none (this code has no compressed layout; the frame is sized as "
                    "uncompressed)\n");
        return;
    }
    for (size_t i = 0; i < layout.tileStatus.size(); ++i)
        std::printf("tile status plane %zu: offset %u, size %u\n", i, layout.tileStatus[i].first,
                    layout.tileStatus[i].second);
}

Json formatJson(vo_format_t const& format)
{
    // Packed formats give an empty array here, where the text output prints "-".
    Json planes = Json::array();
    for (Ostrel::vo_format_plane_t const& plane : format.planes)
        planes.push_back({{"name", plane.name}, {"bits", plane.sampleBits}});
    // The raw four characters are used, without the escapeText step that codeText applies.
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8)
        code += static_cast<char>((format.fourcc >> shift) & 0xFFu);
    return {{"name", format.name},
            {"fourcc", code},
            {"code", format.fourcc},
            {"family", format.type},
            {"bpp", format.bpp},
            {"bit_depth", format.bitDepth},
            {"storage_bits", format.storageBits},
            {"planes", std::move(planes)},
            {"compressed", format.isCompressed}};
}

Json frameJson(FormatsOptions const& options, FrameLayout const& layout, std::vector<std::string> const& warnings)
{
    // tile_status stays null when there is no compressed layout, which is distinct from an empty
    // array.
    Json tileStatus = nullptr;
    if (layout.hasTileStatus) {
        tileStatus = Json::array();
        for (size_t i = 0; i < layout.tileStatus.size(); ++i)
            tileStatus.push_back(
                {{"plane", i}, {"offset", layout.tileStatus[i].first}, {"size", layout.tileStatus[i].second}});
    }
    return {{"width", options.width},
            {"height", options.height},
            {"stride", layout.stride},
            {"stride_given", options.hasBpl},
            {"frame_size", layout.frameSize},
            {"tile_status", std::move(tileStatus)},
            {"warnings", warnings}};
}

void listCatalogueJson()
{
    Json formats = Json::array();
    unsigned const count = OstrelFormats::getFormatCount();
    for (unsigned i = 0; i < count; ++i) {
        vo_format_t format;
        if (OstrelFormats::getFormatByIndex(i, format) == OSTREL_OK)
            formats.push_back(formatJson(format));
    }
    // The list is collected in full and printed once as one object.
    printJson({{"formats", std::move(formats)}});
}

} // namespace

int runFormats(std::vector<std::string> const& args, CommonOptions const& global)
{
    CommonOptions options = global;
    FormatsOptions frame;
    std::vector<std::string> rest;
    std::vector<std::string> operands;
    std::string error;
    // This command's options are taken out first, so the values of --width and the others never
    // reach the common parser as operands.
    if (!takeFormatsOptions(args, frame, rest, error) || !parseArguments(rest, options, operands, error))
        return usageError(error, "ostrel formats");
    if (options.help) {
        printFormatsHelp();
        return kExitOk;
    }
    if (options.version)
        return printVersion();
    if (operands.size() > 1)
        return usageError("one format at a time, got " + std::to_string(operands.size()), "ostrel formats");
    // Any frame option makes the request sized. For example, "--bpl 64" alone fails with no
    // FORMAT, and "NV12 --width 640" fails because --height is missing.
    bool const sized = frame.hasWidth || frame.hasHeight || frame.hasBpl;
    if (operands.empty() && sized)
        return usageError("--width, --height and --bpl need a FORMAT", "ostrel formats");
    if (sized && !(frame.hasWidth && frame.hasHeight))
        return usageError("a frame needs both --width and --height", "ostrel formats");

    // The messages object exists before the catalogue is set up, so anything the library reports
    // from then on follows the chosen verbosity.
    LibraryMessages messages(options.verbosity);
    // The catalogue is set up before any lookup or listing below.
    OstrelFormats::initOstrelFormats();
    if (operands.empty()) {
        if (options.json)
            listCatalogueJson();
        else
            listCatalogue();
        return kExitOk;
    }
    vo_format_t format;
    if (!findFormat(operands[0], format)) {
        reportFailure(operands[0], "not a format name, four-character code or code value of the catalogue "
                                   "(see 'ostrel formats')");
        return kExitFailure;
    }
    FrameLayout layout;
    std::vector<std::string> warnings;
    if (sized) {
        layout = computeFrame(format, frame);
        warnings = wrapWarnings(format, frame, layout);
        // Warnings go to standard error in both output modes, before the answer itself is printed.
        for (std::string const& warning : warnings)
            std::fprintf(stderr, "ostrel: warning: %s\n", escapeText(warning, false).c_str());
    }
    if (options.json) {
        // frame is null for an unsized request, so the key is always present.
        printJson({{"format", formatJson(format)}, {"frame", sized ? frameJson(frame, layout, warnings) : Json()}});
        return kExitOk;
    }
    printFormat(format);
    if (sized)
        printFrame(format, frame, layout);
    return kExitOk;
}

} // namespace ostrel_tool
