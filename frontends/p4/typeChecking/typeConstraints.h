#ifndef FRONTENDS_P4_TYPECHECKING_TYPECONSTRAINTS_H_
#define FRONTENDS_P4_TYPECHECKING_TYPECONSTRAINTS_H_

#include <boost/format.hpp>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frontends/p4/typeChecking/typeSubstitution.h"
#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/dbprint.h"
#include "lib/error_reporter.h"
#include "lib/ordered_set.h"

namespace P4 {

class TypeMap;
class TypeUnification;

/// Builds the explanation of a type error: the type each bound variable
/// stands for, each variable once per report.
class Explain : public Inspector {
    std::unordered_set<const IR::Type_Var*> explainedVariables;
    const TypeVariableSubstitution* subst;

 public:
    std::string explanationText;

    explicit Explain(const TypeVariableSubstitution* subst);
    profile_t init_apply(const IR::Node* node) override;
    void postorder(const IR::Type_Var* tv) override;
};

/// Why two types must agree, and where the question came from.
class TypeConstraint : public IHasDbPrint, public virtual ICastable {
    static int crtid;

 public:
    /// Sequence number: constraints are counted over the whole compilation.
    const int id;
    /// Says why the constraint was made ("%1%" to "%4%"); null when unset.
    cstring messageFormat;
    std::vector<const IR::Node*> messageArguments;
    /// Where the program wrote the first argument, when set: the message
    /// quotes it there, as written (a value folded before typing prints as
    /// the constant, a bound of a range as a cast).
    Util::SourceInfo writtenFirst;
    /// The constraint whose solving produced this one.
    const TypeConstraint* const parentConstraint;
    /// The program node of a constraint made by type inference; null on
    /// derived ones.
    const IR::Node* const origin;

 protected:
    TypeConstraint(const TypeConstraint* parentConstraint, const IR::Node* origin)
        : id(crtid++), parentConstraint(parentConstraint), origin(origin) {}

 public:
    ~TypeConstraint() override = default;

    /// The counter the next constraint takes its `id` from.
    static int nextId() { return crtid; }

    void setError(std::string_view format, std::initializer_list<const IR::Node*> nodes);

    /// Reports this constraint's failure with its own message.
    virtual bool reportError(const TypeVariableSubstitution* subst) const = 0;

    /// Reports the failed sub-goal `format` (filled with `args`), then the
    /// chain of constraints it derives from. Always false.
    template <typename... Args>
    bool reportError(const TypeVariableSubstitution* subst, const char* format,
                     const Args&... args) const {
        boost::format fmt(format);
        ErrorMessage msg = error_helper(fmt, ErrorMessage(), args...);
        return reportErrorImpl(subst, "  ---- Actual error:\n" + msg.toString());
    }

    bool reportErrorImpl(const TypeVariableSubstitution* subst, std::string message) const;
    /// This constraint's own message and the explanation of its arguments.
    std::string localError(Explain* explainer) const;
    std::string explain(size_t index, Explain* explainer) const;

    DECLARE_TYPEINFO(TypeConstraint);
};

/// A constraint between two types.
class BinaryConstraint : public TypeConstraint {
 public:
    const IR::Type* const left;
    const IR::Type* const right;

 protected:
    BinaryConstraint(const IR::Type* left, const IR::Type* right, const IR::Node* origin)
        : TypeConstraint(nullptr, origin), left(left), right(right) {
        validate();
    }
    BinaryConstraint(const IR::Type* left, const IR::Type* right,
                     const TypeConstraint* parentConstraint)
        : TypeConstraint(parentConstraint, nullptr), left(left), right(right) {
        validate();
    }

 public:
    /// The check every construction runs.
    void validate() const;
    /// A constraint of this class over the two types, derived from this one.
    virtual BinaryConstraint* create(const IR::Type* left, const IR::Type* right) const = 0;

    DECLARE_TYPEINFO(BinaryConstraint, TypeConstraint);
};

/// `left` and `right` must unify to the same type.
class EqualityConstraint : public BinaryConstraint {
 public:
    EqualityConstraint(const IR::Type* left, const IR::Type* right, const IR::Node* origin)
        : BinaryConstraint(left, right, origin) {}
    EqualityConstraint(const IR::Type* left, const IR::Type* right,
                       const TypeConstraint* parentConstraint)
        : BinaryConstraint(left, right, parentConstraint) {}

    void dbprint(std::ostream& out) const override;
    using TypeConstraint::reportError;
    bool reportError(const TypeVariableSubstitution* subst) const override {
        return reportError(subst, "Cannot unify type '%1%' with type '%2%'", right, left);
    }
    BinaryConstraint* create(const IR::Type* left, const IR::Type* right) const override {
        return new EqualityConstraint(left, right, this);
    }

    DECLARE_TYPEINFO(EqualityConstraint, BinaryConstraint);
};

/// A value of type `right` must be usable where `left` is expected.
class CanBeImplicitlyCastConstraint : public BinaryConstraint {
 public:
    CanBeImplicitlyCastConstraint(const IR::Type* left, const IR::Type* right,
                                  const IR::Node* origin)
        : BinaryConstraint(left, right, origin) {}
    CanBeImplicitlyCastConstraint(const IR::Type* left, const IR::Type* right,
                                  const TypeConstraint* parentConstraint)
        : BinaryConstraint(left, right, parentConstraint) {}

    void dbprint(std::ostream& out) const override;
    using TypeConstraint::reportError;
    bool reportError(const TypeVariableSubstitution* subst) const override {
        return reportError(subst, "Cannot cast implicitly type '%1%' to type '%2%'", right, left);
    }
    BinaryConstraint* create(const IR::Type* left, const IR::Type* right) const override {
        return new CanBeImplicitlyCastConstraint(left, right, this);
    }

    DECLARE_TYPEINFO(CanBeImplicitlyCastConstraint, BinaryConstraint);
};

/// The constraints of one solving, and their depth-first solver.
class TypeConstraints : public IHasDbPrint {
    /// Insertion-ordered so that debug prints are reproducible.
    ordered_set<const IR::ITypeVar*> unifiableVariables;
    /// Pending constraints; the back is the top of the stack.
    std::vector<const TypeConstraint*> constraints;
    TypeUnification* unification;
    const TypeMap* typeMap;
    /// Bindings of earlier solvings; never rebound here.
    const TypeVariableSubstitution* knownBindings;
    TypeVariableSubstitution* solution;
    /// Replaces the variables of `knownBindings`.
    TypeVariableSubstitutionVisitor bindingReplacer;
    /// Variables of `knownBindings` already checked for cycles: false while
    /// the check is under way, true once it passed.
    std::unordered_map<const IR::ITypeVar*, bool> checkedVariables;
    /// Where the casts between types without variables met while solving
    /// go, when asked for.
    std::vector<std::pair<const IR::Type*, const IR::Type*>>* groundCasts = nullptr;

    bool solve(const BinaryConstraint* constraint);
    /// Binds `tv`, the unifiable side of `constraint`, to `other`.
    bool bind(const BinaryConstraint* constraint, const IR::ITypeVar* tv, const IR::Type* other);
    /// What a literal's variable `tv` is bound to for `type`; `type` itself
    /// for any other variable.
    const IR::Type* literalType(const IR::ITypeVar* tv, const IR::Type* type) const;
    /// False when a variable bound in `knownBindings` reaches itself;
    /// `cycle` then holds the chain.
    bool acyclic(const IR::ITypeVar* tv, std::vector<const IR::ITypeVar*>& path,
                 std::string& cycle);

 public:
    TypeConstraints(const TypeVariableSubstitution* knownBindings, const TypeMap* typeMap);
    ~TypeConstraints() override = default;

    void add(const TypeConstraint* constraint);
    void addEqualityConstraint(const IR::Node* source, const IR::Type* left, const IR::Type* right);
    void addImplicitCastConstraint(const IR::Node* source, const IR::Type* left,
                                   const IR::Type* right);
    void addUnifiableTypeVariable(const IR::ITypeVar* tv);
    bool isUnifiableTypeVariable(const IR::Type* type) const;

    /// The solution, or null after reporting the first failed constraint.
    TypeVariableSubstitution* solve();
    /// Makes `solve` append to `into` the (destination, source) pair of each
    /// implicit-cast constraint it meets whose sides hold no type variable.
    /// Such a pair unifies the same way whatever the bindings, so after a
    /// solving that succeeded each of them is known to unify, with nothing
    /// to bind.
    void recordGroundCasts(std::vector<std::pair<const IR::Type*, const IR::Type*>>* into) {
        groundCasts = into;
    }
    TypeVariableSubstitution* getSolution() const { return solution; }
    /// `type` with the variables of earlier solvings replaced; null after
    /// reporting, on `constraint`, a cycle among those bindings.
    const IR::Type* replaceKnownBindings(const IR::Type* type, const BinaryConstraint* constraint);

    size_t pendingCount() const { return constraints.size(); }
    const std::vector<const TypeConstraint*>& pending() const { return constraints; }

    void dbprint(std::ostream& out) const override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_TYPECHECKING_TYPECONSTRAINTS_H_
