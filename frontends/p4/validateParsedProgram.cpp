/*
 * Reports constructs that parse but that the language forbids, with each check attached to the
 * kind of node it concerns. Many checks need the surroundings of a node as well, and get them from
 * the visitor's context through findContext() or getContext(). Mistakes in the program go to
 * error(), while trees that no source text should lead to end in INTERNAL_BUG. Parsers, controls
 * and packages share container() for constructor parameters, and parsers and controls also pass
 * through distinctParameters(). The one member written during a walk is annotationsSeen, which
 * end_apply() empties afterwards.
 */
#include "frontends/p4/validateParsedProgram.h"

#include <functional>
#include <utility>
#include <vector>

#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/enumerator.h"
#include "lib/error.h"

namespace P4 {

namespace {
// In P4 `_` means "don't care", so something declared under that name could not be referred to.
const cstring kUnderscore = "_"_cs;
}  // namespace

// The keys are node addresses, which mean something only for the tree just walked. Clearing them
// lets the same object be applied to another tree without stale matches.
void ValidateParsedProgram::end_apply(const IR::Node*) { annotationsSeen.clear(); }

// A name may be repeated on one node only while the annotations are unstructured: `@a(1) @a(2)`
// passes, `@a[x=1] @a[y=2]` is reported at the second. The same name on two different nodes gives
// two different keys and never clashes.
void ValidateParsedProgram::postorder(const IR::Annotation* annotation) {
    const Visitor_Context* ctx = getContext();
    const IR::Node* annotated = ctx ? ctx->node : nullptr;
    // Walk past the annotation vector itself to the annotated node.
    if (ctx && annotated && annotated->is<IR::Vector<IR::Annotation>>() && ctx->parent)
        annotated = ctx->parent->node;
    // When the key is already there, emplace() changes nothing, so `it->second` remains the flag
    // of the first annotation with this name.
    auto [it, inserted] = annotationsSeen.emplace(std::make_pair(annotated, annotation->name.name),
                                                  annotation->structured);
    // Either flag is enough: a structured annotation clashes with an earlier unstructured one, and
    // the other way round.
    if (!inserted && (it->second || annotation->structured))
        error(ErrorType::ERR_DUPLICATE, "%1%: duplicate name for structured annotation",
              annotation);
}

void ValidateParsedProgram::postorder(const IR::Type_Bits* type) {
    // A width written as an expression has not been evaluated yet, so `size` says nothing about it
    // at this point.
    if (type->expression != nullptr) return;
    // Zero width is accepted for unsigned types only: `bit<0>` passes and `int<0>` is reported,
    // since a signed value needs at least its sign bit.
    if (type->size < 0 || (type->size == 0 && type->isSigned))
        error(ErrorType::ERR_INVALID, "%1%: invalid type size", type);
}

void ValidateParsedProgram::postorder(const IR::Type_Varbits* type) {
    if (type->expression == nullptr && type->size < 0)
        error(ErrorType::ERR_INVALID, "%1%: invalid type size", type);
}

void ValidateParsedProgram::postorder(const IR::StructField* field) {
    if (field->name.name == kUnderscore)
        error(ErrorType::ERR_INVALID, "%1%: invalid field name", field->name);
}

void ValidateParsedProgram::postorder(const IR::Type_Package* package) { container(package); }

// The name check applies to every method node; the rules on return types and parameters apply only
// inside an extern.
void ValidateParsedProgram::postorder(const IR::Method* m) {
    if (m->name.name == kUnderscore)
        error(ErrorType::ERR_INVALID, "%1%: invalid method/function name.", m->name);
    const auto* ext = findContext<IR::Type_Extern>();
    if (ext == nullptr) return;
    // A constructor has no marker of its own here: it is the method that bears the name of its
    // extern.
    bool isConstructor = m->name.name == ext->name.name;
    if (isConstructor) {
        if (m->type->returnType != nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: invalid constructor; cannot have a return type.",
                  m);
            // Once the return type is refused, the parameters are not examined, so such a
            // constructor yields a single error.
            return;
        }
        for (const IR::Parameter* p : m->type->parameters->parameters)
            if (p->direction != IR::Direction::None)
                error(ErrorType::ERR_INVALID,
                      "%1%: Constructor parameters cannot have a direction.", p);
        return;
    }
    // A null return type means that none was written, which only a constructor may do.
    if (m->type->returnType == nullptr)
        error(ErrorType::ERR_INVALID, "%1%: invalid type; method has no return type.", m);
}

void ValidateParsedProgram::postorder(const IR::Dots* dots) {
    const Visitor_Context* ctx = getContext();
    if (ctx == nullptr) INTERNAL_BUG("Null context");
    if (const auto* list = ctx->node->to<IR::ListExpression>()) {
        // The child index is the position in the list. In `{a, ...}` the dots have index 1, equal
        // to 2 - 1, and pass; in `{..., a}` they have index 0 and are reported. The size is cast
        // to int so that both sides of the comparison are signed.
        if (ctx->child_index != static_cast<int>(list->components.size()) - 1)
            error(ErrorType::ERR_INVALID, "%1% must be the last element", dots);
    }
}

void ValidateParsedProgram::postorder(const IR::Constant* c) {
    // A literal may have no type yet, an unknown one, a fixed width or arbitrary precision.
    // Another type can only come from whatever built the tree, not from the user's source, hence a
    // bug rather than an error.
    if (c->type != nullptr && !c->type->is<IR::Type_Bits>() && !c->type->is<IR::Type_InfInt>() &&
        !c->type->is<IR::Type_Unknown>())
        INTERNAL_BUG("Invalid type %1% for constant %2%", c->type, c);
}

void ValidateParsedProgram::postorder(const IR::ConstructorCallExpression* expression) {
    // findContext() searches all enclosing nodes, so a call nested deep in an expression or block
    // of the action is found too.
    if (findContext<IR::P4Action>() != nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: invalid call. Constructor calls not allowed in actions.", expression);
}

void ValidateParsedProgram::postorder(const IR::ParserState* s) {
    // There the built-in states appear as ordinary nodes, and the check below would refuse a valid
    // program.
    if (compiled) return;
    if (s->name.name == IR::ParserState::accept || s->name.name == IR::ParserState::reject)
        error(ErrorType::ERR_INVALID,
              "Invalid parser state: %1% should not be implemented, it is built-in", s->name);
}

// Shared by packages, parsers and controls. The parameter list is dereferenced directly, so a type
// without constructor parameters must supply an empty list, not null.
void ValidateParsedProgram::container(const IR::IContainer* type) {
    for (const IR::Parameter* p : type->getConstructorParameters()->parameters)
        if (p->direction != IR::Direction::None)
            error(ErrorType::ERR_INVALID,
                  "%1%: invalid direction. Constructor parameters cannot have a direction", p);
}

// Type, apply and constructor parameters are visible together in the body, so a name may not recur
// across the lists. For `control C<T>(inout T x)(bool x)`, `T` and the first `x` are entered in
// the map, and the lookup of the constructor's `x` then finds the apply parameter and reports the
// pair.
void ValidateParsedProgram::distinctParameters(const IR::TypeParameters* typeParams,
                                               const IR::ParameterList* apply,
                                               const IR::ParameterList* constr) {
    // Only looked up, never walked: its order cannot reach the output.
    absl::flat_hash_map<cstring, const IR::Node*> found;
    for (const IR::Type_Var* tv : typeParams->parameters) found.emplace(tv->name.name, tv);
    for (const IR::Parameter* p : apply->parameters) {
        auto it = found.find(p->name.name);
        if (it != found.end())
            error(ErrorType::ERR_DUPLICATE, "%1% duplicates %2%.", it->second, p);
        else
            found.emplace(p->name.name, p);
    }
    for (const IR::Parameter* p : constr->parameters) {
        auto it = found.find(p->name.name);
        if (it != found.end())
            error(ErrorType::ERR_DUPLICATE, "%1% duplicates %2%.", it->second, p);
    }
}

void ValidateParsedProgram::postorder(const IR::P4Parser* p) {
    const IR::IDeclaration* start = p->states.getDeclaration(IR::ParserState::start);
    // A missing start state does not end the method: the parameter checks do not depend on it and
    // still run.
    if (start == nullptr) error(ErrorType::ERR_INVALID, "Parser %1% has no 'start' state", p->name);
    container(p);
    distinctParameters(p->getTypeParameters(), p->getApplyParameters(),
                       p->getConstructorParameters());
}

void ValidateParsedProgram::postorder(const IR::P4Control* control) {
    container(control);
    distinctParameters(control->getTypeParameters(), control->getApplyParameters(),
                       control->getConstructorParameters());
}

void ValidateParsedProgram::postorder(const IR::EntriesList* l) {
    if (findContext<IR::P4Table>() == nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: invalid entries list. Table entries must belong to a table.", l);
}

void ValidateParsedProgram::postorder(const IR::P4Table* t) {
    // The lookup is by property name alone, so the kind of value found must be tested separately.
    const IR::IDeclaration* decl =
        t->properties->properties.getDeclaration(IR::TableProperties::actionsPropertyName);
    const auto* property = decl ? decl->to<IR::Property>() : nullptr;
    if (property != nullptr && property->value->is<IR::ActionList>()) return;
    // With a value of the wrong kind, both errors appear: this one points at the property, the
    // next at the table. With no property at all, only the second is given.
    if (property != nullptr) error(ErrorType::ERR_INVALID, "%1%: must be an action list", property);
    error(ErrorType::ERR_EXPECTED, "%1%: expected '%2%' property", t->name,
          IR::TableProperties::actionsPropertyName);
}

void ValidateParsedProgram::postorder(const IR::Declaration_Variable* decl) {
    if (decl->name.name == kUnderscore)
        error(ErrorType::ERR_INVALID, "%1%: invalid variable name.", decl);
}

void ValidateParsedProgram::postorder(const IR::Declaration_Constant* decl) {
    if (decl->name.name == kUnderscore)
        error(ErrorType::ERR_INVALID, "%1%: invalid constant name.", decl);
}

namespace {

/// The methods an instance's initializer implements may call one another
/// through `this`; a cycle of such calls is recursion, which the language
/// forbids (and which no later pass could unfold). Each call closing a
/// cycle is reported.
void checkMethodRecursion(const IR::BlockStatement* initializer) {
    // One node of the call graph. `calls` pairs each callee with the name at the call site, which
    // is where an error is shown.
    struct Method {
        const IR::Function* function;
        std::vector<std::pair<Method*, const IR::ID*>> calls;
        int state = 0;  // 0 not seen, 1 on the walk's path, 2 done
    };
    // Filled completely before any call is recorded: the edges point into this vector, and a later
    // push_back could reallocate it and leave them dangling.
    std::vector<Method> methods;
    for (const auto* component : initializer->components)
        if (const auto* function = component->to<IR::Function>()) methods.push_back({function, {}});
    // Methods of one instance have names of their own.
    auto find = [&](cstring name) -> Method* {
        for (auto& method : methods)
            if (method.function->name.name == name) return &method;
        // The called method is not implemented in this initializer, for instance one that the
        // extern itself provides.
        return nullptr;
    };
    for (auto& method : methods) {
        forAllMatching<IR::MethodCallExpression>(
            method.function->body, [&](const IR::MethodCallExpression* call) {
                const auto* member = call->method->to<IR::Member>();
                // Only calls spelled through `this` become edges; calls on other objects or to
                // free functions are ignored.
                if (member == nullptr || !member->expr->is<IR::This>()) return;
                // A callee without a body here adds no edge, as there is nothing to follow.
                if (auto* callee = find(member->member.name))
                    method.calls.emplace_back(callee, &member->member);
            });
    }
    // Depth-first walk, held in a std::function so that the lambda can call itself. If f calls g
    // and g calls f, walk(f) sets f to 1 and enters g, whose call finds f still at 1 and is
    // reported at the name `f` inside g.
    std::function<void(Method&)> walk = [&](Method& method) {
        method.state = 1;
        for (const auto& [callee, at] : method.calls) {
            auto& next = *callee;
            if (next.state == 1)
                error(ErrorType::ERR_INVALID,
                      "%1%: %2% cannot refer to itself; recursion is not allowed", *at,
                      "an abstract method");
            else if (next.state == 0)
                walk(next);
        }
        // Done differs from being on the path: when a calls b and c, and b also calls c, c is
        // already 2 at the second visit, so it is neither reported nor walked again.
        method.state = 2;
    };
    // Not every method need be reachable from the first, so the walk starts anew from each one
    // still unseen.
    for (auto& method : methods)
        if (method.state == 0) walk(method);
}

}  // namespace

void ValidateParsedProgram::postorder(const IR::Declaration_Instance* decl) {
    if (decl->initializer != nullptr) checkMethodRecursion(decl->initializer);
    const IR::Type* type = decl->type;
    while (const auto* array = type->to<IR::Type_Array>()) type = array->elementType;
    // After the array layers are peeled off, the element type must be a named, specialized or
    // extern type. A declaration of base type such as `bit<8>` is no instance; the error shows the
    // type as written, arrays included.
    if (!type->is<IR::Type_Name>() && !type->is<IR::Type_Specialized>() &&
        !type->is<IR::Type_Extern>())
        error(ErrorType::ERR_INVALID, "%1%: invalid type for declaration", decl->type);
    if (decl->name.name == kUnderscore)
        error(ErrorType::ERR_INVALID, "%1%: invalid instance name.", decl);
    // A control's own locals stand outside any block statement, so they pass. An initializer is
    // itself a block, hence the last condition: an instance nested in another's initializer is not
    // taken for one in the apply block. These placement checks are independent, and one
    // declaration may draw several errors.
    if (findContext<IR::BlockStatement>() != nullptr && findContext<IR::P4Control>() != nullptr &&
        findContext<IR::Declaration_Instance>() == nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: invalid declaration. Instantiations cannot be in a control 'apply' block.",
              decl);
    if (findContext<IR::ParserState>() != nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: invalid declaration. Instantiations cannot be in a parser state.", decl);
    // Bodies of methods implemented in an initializer are functions too, so an instance declared
    // inside one is caught here even though the check above exempts it.
    if (findContext<IR::Function>() != nullptr || findContext<IR::Method>() != nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: invalid declaration. Instantiations cannot be in a function or method.", decl);
    if (findContext<IR::P4Action>() != nullptr)
        error(ErrorType::ERR_INVALID, "%1%: declaration. Instantiations not allowed in actions.",
              decl);
}

// Looks for clashes among top-level names. Each declaration is compared with the first of its
// name, which stays in the map, so a third one is again measured against the first.
void ValidateParsedProgram::postorder(const IR::P4Program* program) {
    // Only looked up; the declarations are enumerated in source order.
    absl::flat_hash_map<cstring, const IR::IDeclaration*> kept;
    for (auto* decls = program->getDeclarations(); decls->moveNext();) {
        const IR::IDeclaration* decl = decls->getCurrent();
        cstring name = decl->getName().name;
        auto it = kept.find(name);
        if (it == kept.end()) {
            kept.emplace(name, decl);
            continue;
        }
        const IR::Node* earlier = it->second->getNode();
        const IR::Node* later = decl->getNode();
        // Overloading is allowed between functional declarations of the same node class, such as
        // two functions `f` with different parameters. Actions cannot be overloaded, and a
        // function and an action of one name differ in class, so both cases are reported.
        // Signatures are not compared here.
        if (earlier->is<IR::IFunctional>() && later->is<IR::IFunctional>() &&
            earlier->typeId() == later->typeId() && !later->is<IR::P4Action>())
            continue;
        error(ErrorType::ERR_DUPLICATE, "%1% duplicates %2%.", decl->getName(),
              it->second->getName());
    }
}

void ValidateParsedProgram::postorder(const IR::ExitStatement* statement) {
    if (findContext<IR::P4Parser>() != nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: invalid statement. 'exit' statements not allowed in parsers.", statement);
    if (findContext<IR::Function>() != nullptr)
        error(ErrorType::ERR_INVALID,
              "%1% invalid statement. 'exit' statements not allowed in functions.", statement);
}

void ValidateParsedProgram::postorder(const IR::ReturnStatement* statement) {
    // A parser may contain an instance whose initializer implements methods; a `return` in such a
    // function is legitimate, so the function is looked for first.
    if (findContext<IR::Function>() == nullptr && findContext<IR::P4Parser>() != nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: invalid statement. 'return' statements not allowed in parsers.", statement);
}

void ValidateParsedProgram::postorder(const IR::BreakStatement* statement) {
    // The loop may be any number of levels up, so a `break` inside an `if` in a loop body is
    // accepted.
    if (findContext<IR::ForStatement>() == nullptr && findContext<IR::ForInStatement>() == nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: break statement must be used in the context of a for statement.", statement);
}

void ValidateParsedProgram::postorder(const IR::ContinueStatement* statement) {
    if (findContext<IR::ForStatement>() == nullptr && findContext<IR::ForInStatement>() == nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: continue statement must be used in the context of a for statement.", statement);
}

// Finds the first `default` label and requires it to be the last case. For labels a, default, b
// the loop stops at index 1 and reports b; for two adjacent defaults it reports the repetition
// instead.
void ValidateParsedProgram::postorder(const IR::SwitchStatement* statement) {
    const auto& cases = statement->cases;
    for (size_t i = 0; i < cases.size(); i++) {
        if (!cases[i]->label->is<IR::DefaultExpression>()) continue;
        if (i + 1 == cases.size()) return;
        const IR::Expression* next = cases[i + 1]->label;
        if (next->is<IR::DefaultExpression>())
            error(ErrorType::ERR_INVALID, "%1%switch has multiple 'default' labels:%2%%3%",
                  statement->srcInfo, cases[i]->label->srcInfo, next->srcInfo);
        else
            error(ErrorType::ERR_INVALID,
                  "%1%switch label %2% follows 'default' label, which is not allowed.%3%",
                  statement->srcInfo, next, cases[i]->label->srcInfo);
        // One error per switch: whatever follows the offending label is not examined.
        return;
    }
}

}  // namespace P4
