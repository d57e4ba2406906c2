#ifndef FRONTENDS_P4_TYPECHECKING_TYPESUBSTITUTION_H_
#define FRONTENDS_P4_TYPECHECKING_TYPESUBSTITUTION_H_

#include <ostream>
#include <vector>

#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/dbprint.h"
#include "lib/exceptions.h"
#include "lib/ordered_map.h"

namespace P4 {

/// Bindings of variables to types, kept in the order they were made.
template <class T>
class TypeSubstitution : public IHasDbPrint {
 protected:
    /// Keyed by node identity: two variable nodes are two variables.
    ordered_map<T, const IR::Type*> binding;

 public:
    TypeSubstitution() = default;
    TypeSubstitution(const TypeSubstitution&) = default;
    TypeSubstitution& operator=(const TypeSubstitution&) = default;

    void dbprint(std::ostream& out) const override {
        if (binding.empty()) out << "Empty substitution";
        bool first = true;
        for (const auto& [var, type] : binding) {
            if (!first) out << std::endl;
            first = false;
            out << IR::dbp(var) << " -> " << IR::dbp(type);
        }
    }
    ~TypeSubstitution() override = default;

    /// Binds `id` unless it is bound already; then the result says whether
    /// the existing binding is this very type node.
    virtual bool setBinding(T id, const IR::Type* type) {
        INTERNAL_CHECK(id != nullptr, "Null id");
        INTERNAL_CHECK(type != nullptr, "Null type");
        auto it = binding.find(id);
        if (it != binding.end()) return it->second == type;
        binding.emplace(id, type);
        return true;
    }

    const IR::Type* lookup(T id) const {
        auto it = binding.find(id);
        return it == binding.end() ? nullptr : it->second;
    }
    const IR::Type* getBinding(T id) const { return lookup(id); }
    bool isBound(T id) const { return binding.count(id) != 0; }
    bool isEmpty() const { return binding.empty(); }
    size_t size() const { return binding.size(); }
    const ordered_map<T, const IR::Type*>& getBindings() const { return binding; }
    auto begin() const { return binding.begin(); }
    auto end() const { return binding.end(); }
};

/// The bindings of type variables: a solution of type constraints, the
/// accumulated bindings of a type map, or the type arguments of a call.
class TypeVariableSubstitution final : public TypeSubstitution<const IR::ITypeVar*> {
    /// The variables, in binding order, whose types held variables when
    /// last looked at; a type without variables stays so, for a binding is
    /// refined only where a variable stands. `compose` refines these only:
    /// a list of n literals makes n bindings, each composed in turn.
    std::vector<const IR::ITypeVar*> open;

 public:
    TypeVariableSubstitution() = default;
    TypeVariableSubstitution(const TypeVariableSubstitution&) = default;
    TypeVariableSubstitution& operator=(const TypeVariableSubstitution&) = default;

    bool setBinding(const IR::ITypeVar* id, const IR::Type* type) override {
        if (!isBound(id)) open.push_back(id);
        bool result = TypeSubstitution::setBinding(id, type);
        debugValidate();
        return result;
    }
    /// Adds var -> type, refining the earlier bindings; empty on success,
    /// else the format of a message about "%1%" (var) and "%2%" (type).
    cstring compose(const IR::ITypeVar* var, const IR::Type* type);
    /// Adds the bindings of `other`, whose variables must all be unbound here.
    void simpleCompose(const TypeVariableSubstitution* other);
    /// Binds the i-th type parameter to the i-th type argument; reports a
    /// mismatch on `errorNode` and returns false.
    bool setBindings(const IR::Node* errorNode, const IR::TypeParameters* params,
                     const IR::Vector<IR::Type>* args);
    void debugValidate() {}
};

void dump(TypeVariableSubstitution& substitution);
void dump(TypeVariableSubstitution* substitution);

}  // namespace P4

#endif  // FRONTENDS_P4_TYPECHECKING_TYPESUBSTITUTION_H_
