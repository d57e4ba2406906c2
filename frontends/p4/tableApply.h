/*
 * Declares static tests that a pass can put to a condition or a switch expression; they keep no
 * state, so the caller supplies the declarations and types on each call.
 */
#ifndef FRONTENDS_P4_TABLEAPPLY_H_
#define FRONTENDS_P4_TABLEAPPLY_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"

namespace P4 {

/// Recognises `t.apply().hit`, `t.apply().miss` and `t.apply().action_run`;
/// each test gives the applied table, or null.
class TableApplySolver {
 public:
    // Matches the bare member only: `!t.apply().hit` is a negation and gives null.
    static const IR::P4Table* isHit(const IR::Expression* expression,
                                    const DeclarationLookup* refMap, TypeMap* typeMap);
    static const IR::P4Table* isMiss(const IR::Expression* expression,
                                     const DeclarationLookup* refMap, TypeMap* typeMap);
    static const IR::P4Table* isActionRun(const IR::Expression* expression,
                                          const DeclarationLookup* refMap, TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_TABLEAPPLY_H_
