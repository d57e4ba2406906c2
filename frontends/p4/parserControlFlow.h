#ifndef FRONTENDS_P4_PARSERCONTROLFLOW_H_
#define FRONTENDS_P4_PARSERCONTROLFLOW_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Turns each `if` statement among the components of a parser state into
/// a select on its condition: the state ends in the select, new states
/// hold the branches, and a join state holds what followed the `if`. The
/// statements of a block that declares nothing count as the state's own,
/// but a block with a `noWarn` annotation gets a state of its own that
/// keeps it; the new states keep the `noWarn` annotations of their state.
class DoRemoveParserControlFlow : public Transform {
    /// Keeps the names it gave for the life of the pass, so repetitions
    /// never give one twice.
    MinimalNameGenerator nameGen;

 public:
    DoRemoveParserControlFlow() { setName("DoRemoveParserControlFlow"); }
    using Transform::init_apply;
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::ParserState* state) override;
};

/// Until no parser state holds an `if` statement; blocks left in the new
/// states are spliced by control-flow simplification, so nested `if`
/// statements come up in the next round.
class RemoveParserControlFlow : public PassRepeated {
 public:
    explicit RemoveParserControlFlow(TypeMap* typeMap);
};

/// The first conversion: only when some parser holds an `if` statement,
/// after names are made unique and the parsers' locals moved out of their
/// states.
class RemoveParserIfs : public PassManager {
    bool found = false;

 public:
    explicit RemoveParserIfs(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_PARSERCONTROLFLOW_H_
