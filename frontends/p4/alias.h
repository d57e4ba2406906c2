#ifndef FRONTENDS_P4_ALIAS_H_
#define FRONTENDS_P4_ALIAS_H_

#include <map>
#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/dbprint.h"
#include "lib/ordered_set.h"

namespace P4 {

/// One storage location: a declaration refined by member names, constant
/// array indexes (in decimal) and "*" for an index that is not a constant.
class LocationPath : public IHasDbPrint {
 public:
    const IR::IDeclaration* root;
    std::vector<cstring> steps;

    explicit LocationPath(const IR::IDeclaration* root);
    ~LocationPath() override = default;

    /// A new path: this one with `step` added.
    const LocationPath* append(cstring step) const;
    /// Same root, and equal steps (or a "*" on either side) as far as the
    /// shorter path goes.
    bool overlaps(const LocationPath* other) const;
    void dbprint(std::ostream& out) const override;
};

/// A set of locations; members are distinct by object identity only.
class SetOfLocations : public IHasDbPrint {
 public:
    ordered_set<const LocationPath*> locations;

    SetOfLocations() = default;
    explicit SetOfLocations(const LocationPath* path) { locations.insert(path); }
    ~SetOfLocations() override = default;

    const SetOfLocations* join(const SetOfLocations* other) const;
    const SetOfLocations* append(cstring suffix) const;
    bool overlaps(const SetOfLocations* other) const;
    void dbprint(std::ostream& out) const override;
};

/// The locations an expression names or reads. One instance answers one
/// question (`get` or `mayAlias`) and is then dropped.
class ReadsWrites : public Inspector, public ResolutionContext {
    std::map<const IR::Expression*, const SetOfLocations*> exprLocations;

    const SetOfLocations* setOf(const IR::Expression* e, const char* what) const;
    void record(const IR::Expression* e, const SetOfLocations* set);
    const SetOfLocations* joinAll(const SetOfLocations* start,
                                  const std::vector<const IR::Expression*>& parts) const;

 public:
    ReadsWrites() { setName("ReadsWrites"); }

    void postorder(const IR::Literal* e) override;
    void postorder(const IR::InvalidHeader* e) override;
    void postorder(const IR::InvalidHeaderUnion* e) override;
    void postorder(const IR::DefaultExpression* e) override;
    void postorder(const IR::TypeNameExpression* e) override;
    void postorder(const IR::HeaderStackExpression* e) override;
    void postorder(const IR::PathExpression* e) override;
    void postorder(const IR::Member* e) override;
    void postorder(const IR::ArrayIndex* e) override;
    void postorder(const IR::Operation_Unary* e) override;
    void postorder(const IR::AbstractSlice* e) override;
    void postorder(const IR::Operation_Binary* e) override;
    void postorder(const IR::Operation_Ternary* e) override;
    void postorder(const IR::MethodCallExpression* e) override;
    void postorder(const IR::ConstructorCallExpression* e) override;
    void postorder(const IR::StructExpression* e) override;
    void postorder(const IR::ListExpression* e) override;

    /// The locations of `expression`, whose names resolve in `ctxt`.
    const SetOfLocations* get(const IR::Expression* expression, const Visitor_Context* ctxt);
    /// Whether some location of `left` overlaps some location of `right`.
    bool mayAlias(const IR::Expression* left, const IR::Expression* right,
                  const Visitor_Context* ctxt);
};

}  // namespace P4

#endif  // FRONTENDS_P4_ALIAS_H_
