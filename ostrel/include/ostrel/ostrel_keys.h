/* Item keys: the small numbers that name every item of a config tree, the
 * process-wide map that interns their texts, and ItemUID, a path of keys. */
#ifndef OSTREL_KEYS_H
#define OSTREL_KEYS_H

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_types.h>

/* The stock keys: X(CONSTANT_SUFFIX, text, number). The key map is built
 * from this one list, and so are the OSTREL_KEY_* constants. */
#define OSTREL_STOCK_KEYS(X) \
    X(NA, "na", 0) \
    X(AE_STATS_SINK, "ae_stats_sink", 1) \
    X(AF_STATS_SINK, "af_stats_sink", 2) \
    X(AWB_STATS_SINK, "awb_stats_sink", 3) \
    X(BASE_NODE, "base_node", 4) \
    X(BASE_TYPE, "base_type", 5) \
    X(BUFFER_SRC0, "buffer_src0", 6) \
    X(COMPUTE_BLOCK, "compute_block", 7) \
    X(CONNECTION, "connection", 8) \
    X(CONTENT_TYPE, "content_type", 9) \
    X(CONVERSION_GAIN, "conversion_gain", 10) \
    X(CMC_TAG, "cmc_tag", 11) \
    X(DEMUX, "demux", 12) \
    X(DESTINATION, "destination", 13) \
    X(DOL_MODE, "dol_mode", 14) \
    X(FLOW, "flow", 15) \
    X(FORMAT, "format", 16) \
    X(GRAPH, "graph", 17) \
    X(GRAPHS, "graphs", 18) \
    X(GRAPH_DESCRIPTOR, "graph_descriptor", 19) \
    X(GRAPH_SETTINGS, "graph_settings", 20) \
    X(HW, "hw", 21) \
    X(INPUT, "input", 22) \
    X(KERNEL, "kernel", 23) \
    X(KLINK, "klink", 24) \
    X(MBR_DATA, "mbr_data", 25) \
    X(METADATA, "metadata", 26) \
    X(MODE_ID, "mode_id", 27) \
    X(MUX, "mux", 28) \
    X(NAME, "name", 29) \
    X(NODE, "node", 30) \
    X(NODES, "nodes", 31) \
    X(OUTPUT, "output", 32) \
    X(PEER, "peer", 33) \
    X(PORT, "port", 34) \
    X(PROGRAM_GROUP, "program_group", 35) \
    X(SENSOR, "sensor", 36) \
    X(SENSOR_MODES, "sensor_modes", 37) \
    X(PIXEL_ARRAY, "pixel_array", 38) \
    X(BINNER, "binner", 39) \
    X(SCALER, "scaler", 40) \
    X(CSI_BE, "csi_be", 41) \
    X(CSI_BE_DOL, "csi_be_dol", 42) \
    X(CSI_BE_SOC, "csi_be_soc", 43) \
    X(SENSOR_TYPE, "sensor_type", 44) \
    X(SETTINGS, "settings", 45) \
    X(SINK, "sink", 46) \
    X(SOURCE, "source", 47) \
    X(SPLIT, "split", 48) \
    X(STATIC, "static", 49) \
    X(TARGET, "target", 50) \
    X(TYPE, "type", 51) \
    X(VALUE, "value", 52) \
    X(CIPF, "cipf", 53) \
    X(ATTRIBUTE, "attribute", 54) \
    X(OPTIONS, "options", 55) \
    X(APPLY, "apply", 56) \
    X(TPG, "tpg", 57) \
    X(SIMULATION, "simulation", 58) \
    X(VERSION, "version", 59) \
    X(FILE_NAME, "file_name", 60) \
    X(RBM, "rbm", 61) \
    X(DESCRIPTION, "description", 62) \
    X(VIDEO_BPP, "video_bpp", 63) \
    X(STILLS_BPP, "stills_bpp", 64) \
    X(EXTERNAL_STAGE, "external_stage", 65) \
    X(PDAF_TYPE, "pdaf_type", 66) \
    X(SUBSYSTEM, "subsystem", 67) \
    X(DEB, "deb", 68) \
    X(TEB, "teb", 69) \
    X(REB, "reb", 70) \
    X(PIPELINE, "pipeline", 71) \
    X(HW_BITMAPS, "hw_bitmaps", 72) \
    X(GENERIC_KEYS_END, "generic_keys_end", 4095) \
    X(NUM_START, "num_start", 8192) \
    X(ACTIVE_INPUT, "active_input", 8193) \
    X(ACTIVE_OUTPUTS, "active_outputs", 8194) \
    X(ACTIVE_OUTPUT, "active_output", 8195) \
    X(H_FACTOR, "h_factor", 8196) \
    X(V_FACTOR, "v_factor", 8197) \
    X(BOTTOM, "bottom", 8198) \
    X(BPP, "bpp", 8199) \
    X(BRANCH_POINT, "branch_point", 8200) \
    X(BPL, "bpl", 8201) \
    X(CONCURRENT, "concurrent", 8202) \
    X(DIRECTION, "direction", 8203) \
    X(DVS, "dvs", 8204) \
    X(ENABLED, "enabled", 8205) \
    X(EXEC_CTX_ID, "exec_ctx_id", 8206) \
    X(FLIP_H, "flip_h", 8207) \
    X(FLIP_V, "flip_v", 8208) \
    X(FPS, "fps", 8209) \
    X(FRAGMENT_COUNT, "fragment_count", 8210) \
    X(HEIGHT, "height", 8211) \
    X(ID, "id", 8212) \
    X(KEY, "key", 8213) \
    X(LEFT, "left", 8214) \
    X(LINK_ID, "link_id", 8215) \
    X(OPERATION_MODE, "operation_mode", 8216) \
    X(PAL_UUID, "pal_uuid", 8217) \
    X(PG_ID, "pg_id", 8218) \
    X(POWER_FACTOR, "power_factor", 8219) \
    X(PRIVATE, "private", 8220) \
    X(PSYS_FREQUENCY, "psys_frequency", 8221) \
    X(RCB, "rcb", 8222) \
    X(RESTORE_POINT, "restore_point", 8223) \
    X(RIGHT, "right", 8224) \
    X(NUM_FACTOR, "num_factor", 8225) \
    X(DENOM_FACTOR, "denom_factor", 8226) \
    X(SINK_PORT, "sink_port", 8227) \
    X(STREAM_ID, "stream_id", 8228) \
    X(TNR, "tnr", 8229) \
    X(TOP, "top", 8230) \
    X(TUNING_MODE, "tuning_mode", 8231) \
    X(WIDTH, "width", 8232) \
    X(NUM_END, "num_end", 12287)

enum : uint32 {
#define OSTREL_KEY_CONSTANT(suffix, text, number) OSTREL_KEY_##suffix = (number),
    OSTREL_STOCK_KEYS(OSTREL_KEY_CONSTANT)
#undef OSTREL_KEY_CONSTANT
};

/* Number of stock keys in OSTREL_STOCK_KEYS. */
#define OSTREL_STOCK_KEY_COUNT 116u

/* Text to key, ordered by text. Starts with the stock keys; graph files and
 * base-node conversion add to it. The library's own reads and writes of it
 * are locked, so loads on different threads may add to it at once; a host
 * writing to it directly must make sure no library call runs meanwhile.
 * The library's index of it follows every write that changes its size; a
 * host that erases one entry while adding another, or changes a number in
 * place, calls copyOstrelKeys(ostrel_key_map) afterwards. */
OSTREL_EXPORT extern std::map<std::string, uint32> ostrel_key_map;

namespace Ostrel {

/* A path of item keys below a node: element 0 names a direct child, the
 * last one the target item (node or attribute). */
class OSTREL_EXPORT ItemUID {
public:
    ItemUID() = default;
    ItemUID(std::initializer_list<uint32> keys) : mUid(keys) {}
    /* Splits `path` at every ':' and looks each segment up as it stands;
     * unknown or empty segments give key 0. Out of memory the path is
     * empty, which names nothing. */
    explicit ItemUID(std::string const& path);

    void push_back(uint32 key) { mUid.push_back(key); }
    std::size_t size() const { return mUid.size(); }
    bool empty() const { return mUid.empty(); }
    uint32 operator[](std::size_t index) const { return mUid[index]; }
    uint32 back() const { return mUid.back(); }
    std::vector<uint32> const& keys() const { return mUid; }

    /* Key texts joined with "." (an empty path gives ""). */
    std::string toString() const;

    bool operator<(ItemUID const& other) const { return mUid < other.mUid; }
    bool operator==(ItemUID const& other) const { return mUid == other.mUid; }
    bool operator!=(ItemUID const& other) const { return mUid != other.mUid; }

    /* Key of `text`, 0 when the map has none (exact, case-sensitive). */
    static uint32 str2key(std::string const& text);
    /* Text of the first entry (in text order) holding `key`; the map's first
     * entry when none does. Never null: an empty text when out of memory. */
    static const char* key2str(uint32 key);
    /* Adds `text` under the number of entries the map had before the call
     * (unless present) and returns that number either way; 0, with nothing
     * added, when out of memory. */
    static uint32 generateKey(std::string const& text);
    /* True for 8192 < key < 12287: attributes there hold integers. */
    static bool isInteger(uint32 key);
    /* Adds every pair whose text is not in the map yet. */
    static void addCustomKeyMap(std::map<std::string, uint32>& keys);

private:
    std::vector<uint32> mUid;
};

/* Replaces `out` with a copy of the key map. */
OSTREL_EXPORT void getOstrelKeys(std::map<std::string, uint32>& out);
/* Replaces the whole key map, stock keys included, with a copy of `in`. */
OSTREL_EXPORT void copyOstrelKeys(std::map<std::string, uint32>& in);

} // namespace Ostrel

#endif /* OSTREL_KEYS_H */
