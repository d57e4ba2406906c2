#ifndef FRONTENDS_P4_FRONTEND_H_
#define FRONTENDS_P4_FRONTEND_H_

#include <ostream>
#include <vector>

#include "frontends/common/compiler_options.h"
#include "frontends/p4/unusedDeclarations.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

class ConstantFoldingPolicy;
class ParseAnnotations;
class TypeMap;

/// The hooks through which a target tailors the front-end pass list; the
/// compiler itself keeps every default.
class FrontEndPolicy : public RemoveUnusedPolicy {
 public:
    virtual ~FrontEndPolicy() = default;
    /// Not consulted by the front end, whose hooks are its own.
    virtual std::vector<DebugHook> getDebugHooks() const { return {}; }
    /// The annotation parser run first; null: the standard one, without the
    /// unknown-annotation warning.
    virtual ParseAnnotations* getParseAnnotations() const { return nullptr; }
    /// Whether compound assignments are rewritten into plain ones.
    virtual bool removeOpAssign() const { return true; }
    virtual bool skipSideEffectOrdering() const { return false; }
    virtual bool foldInlinedFrom() const { return true; }
    virtual bool enableSubConstToAddTransform() const { return true; }
    /// Whether inlining and the clean-up after it run.
    virtual bool optimize(const CompilerOptions& options) const {
        return options.optimizationLevel > 0;
    }
    /// Handed to the constant folders; null: the default policy.
    virtual ConstantFoldingPolicy* getConstantFoldingPolicy() const { return nullptr; }
};

/// The front end: builds the list of front-end passes for the options and
/// runs it over the parsed program as one pass list named "FrontEnd".
class FrontEnd {
    FrontEndPolicy* policy;
    std::vector<DebugHook> hooks;
    TypeMap* types = nullptr;

 public:
    /// `policy` null: the default policy.
    explicit FrontEnd(FrontEndPolicy* policy = nullptr)
        : policy(policy != nullptr ? policy : new FrontEndPolicy()) {}
    /// Runs after every pass of the list, nested lists included.
    void addDebugHook(DebugHook hook) { hooks.push_back(std::move(hook)); }
    /// The program after the list, or what the list returned when it stopped
    /// at an error; null without a program or when only the pass names are
    /// listed (to `outStream`).
    const IR::P4Program* run(const CompilerOptions& options, const IR::P4Program* program,
                             std::ostream* outStream = nullptr);
    /// The types the last run found, for the stage after it to take over
    /// (`TypeMap::takeOver`); null before a run.
    TypeMap* typeMap() const { return types; }
    /// The checks the list makes of a program as parsed, for a compiled
    /// program read from an IR file; they report errors.
    static void checkParsedProgram(const IR::P4Program* program);
};

}  // namespace P4

#endif  // FRONTENDS_P4_FRONTEND_H_
