/*
 * Builds the benchmark documents as text, formatting each element with snprintf into a fixed
 * buffer and appending it to one string. Every value comes from loop indices through sums and
 * remainders, with no randomness, so equal arguments give equal bytes. The descriptor holds
 * program groups with ports and kernels, then a chain of graphs joining neighbouring groups; the
 * settings hold one element per index; two more documents carry one very long value or many
 * distinct names. gzipText compresses any of them in one zlib call.
 */
#include "graph_generator.h"

#include <cstdio>
#include <stdexcept>

#include <zlib.h>

namespace bench {

namespace {

// Direction 0 is written with format BG10, any other direction with NV12.
void appendPort(std::string& out, const char* indent, int index, int direction, int width, int height)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s<port name=\"port_%d\" direction=\"%d\" width=\"%d\" height=\"%d\" format=\"%s\" "
                  "content_type=\"pixel_data\"/>\n",
                  indent, index, direction, width, height, direction ? "NV12" : "BG10");
    out += line;
}

} // namespace

std::string generateDescriptor(int groups)
{
    std::string out = "<?xml version=\"1.0\"?>\n<graph_descriptor version=\"6.2\">\n  <nodes>\n";
    char line[256];
    for (int g = 0; g < groups; ++g) {
        // Group g gets exec_ctx_id g % 8 and stream_id g % 3: g = 10 gives 2 and 1.
        std::snprintf(line, sizeof line,
                      "    <program_group name=\"pg_%d\" pg_id=\"%d\" exec_ctx_id=\"%d\" stream_id=\"%d\">\n", g, g,
                      g % 8, g % 3);
        out += line;
        // Four ports alternate direction 0, 1, 0, 1; width grows 16 per group and height 8 per
        // port.
        for (int p = 0; p < 4; ++p)
            appendPort(out, "      ", p, p % 2, 640 + 16 * g, 480 + 8 * p);
        for (int k = 0; k < 6; ++k) {
            std::snprintf(line, sizeof line,
                          "      <kernel name=\"kernel_%d_%d\" id=\"%d\" enabled=\"1\" metadata=\"1,2,3\" "
                          "bpp=\"%d\">\n",
                          g, k, 1000 + k, 8 + k);
            out += line;
            appendPort(out, "        ", 0, 0, 640, 480);
            appendPort(out, "        ", 1, 1, 640, 480);
            out += "        <options attribute=\"bpp\">\n"
                   "          <option value=\"8,10\"><apply><hw tnr=\"1\"/></apply></option>\n"
                   "          <option value=\"12\"/>\n"
                   "        </options>\n"
                   "      </kernel>\n";
        }
        out += "    </program_group>\n";
    }
    out += "  </nodes>\n  <graphs>\n";
    // g + 1 < groups yields groups - 1 connections, each from pg_g:port_1 to pg_(g+1):port_0;
    // fewer than two groups leave the graphs list empty.
    for (int g = 0; g + 1 < groups; ++g) {
        std::snprintf(line, sizeof line,
                      "    <graph id=\"%d\"><connection source=\"pg_%d:port_1\" sink=\"pg_%d:port_0\"/></graph>\n", g,
                      g, g + 1);
        out += line;
    }
    out += "  </graphs>\n</graph_descriptor>\n";
    return out;
}

std::string generateSettings(int count)
{
    std::string out = "<?xml version=\"1.0\"?>\n<graph_settings version=\"6.2\">\n"
                      "  <sensor_modes sensor_name=\"bench_sensor\">\n"
                      "    <sensor_mode name=\"0\" width=\"4000\" height=\"3000\" fps=\"30\"/>\n"
                      "  </sensor_modes>\n";
    char line[512];
    for (int s = 0; s < count; ++s) {
        // For s = 5: width 800, height 560, fps 60, mode_id 1, sensor port 3995 x 3000, and node
        // pg_5 with port_1 1915 x 1075 and enabled 0, as every fifth index is disabled.
        std::snprintf(line, sizeof line,
                      "  <settings key=\"%d\" id=\"%d\" width=\"%d\" height=\"%d\" fps=\"%d\">\n"
                      "    <sensor mode_id=\"%d\"><port_0 width=\"%d\" height=\"%d\"/></sensor>\n"
                      "    <pg_%d><port_0 enabled=\"1\"/><port_1 width=\"%d\" height=\"%d\" enabled=\"%d\"/></pg_%d>\n"
                      "  </settings>\n",
                      s, s % 50, 640 + 32 * (s % 40), 480 + 16 * (s % 30), 30 * (1 + s % 2), s % 4, 4000 - s % 7,
                      3000 - s % 5, s % 20, 1920 - s % 64, 1080 - s % 32, s % 5 ? 1 : 0, s % 20);
        out += line;
    }
    out += "</graph_settings>\n";
    return out;
}

std::string generateHugeValue(size_t valueBytes)
{
    std::string out = "<graph_settings version=\"1\">\n  <settings key=\"1\" description=\"";
    // Reserving the final length once avoids regrowing the string across valueBytes
    // single-character appends; letters cycle a to z, and zero bytes give an empty attribute.
    out.reserve(out.size() + valueBytes + 40);
    for (size_t i = 0; i < valueBytes; ++i)
        out += static_cast<char>('a' + i % 26);
    return out + "\"/>\n</graph_settings>\n";
}

std::string generateDistinctNames(int count)
{
    std::string out = "<graph_settings version=\"1\">\n";
    for (int i = 0; i < count; ++i)
        out += "  <element_" + std::to_string(i) + "/>\n";
    return out + "</graph_settings>\n";
}

std::string gzipText(std::string const& text)
{
    z_stream stream{};
    /* 15 + 16: a gzip wrapper rather than a zlib one. */
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound sizes the output for the whole input, so a single deflate call with Z_FINISH
    // can complete; anything but Z_STREAM_END is an error. deflateEnd runs before that test so the
    // stream is released either way, and total_out trims the buffer to the compressed length.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    int const status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    return out;
}

} // namespace bench
