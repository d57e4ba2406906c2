/*
 * Binds the arguments of a call to the callee's parameters and keeps the result by name and in
 * binding order. The populate method chooses a parameter for each argument and reports user
 * mistakes, while add records the pair and treats a repeated name as an internal error. Lookups go
 * by parameter name, so two parameter nodes with the same name are the same key.
 */
#include "frontends/p4/parameterSubstitution.h"

#include "ir/dbprint.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

void ParameterSubstitution::add(const IR::Parameter* parameter, const IR::Argument* value) {
    // Null is refused because lookup returns it to mean that a parameter has no argument.
    INTERNAL_CHECK(value != nullptr, "Null value");
    LOG2("Mapping " << IR::dbp(parameter) << " to " << IR::dbp(value));
    cstring name = parameter->name.name;
    if (parametersByName.count(name) != 0)
        INTERNAL_BUG("Two parameters with the same name %1% in a substitution", name);
    parameterValues.emplace(name, value);
    parametersByName.emplace(name, parameter);
    parameters.push_back(parameter);
}

void ParameterSubstitution::populate(const IR::ParameterList* params,
                                     const IR::Vector<IR::Argument>* args) {
    INTERNAL_CHECK(paramList == nullptr, "Already populated");
    paramList = params;
    // Fewer arguments than parameters are accepted; the parameters left over stay unbound.
    if (args->size() > params->parameters.size())
        INTERNAL_BUG("Incompatible number of arguments for parameter list: %1% and %2%", params,
                     args);
    auto cursor = params->parameters.begin();
    for (const IR::Argument* arg : *args) {
        const IR::Parameter* param = nullptr;
        if (!arg->name.name.isNullOrEmpty()) {
            const IR::IDeclaration* decl = params->parameters.getDeclaration(arg->name.name);
            param = decl ? decl->to<IR::Parameter>() : nullptr;
            if (param == nullptr) {
                error(ErrorType::ERR_NOT_FOUND, "No parameter named %1%", arg->name);
                continue;
            }
        } else {
            if (cursor == params->parameters.end())
                INTERNAL_BUG("Enumerator finished too soon");
            // Only positional arguments move the cursor, and names do not make it skip. For
            // parameters a, b, c and arguments b = 2, 1, 5: b gets 2, a gets 1, and 5 falls on b,
            // which is reported as a duplicate, so c stays unbound.
            param = *cursor++;
        }
        // Two arguments for one parameter (a name given twice, or a name a
        // positional argument already took) are the user's mistake.
        if (parametersByName.count(param->name.name) != 0) {
            error(ErrorType::ERR_DUPLICATE, "%1%: parameter %2% already has an argument", arg,
                  param->name.name);
            continue;
        }
        add(param, arg);
    }
}

Util::Enumerator<const IR::Parameter*>* ParameterSubstitution::getParametersInOrder() const {
    // Bindings made through add alone leave no list, so they do not show up here;
    // getParametersInArgumentOrder has them.
    if (paramList == nullptr) return new Util::EmptyEnumerator<const IR::Parameter*>();
    return paramList->parameters.getEnumerator();
}

namespace {

/// Ends a line of a multi-line debug print, keeping a log's continuation indent.
void endLine(std::ostream& out) { out << std::endl << Log::Detail::OutputLogPrefix::indent; }

void printPair(std::ostream& out, const IR::Parameter* p, const IR::Argument* value, bool brief) {
    out << IR::dbp(p) << "=>" << IR::dbp(value);
    if (!brief) {
        if (value == nullptr)
            out << " <null>";
        else
            out << " " << value;
    }
    endLine(out);
}

}  // namespace

void ParameterSubstitution::dbprint(std::ostream& out) const {
    bool brief = (DBPrint::dbgetflags(out) & 0x20) != 0;
    // Printing from the list also shows unbound parameters, with a null value. An empty list is
    // passed over when add has made bindings, since they would otherwise go unprinted.
    if (paramList != nullptr && (!paramList->parameters.empty() || parameters.empty())) {
        // The list covers every binding: the by-name index would repeat them.
        if (!brief) {
            out << "paramList:";
            endLine(out);
        }
        for (const IR::Parameter* p : paramList->parameters) printPair(out, p, lookup(p), brief);
        return;
    }
    if (!brief) {
        out << "parametersByName:";
        endLine(out);
    }
    // In binding order, so that two runs log alike: the by-name index is hashed.
    for (const IR::Parameter* p : parameters) printPair(out, p, lookup(p), brief);
}

}  // namespace P4
