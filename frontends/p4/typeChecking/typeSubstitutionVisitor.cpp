#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"

#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "lib/log.h"

namespace P4 {

namespace {

/// Per node, whether its tree holds a type variable. The map's storage is
/// on the collected heap, so the nodes it names stay alive and an address
/// is never reused for another node while remembered.
std::unordered_map<const IR::Node*, bool>& typeVariableCensus() {
    static auto* census = new std::unordered_map<const IR::Node*, bool>();
    return *census;
}

/// Fills the census for a tree, children first; a shared subtree is
/// walked once and its answer taken from the census afterwards.
class TakeTypeVariableCensus : public Inspector {
    std::unordered_map<const IR::Node*, bool>& census;
    /// One entry per node under way: whether a variable was found below it.
    std::vector<bool> found{false};

    void record(bool holds) {
        if (holds) found.back() = true;
    }

 public:
    TakeTypeVariableCensus() : census(typeVariableCensus()) { setName("TypeVariableCensus"); }
    bool result() const { return found.front(); }

    bool preorder(const IR::Node* node) override {
        auto it = census.find(node);
        if (it != census.end()) {
            record(it->second);
            return false;
        }
        found.push_back(node->is<IR::ITypeVar>());
        return true;
    }
    void postorder(const IR::Node* node) override {
        bool holds = found.back();
        found.pop_back();
        census.emplace(node, holds);
        record(holds);
    }
    void revisit(const IR::Node* node) override {
        auto it = census.find(node);
        if (it != census.end()) record(it->second);
    }
};

}  // namespace

bool containsTypeVariables(const IR::Node* node) {
    if (node == nullptr) return false;
    auto& census = typeVariableCensus();
    auto it = census.find(node);
    if (it != census.end()) return it->second;
    TakeTypeVariableCensus take;
    node->apply(take);
    return take.result();
}

void forgetTypeVariableCensus() { typeVariableCensus().clear(); }

bool TypeOccursVisitor::preorder(const IR::Type_Var* typeVariable) {
    if (*variable->getNode() == *typeVariable) occurs = true;
    return occurs;
}

bool TypeOccursVisitor::preorder(const IR::Type_InfInt* typeVariable) {
    if (*variable->getNode() == *typeVariable) occurs = true;
    return occurs;
}

const IR::Node* TypeVariableSubstitutionVisitor::substitute(const IR::Node* node,
                                                            const Visitor_Context* context) {
    if (typeid(*this) == typeid(TypeVariableSubstitutionVisitor) && !containsTypeVariables(node))
        return node;
    return node->apply(*this, context);
}

const IR::Node* TypeVariableSubstitutionVisitor::replacement(const IR::ITypeVar* var,
                                                             const IR::Node* node) {
    LOG3("Visiting " << IR::dbp(var));
    const IR::ITypeVar* current = var;
    const IR::Node* lastVariable = nullptr;
    const IR::Node* result = nullptr;
    while (const IR::Type* bound = bindings->lookup(current)) {
        if (const auto* next = bound->to<IR::ITypeVar>()) {
            lastVariable = bound;
            current = next;
            continue;
        }
        result = bound;
        break;
    }
    if (result == nullptr) {
        if (lastVariable == nullptr) return node;
        result = lastVariable;
    }
    LOG2("Replacing " << IR::dbp(getOriginal()) << " with " << IR::dbp(result));
    return result;
}

const IR::Node* TypeVariableSubstitutionVisitor::preorder(IR::Type_Any* type) {
    return replacement(getOriginal<IR::ITypeVar>(), type);
}

const IR::Node* TypeVariableSubstitutionVisitor::preorder(IR::Type_Var* type) {
    return replacement(getOriginal<IR::ITypeVar>(), type);
}

const IR::Node* TypeVariableSubstitutionVisitor::preorder(IR::Type_InfInt* type) {
    const IR::Node* unchanged = freshInfIntTypes ? IR::Type_InfInt::get() : type;
    return replacement(getOriginal<IR::ITypeVar>(), unchanged);
}

const IR::Node* TypeVariableSubstitutionVisitor::preorder(IR::TypeParameters* params) {
    for (auto it = params->parameters.begin(); it != params->parameters.end();) {
        const IR::Type_Var* tv = *it;
        const IR::Type* bound = bindings->lookup(tv);
        if (bound == nullptr) {
            ++it;
            continue;
        }
        if (!renameTypeParameters) {
            LOG3("Removing from generic parameters " << IR::dbp(tv));
            it = params->parameters.erase(it);
            continue;
        }
        if (!bound->is<IR::Type_Var>())
            INTERNAL_BUG("cannot replace a type parameter %1% with %2%:", tv, bound);
        ++it;
    }
    return params;
}

}  // namespace P4
