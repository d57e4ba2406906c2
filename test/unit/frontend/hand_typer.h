// A stand-in for type inference on small parsed programs, shared by the
// def-use tests.

#ifndef TEST_UNIT_FRONTEND_HAND_TYPER_H_
#define TEST_UNIT_FRONTEND_HAND_TYPER_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::Test {

/// A stand-in for type inference on the small programs here: declarations
/// get their declared types (names resolved), paths the types of what they
/// name, members the types of fields, and methods a method type.
class TypeDeclarations : public Inspector {
    ReferenceMap* refMap;
    TypeMap* typeMap;

    const IR::Type* canonical(const IR::Type* type) {
        if (const auto* name = type->to<IR::Type_Name>())
            return refMap->getDeclaration(name->path, true)->getNode()->checkedTo<IR::Type>();
        if (const auto* array = type->to<IR::Type_Array>())
            return new IR::Type_Array(canonical(array->elementType), array->size);
        return type;
    }

 public:
    TypeDeclarations(ReferenceMap* refMap, TypeMap* typeMap) : refMap(refMap), typeMap(typeMap) {
        visitSharedOnce = false;
    }
    void postorder(const IR::Parameter* p) override { typeMap->setType(p, canonical(p->type)); }
    void postorder(const IR::Declaration_Variable* d) override {
        typeMap->setType(d, canonical(d->type));
    }
    void postorder(const IR::Declaration_Instance* d) override {
        typeMap->setType(d, canonical(d->type));
    }
    void postorder(const IR::P4Table* t) override { typeMap->setType(t, new IR::Type_Table(t)); }
    void postorder(const IR::PathExpression* e) override {
        const auto* decl = refMap->getDeclaration(e->path, false);
        if (decl == nullptr) return;
        if (const auto* action = decl->to<IR::P4Action>())
            typeMap->setType(e, new IR::Type_Action(new IR::TypeParameters(), nullptr,
                                                    action->parameters));
        else if (const auto* type = typeMap->getType(decl->getNode()))
            typeMap->setType(e, type);
    }
    void postorder(const IR::Member* m) override {
        const auto* base = typeMap->getType(m->expr);
        if (base == nullptr) return;
        if (const auto* st = base->to<IR::Type_StructLike>()) {
            if (const auto* field = st->fields.getDeclaration<IR::StructField>(m->member.name)) {
                typeMap->setType(m, canonical(field->type));
                return;
            }
        }
        if (const auto* et = base->to<IR::Type_Extern>()) {
            for (const auto* method : et->methods) {
                if (method->name.name == m->member.name) {
                    typeMap->setType(m, method->type);
                    return;
                }
            }
        }
        typeMap->setType(m, new IR::Type_Method(new IR::TypeParameters(), nullptr,
                                                new IR::ParameterList(), m->member.name));
    }
};

/// Adds the accept and reject states, as the front end declares them.
class AddBuiltinStates : public Transform {
 public:
    const IR::Node* postorder(IR::P4Parser* parser) override {
        for (cstring name : {IR::ParserState::accept, IR::ParserState::reject})
            parser->states.push_back(new IR::ParserState(IR::ID(name), IR::Vector<IR::Annotation>()));
        return parser;
    }
};

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_HAND_TYPER_H_
