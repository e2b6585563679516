/* What calvane.parse builds: the characterization structure with the
 * bytes it came from, and the messages plumbing of the module. */
#ifndef CALVANE_PYTHON_CHARACTERIZATION_H
#define CALVANE_PYTHON_CHARACTERIZATION_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include <calvane/calvane.h>
#include <vo_nvm/vo_nvm.h>

#include "messages.h"

namespace calvane_python {

struct CmcDeleter {
    void operator()(cmc_t* cmc) const { calvane_deinit(cmc); }
};
struct NvmDeleter {
    void operator()(nvm_data* nvm) const { vo_nvm_deinit(nvm); }
};

/* Numpy planes and tables hold a shared owner of this, so the structure
 * lives as long as anything Python can reach in it. */
struct Characterization {
    std::vector<uint8_t> blob; /* the structure's source descriptor points here */
    std::vector<uint8_t> nvm;
    bool hasNvm = false;
    cmc_blob blobDescriptor{};
    std::unique_ptr<cmc_t, CmcDeleter> cmc;
    std::unique_ptr<nvm_data, NvmDeleter> parsedNvm; /* for the record walk */
};

/* While alive, the vo_log messages of this thread land in `log` (the
 * record walk reads them from there); nested scopes hand theirs on. */
class MessageScope {
public:
    MessageScope();
    ~MessageScope();
    MessageScope(MessageScope const&) = delete;
    MessageScope& operator=(MessageScope const&) = delete;

    CalvaneTool::LogCapture log;

private:
    MessageScope* mOuter;
};

/* Installs the vo_log handler and the diagnostics level; once, at import. */
void installMessageHandler();
/* vo_log levels echoed on standard error: up to `level`, -1 for none. */
void setEchoLevel(int level);

void bindErrors(pybind11::module_& module);
[[noreturn]] void raiseError(std::string const& what, pybind11::object const& status,
                             std::vector<std::string> const& messages);

void bindCharacterization(pybind11::module_& module);
void bindResize(pybind11::module_& module);

} // namespace calvane_python

#endif
