#ifndef FRONTENDS_P4_SETHEADERS_H_
#define FRONTENDS_P4_SETHEADERS_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Assigning a list or struct expression to a header makes it valid: the
/// `setValid()` calls are put before the assignment, so later passes see
/// the validity change as a statement of its own. A value that reads
/// validity (`h = { (bit<8>)(bit<1>)h.isValid() }`) is computed into a new
/// header first, which is then copied: it sees the validity of before. A
/// write of more than one step into a stack element picked by an index
/// that reads the stack reads the index once, first.
class DoSetHeaders : public Transform {
    const TypeMap* typeMap;
    MinimalNameGenerator nameGen;
    /// Where the setValid() calls go when the destination stands elsewhere
    /// (a caller's argument in an inlined copy); otherwise invalid.
    Util::SourceInfo placeAt;

 public:
    explicit DoSetHeaders(const TypeMap* typeMap);
    profile_t init_apply(const IR::Node* root) override;
    /// Appends to `insert` the `setValid()` calls that assigning `src` to
    /// `dest` (of type `destType`) needs.
    void generateSetValid(const IR::Expression* dest, const IR::Expression* src,
                          const IR::Type* destType, IR::Vector<IR::StatOrDecl>& insert);
    const IR::Node* postorder(IR::AssignmentStatement* statement) override;
    const IR::Node* postorder(IR::MethodCallStatement* statement) override;

 private:
    /// `dest` with `element`'s index read into a new variable first: the
    /// declaration and the assignment go to `insert`.
    const IR::Expression* pickOnce(const IR::Expression* dest, const IR::ArrayIndex* element,
                                   const Util::SourceInfo& at,
                                   IR::IndexedVector<IR::StatOrDecl>& insert);
};

/// Header validity on assignment, over the typed program.
class SetHeaders : public PassManager {
 public:
    explicit SetHeaders(TypeMap* typeMap) {
        passes.push_back(new TypeChecking(nullptr, typeMap, false));
        passes.push_back(new DoSetHeaders(typeMap));
        setName("SetHeaders");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_SETHEADERS_H_
