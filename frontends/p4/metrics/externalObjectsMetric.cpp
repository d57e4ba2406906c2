/*
 * Tallies the extern functions and extern types a P4 program declares, and the places that use
 * them. Declarations fill the name sets as the walk meets them, and the handlers for calls and
 * instances look names up there, so a use by name counts only when its declaration was visited
 * earlier. Member accesses go by the type of the accessed expression instead.
 */
#include "frontends/p4/metrics/externalObjectsMetric.h"

#include <iostream>

#include "lib/log.h"

namespace P4 {

// Methods declared inside an extern type are left to the Type_Extern handler, which files them
// under that type.
void ExternalObjectsMetricPass::postorder(const IR::Method *node) {
    if (findContext<IR::Type_Extern>() != nullptr) return;
    ++metrics->externFunctions;
    externFunctionNames.insert(node->getName().name);
}

void ExternalObjectsMetricPass::postorder(const IR::Type_Extern *node) {
    cstring name = node->getName().name;
    externTypeNames.insert(name);
    ++metrics->externStructures;
    // The lookup creates the entry, so an extern without methods is still listed, with 0.
    // Overloads share one name in the set.
    auto &methods = externTypeMethods[name];
    for (const auto *method : node->methods) methods.insert(method->getName().name);
}

// Matches calls by plain name; `reg.read()` has a Member as its method and is handled there.
void ExternalObjectsMetricPass::postorder(const IR::MethodCallExpression *node) {
    const auto *path = node->method->to<IR::PathExpression>();
    if (path != nullptr && externFunctionNames.count(path->path->name.name) != 0)
        ++metrics->externFunctionCalls;
}

void ExternalObjectsMetricPass::postorder(const IR::Declaration_Instance *node) {
    const auto *name = node->type->to<IR::Type_Name>();
    if (name != nullptr && externTypeNames.count(name->path->name.name) != 0)
        ++metrics->externStructureUses;
}

// With `reg` of an extern type that declares `read`, `reg.read(...)` adds one use of the type and
// one extern call.
void ExternalObjectsMetricPass::postorder(const IR::Member *node) {
    const auto *type = node->expr->type ? node->expr->type->to<IR::Type_Extern>() : nullptr;
    if (type == nullptr) return;
    ++metrics->externStructureUses;
    auto it = externTypeMethods.find(type->getName().name);
    if (it != externTypeMethods.end() && it->second.count(node->member.name) != 0)
        ++metrics->externFunctionCalls;
}

namespace {
// Streaming a null character pointer is undefined behaviour, so a null name gets a printable
// substitute.
const char *text(cstring name) { return name.isNull() ? "<null>" : name.c_str(); }
}  // namespace

// The root's post-order handler runs after the rest of the program, so the sets are complete when
// they are listed.
void ExternalObjectsMetricPass::postorder(const IR::P4Program *) {
    if (!LOGGING(3)) return;
    std::cout << "Extern Functions (" << externFunctionNames.size() << "):" << std::endl;
    for (cstring name : externFunctionNames) std::cout << " - " << text(name) << std::endl;
    std::cout << std::endl << "Extern Types and Methods per Type:" << std::endl;
    for (const auto &[type, methods] : externTypeMethods) {
        std::cout << "  " << text(type) << " (" << methods.size() << "):" << std::endl;
        for (cstring method : methods) std::cout << "   - " << text(method) << std::endl;
    }
}

}  // namespace P4
