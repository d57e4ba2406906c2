#ifndef BACKENDS_VESKA_PORTABLE_COMMON_OPTIONS_H_
#define BACKENDS_VESKA_PORTABLE_COMMON_OPTIONS_H_

#include <filesystem>

#include "frontends/common/compiler_options.h"

namespace P4::VESKA {

/// The VESKA back end's options: the output file and IR JSON input.
class VESKAOptions : public CompilerOptions {
 public:
    std::filesystem::path outputFile;
    bool loadFromIrJson = false;
    /// "--emit-externs": the back end emits externs.
    bool emitExterns = false;

    VESKAOptions();
};

/// The options shared by the portable-architecture back ends.
class PortableOptions : public VESKAOptions {
 public:
    std::vector<const char *> *process(int argc, char *const argv[]) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PORTABLE_COMMON_OPTIONS_H_
