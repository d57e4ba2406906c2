#ifndef FRONTENDS_P4_PARAMETERSUBSTITUTION_H_
#define FRONTENDS_P4_PARAMETERSUBSTITUTION_H_

#include <vector>

#include <absl/container/flat_hash_map.h>

#include "ir/ir.h"
#include "lib/dbprint.h"
#include "lib/enumerator.h"

namespace P4 {

/// Which argument of a call, constructor call or instantiation goes to
/// which parameter of the callee, by position and by name.
class ParameterSubstitution : public IHasDbPrint {
    absl::flat_hash_map<cstring, const IR::Argument*> parameterValues;
    absl::flat_hash_map<cstring, const IR::Parameter*> parametersByName;
    /// In binding order, which is argument order.
    std::vector<const IR::Parameter*> parameters;
    const IR::ParameterList* paramList = nullptr;

 public:
    ParameterSubstitution() = default;
    ParameterSubstitution(const ParameterSubstitution&) = default;
    ParameterSubstitution& operator=(const ParameterSubstitution&) = default;

    void dbprint(std::ostream& out) const override;
    ~ParameterSubstitution() override = default;

    /// Binds every argument to its parameter. An argument naming no
    /// parameter, or one already bound, is reported and left out.
    void populate(const IR::ParameterList* params, const IR::Vector<IR::Argument>* args);
    void add(const IR::Parameter* parameter, const IR::Argument* value);

    const IR::Argument* lookup(const IR::Parameter* param) const { return lookupByName(param->name.name); }
    const IR::Argument* lookupByName(cstring name) const {
        auto it = parameterValues.find(name);
        return it == parameterValues.end() ? nullptr : it->second;
    }
    bool contains(const IR::Parameter* param) const {
        return parameterValues.count(param->name.name) != 0;
    }
    bool containsName(cstring name) const { return parameterValues.count(name) != 0; }
    bool empty() const { return parameterValues.empty(); }
    /// The bound parameters, in binding order.
    const std::vector<const IR::Parameter*>& getParametersInArgumentOrder() const {
        return parameters;
    }
    /// The parameters of the list populated from, in declaration order.
    Util::Enumerator<const IR::Parameter*>* getParametersInOrder() const;
    const IR::ParameterList* getParameterList() const { return paramList; }
};

}  // namespace P4

#endif  // FRONTENDS_P4_PARAMETERSUBSTITUTION_H_
