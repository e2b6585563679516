/* Treatments that depend on the image processor's hardware generation.
 * IspUtils::Factory reads the generation named in a result graph and hands
 * out one object of the matching class. Only generation 5 has treatments
 * of its own; the classes of generations 4, 6 and 7 answer
 * OSTREL_ERR_NOT_IMPLEMENTED and change nothing. Messages go to the
 * diagnostics call with the tag "OSTREL[XOS]".
 *
 * Virtual functions are declared in their binding slot order; do not
 * reorder them. */
#ifndef OSTREL_ISP_UTILS_H
#define OSTREL_ISP_UTILS_H

#include <memory>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_types.h>

namespace Ostrel {

/* The hardware generation of a graph; unsupported generations are 0. */
enum GdfVersion : int32_t {
    GDF_VERSION_UNSUPPORTED = 0,
    GDF_VERSION_ZELU5 = 5,
    GDF_VERSION_ZELU6 = 6,
    GDF_VERSION_ZELU7 = 7,
};

/* The texts that name the generations inside a graph's version text.
 * Built when the library is loaded, after the key map. */
OSTREL_EXPORT extern const std::string ZELU_VER_5; /* "ZELU5" */
OSTREL_EXPORT extern const std::string ZELU_VER_6; /* "ZELU6" */
OSTREL_EXPORT extern const std::string ZELU_VER_7; /* "ZELU7" */

/* Validity bits of KernelConfigContainer.flags. */
enum : uint32 {
    KERNEL_CONFIG_ENABLE_VALID = 2,
    KERNEL_CONFIG_BPP_VALID = 4,
    KERNEL_CONFIG_METADATA_VALID = 8,
};

/* One extra setting of a generation for every run-kernel record whose
 * kernel_uuid matches: the fields whose bit is set in `flags` replace the
 * record's; the others are 0. */
struct KernelConfigContainer {
    uint32 flags;
    uint32 kernel_uuid;
    uint32 enable;
    uint32 metadata[4];
    struct {
        uint32 input_bpp;
        uint32 output_bpp;
    } bpp_info;
};
static_assert(sizeof(KernelConfigContainer) == 36, "a kernel configuration is nine 32-bit words");

class OSTREL_EXPORT IspUtils {
public:
    virtual ~IspUtils();
    /* The graph's `dvs` attribute is non-zero (a missing one counts as 0).
     * Without a graph the error is logged and the answer is true. Not
     * const: a host's generation class overrides these with the signatures
     * it was written against, and a const here would silently make its
     * versions new functions that nothing calls. */
    virtual bool isDvsEnabled() = 0;
    virtual GdfVersion getZeluVersion() = 0;
    /* Appends the generation's extra kernel settings. */
    virtual int getKernelConfigurations(std::vector<KernelConfigContainer>& configs) = 0;
    /* Writes `format` into the `format` of the port's peer. */
    virtual int applyFormat(const IGraphConfig* port, const std::string& format) = 0;
    /* Makes the port's peer, and the program group it belongs to, carry the
     * compressed `format`. */
    virtual int applyCompression(const IGraphConfig* port, const std::string& format) = 0;

    /* The object for the generation that `graph`'s graph:version text names
     * (ZELU5, then ZELU6, then ZELU7 is searched; none gives the generation 4
     * class with version 0). Empty only for a null graph. The object points
     * at `graph`, which must outlive it. */
    static std::shared_ptr<IspUtils> Factory(const IGraphConfig* graph);
};

/* The part every generation shares: the graph and its generation. */
class OSTREL_EXPORT IspUtilsCommon : public IspUtils {
public:
    IspUtilsCommon() = default;
    IspUtilsCommon(const IGraphConfig* resultGraph, GdfVersion generation) : graph(resultGraph), version(generation) {}
    ~IspUtilsCommon() override;

    bool isDvsEnabled() override;
    GdfVersion getZeluVersion() override;

protected:
    const IGraphConfig* graph = nullptr; /* not owned */
    GdfVersion version = GDF_VERSION_UNSUPPORTED;
};

/* Generation 5: kernel 37235 is disabled while DVS is off; compressed
 * formats are applied to a whole program group. */
class OSTREL_EXPORT Zelu5IspUtils : public IspUtilsCommon {
public:
    using IspUtilsCommon::IspUtilsCommon;
    ~Zelu5IspUtils() override;

    /* OSTREL_ERR_GENERAL without a graph; otherwise OSTREL_OK, with one
     * configuration appended on generation 5 while DVS is off. */
    int getKernelConfigurations(std::vector<KernelConfigContainer>& configs) override;
    /* The peer look-up's status when the port has no peer; a peer whose
     * `format` cannot be set (OSTREL_ERR_NO_ENTRY) counts as done. */
    int applyFormat(const IGraphConfig* port, const std::string& format) override;
    /* OSTREL_ERR_ARGUMENT for a format that is not compressed; the peer
     * look-up's status without a peer; OSTREL_ERR_DATA when the peer is not
     * a program group's port or a format row is missing; a failed set's
     * status. Inputs of the group (not private) get YUV420_8_PL_C at their
     * peers, its tnr_input and tnr_output ports YUV420_8_SP_C_TNR, and the
     * port's peer `format`. */
    int applyCompression(const IGraphConfig* port, const std::string& format) override;
};

/* Generations 4 (and every unsupported one), 6 and 7: nothing to apply. */
class OSTREL_EXPORT Zelu4IspUtils : public IspUtilsCommon {
public:
    using IspUtilsCommon::IspUtilsCommon;
    ~Zelu4IspUtils() override;
    int getKernelConfigurations(std::vector<KernelConfigContainer>& configs) override;
    int applyFormat(const IGraphConfig* port, const std::string& format) override;
    int applyCompression(const IGraphConfig* port, const std::string& format) override;
};

class OSTREL_EXPORT Zelu6IspUtils : public IspUtilsCommon {
public:
    using IspUtilsCommon::IspUtilsCommon;
    ~Zelu6IspUtils() override;
    int getKernelConfigurations(std::vector<KernelConfigContainer>& configs) override;
    int applyFormat(const IGraphConfig* port, const std::string& format) override;
    int applyCompression(const IGraphConfig* port, const std::string& format) override;
};

class OSTREL_EXPORT Zelu7IspUtils : public IspUtilsCommon {
public:
    using IspUtilsCommon::IspUtilsCommon;
    ~Zelu7IspUtils() override;
    int getKernelConfigurations(std::vector<KernelConfigContainer>& configs) override;
    int applyFormat(const IGraphConfig* port, const std::string& format) override;
    int applyCompression(const IGraphConfig* port, const std::string& format) override;
};

} // namespace Ostrel

#endif /* OSTREL_ISP_UTILS_H */
