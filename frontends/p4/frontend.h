#ifndef FRONTENDS_P4_FRONTEND_H_
#define FRONTENDS_P4_FRONTEND_H_

#include <ostream>
#include <vector>

#include "frontends/common/compiler_options.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// The front end: builds the list of front-end passes for the options and
/// runs it over the parsed program as one pass list named "FrontEnd".
class FrontEnd {
    std::vector<DebugHook> hooks;

 public:
    FrontEnd() = default;
    /// Runs after every pass of the list, nested lists included.
    void addDebugHook(DebugHook hook) { hooks.push_back(std::move(hook)); }
    /// The program after the list, or what the list returned when it stopped
    /// at an error; null without a program or when only the pass names are
    /// listed (to `outStream`).
    const IR::P4Program* run(const CompilerOptions& options, const IR::P4Program* program,
                             std::ostream* outStream = nullptr);
};

}  // namespace P4

#endif  // FRONTENDS_P4_FRONTEND_H_
