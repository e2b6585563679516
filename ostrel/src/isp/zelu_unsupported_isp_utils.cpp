/* Generations 4, 6 and 7: this library has no treatments of theirs. Each
 * answers OSTREL_ERR_NOT_IMPLEMENTED and leaves its arguments alone. */
#include <ostrel/isp_utils.h>

namespace Ostrel {

Zelu4IspUtils::~Zelu4IspUtils() = default;
// populateIndexedContext only logs a failing status from this call and goes on with the empty list
// it passed in, so a context's records keep the enable, bpp and metadata read from the graph.
int Zelu4IspUtils::getKernelConfigurations(std::vector<KernelConfigContainer>&) { return OSTREL_ERR_NOT_IMPLEMENTED; }
// Neither argument is read, so a null graph config or an empty name gets the same status as any
// other.
int Zelu4IspUtils::applyFormat(const IGraphConfig*, const std::string&) { return OSTREL_ERR_NOT_IMPLEMENTED; }
int Zelu4IspUtils::applyCompression(const IGraphConfig*, const std::string&) { return OSTREL_ERR_NOT_IMPLEMENTED; }

Zelu6IspUtils::~Zelu6IspUtils() = default;
int Zelu6IspUtils::getKernelConfigurations(std::vector<KernelConfigContainer>&) { return OSTREL_ERR_NOT_IMPLEMENTED; }
int Zelu6IspUtils::applyFormat(const IGraphConfig*, const std::string&) { return OSTREL_ERR_NOT_IMPLEMENTED; }
int Zelu6IspUtils::applyCompression(const IGraphConfig*, const std::string&) { return OSTREL_ERR_NOT_IMPLEMENTED; }

// Generation 7 answers exactly as generations 4 and 6 do, for each of the three treatments.
Zelu7IspUtils::~Zelu7IspUtils() = default;
int Zelu7IspUtils::getKernelConfigurations(std::vector<KernelConfigContainer>&) { return OSTREL_ERR_NOT_IMPLEMENTED; }
int Zelu7IspUtils::applyFormat(const IGraphConfig*, const std::string&) { return OSTREL_ERR_NOT_IMPLEMENTED; }
int Zelu7IspUtils::applyCompression(const IGraphConfig*, const std::string&) { return OSTREL_ERR_NOT_IMPLEMENTED; }

} // namespace Ostrel
