#ifndef TEST_UNIT_METRICS_METRICS_HELPERS_H_
#define TEST_UNIT_METRICS_METRICS_HELPERS_H_

#include <string>

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "test/unit/parser/parse_helpers.h"

namespace P4::Test {

/// Stands in for type inference: records each bit, bool and varbit type
/// node as its own type and each type name as the top-level declaration it
/// names.
class RecordDeclaredTypes : public Inspector {
    const IR::P4Program *program;
    TypeMap &typeMap;

 public:
    RecordDeclaredTypes(const IR::P4Program *program, TypeMap &typeMap)
        : program(program), typeMap(typeMap) {}
    void postorder(const IR::Type_Bits *type) override { typeMap.setType(type, type); }
    void postorder(const IR::Type_Boolean *type) override { typeMap.setType(type, type); }
    void postorder(const IR::Type_Varbits *type) override { typeMap.setType(type, type); }
    void postorder(const IR::Type_Name *type) override {
        for (const auto *node : program->objects) {
            const auto *decl = node->to<IR::Type_Declaration>();
            if (decl != nullptr && decl->getName().name == type->path->name.name) {
                typeMap.setType(type, decl);
                return;
            }
        }
    }
};

inline void recordTypes(const IR::P4Program *program, TypeMap &typeMap) {
    RecordDeclaredTypes record(program, typeMap);
    program->apply(record);
}

}  // namespace P4::Test

#endif  // TEST_UNIT_METRICS_METRICS_HELPERS_H_
