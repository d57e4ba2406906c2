/*
 * Replaces references to apply parameters of the main blocks that lie beyond those their package
 * types declare. The constructor collects these parameters in `unpassed`, so the set is complete
 * before the traversal starts. During the traversal, a reference to one of them becomes its
 * default value or leads to an error. In a control's table key it becomes a local variable
 * instead: keyCopy records the declaration and the assignment while the control's children are
 * visited, and the control's postorder then inserts them. The parameter lists themselves are not
 * shortened.
 */
#include "backends/veska/pna_nic/unpassedParameters.h"

#include <optional>

#include "lib/error.h"

namespace P4::VESKA {

namespace {

/// The number of apply parameters of the block type that the package's
/// parameter `role` declares; null when it cannot be told.
std::optional<size_t> passedCount(const DeclarationLookup *refMap,
                                  const IR::PackageBlock *main, cstring role) {
    const auto *parameter = main->getConstructorParameters()->getDeclByName(role);
    if (parameter == nullptr || !parameter->is<IR::Parameter>()) return std::nullopt;
    const IR::Type *type = parameter->to<IR::Parameter>()->type;
    // A type written `C<H, M>` is reduced to `C` first, and the name is then looked up to reach
    // the declaration that holds the apply parameters.
    if (const auto *specialized = type->to<IR::Type_Specialized>()) type = specialized->baseType;
    if (const auto *name = type->to<IR::Type_Name>()) {
        const auto *decl = refMap->getDeclaration(name->path, false);
        type = decl != nullptr ? decl->to<IR::Type>() : nullptr;
    }
    const auto *apply = type != nullptr ? type->to<IR::IApply>() : nullptr;
    if (apply == nullptr) return std::nullopt;
    return apply->getApplyParameters()->parameters.size();
}

}  // namespace

void BindUnpassedParameters::addUnpassed(const IR::PackageBlock *main, cstring role,
                                         const IR::ParameterList *parameters) {
    auto count = passedCount(refMap, main, role);
    if (!count) return;
    // Parameters are matched by position: if the package's type declares 4 and the block 6, those
    // at indices 4 and 5 are added. A block with 4 or fewer adds nothing.
    for (size_t i = *count; i < parameters->parameters.size(); i++)
        unpassed.insert(parameters->parameters.at(i));
}

BindUnpassedParameters::BindUnpassedParameters(const DeclarationLookup *refMap,
                                               const IR::PackageBlock *main)
    : refMap(refMap) {
    setName("BindUnpassedParameters");
    // Without a main package the set stays empty, so any() is false and the traversal replaces
    // nothing.
    if (main == nullptr) return;
    for (cstring role : {"main_parser"_cs, "main_control"_cs, "main_deparser"_cs}) {
        const auto *value = main->findParameterValue(role);
        if (value == nullptr) continue;
        if (const auto *parser = value->to<IR::ParserBlock>())
            addUnpassed(main, role, parser->container->getApplyParameters());
        else if (const auto *control = value->to<IR::ControlBlock>())
            addUnpassed(main, role, control->container->getApplyParameters());
    }
}

Visitor::profile_t BindUnpassedParameters::init_apply(const IR::Node *root) {
    // Has to precede the traversal: the names keyCopy asks for can avoid the program's own only
    // once those have been collected.
    root->apply(names);
    return Transform::init_apply(root);
}

const IR::Node *BindUnpassedParameters::preorder(IR::P4Control *control) {
    // The variables belong to a single control. An entry left from the previous one would make a
    // key here refer to a local that this control does not declare.
    keyCopies.clear();
    keyCopyDeclarations.clear();
    keyCopyAssignments.clear();
    return control;
}

const IR::Node *BindUnpassedParameters::postorder(IR::P4Control *control) {
    if (keyCopies.empty()) return control;
    // The new declarations go ahead of the existing locals, because the tables that refer to them
    // are among those locals and P4 wants a name declared before its use.
    IR::IndexedVector<IR::Declaration> locals = keyCopyDeclarations;
    for (const auto *local : control->controlLocals) locals.push_back(local);
    control->controlLocals = locals;
    auto *body = control->body->clone();
    // Placed before the first statement of the body, the assignments run before any table is
    // applied, so a key never reads an unset variable.
    IR::IndexedVector<IR::StatOrDecl> components = keyCopyAssignments;
    for (const auto *component : body->components) components.push_back(component);
    body->components = components;
    control->body = body;
    return control;
}

const IR::Expression *BindUnpassedParameters::keyCopy(const IR::Parameter *parameter,
                                                      const IR::Expression *value,
                                                      const IR::PathExpression *use) {
    auto found = keyCopies.find(parameter);
    // The first use in a key creates the variable. Later uses in the same control, in whichever
    // table, find it in the map and ignore `value`, which derives from the same default.
    if (found == keyCopies.end()) {
        cstring name = names.newName(parameter->name.name.string_view());
        IR::ID id(parameter->srcInfo, name, parameter->name.name);
        keyCopyDeclarations.push_back(new IR::Declaration_Variable(id, parameter->type));
        keyCopyAssignments.push_back(new IR::AssignmentStatement(
            parameter->srcInfo, new IR::PathExpression(new IR::Path(id)), value));
        found = keyCopies.emplace(parameter, id).first;
    }
    return new IR::PathExpression(use->srcInfo, IR::Type_Unknown::get(),
                                  new IR::Path(use->path->srcInfo, found->second));
}

const IR::Node *BindUnpassedParameters::postorder(IR::PathExpression *path) {
    const auto *decl = refMap->getDeclaration(path->path, false);
    const auto *parameter = decl != nullptr ? decl->to<IR::Parameter>() : nullptr;
    if (parameter == nullptr || unpassed.count(parameter) == 0) return path;
    bool readOnly = parameter->direction == IR::Direction::In ||
                    parameter->direction == IR::Direction::None;
    // The declared type, through typedefs.
    const IR::Type *type = parameter->type;
    // Given `typedef bit<8> A` and `typedef A B`, a parameter of type `B` takes two steps to reach
    // `bit<8>`. The bound ends the walk even if the chain were to loop.
    for (int depth = 0; depth < 64; ++depth) {
        const auto *name = type->to<IR::Type_Name>();
        const auto *found = name ? refMap->getDeclaration(name->path, false) : nullptr;
        const auto *alias = found ? found->to<IR::Type_Typedef>() : nullptr;
        if (alias == nullptr) break;
        type = alias->type;
    }
    const auto *name = type->to<IR::Type_Name>();
    const auto *named = name ? refMap->getDeclaration(name->path, false) : nullptr;
    // A name that remains after the typedefs is resolved to its declaration, such as a struct; a
    // type written out, such as a tuple, stands for itself.
    const IR::Type *declared = named ? named->to<IR::Type>() : type;
    // A literal, a member of an enumeration or of error, or a struct's or a
    // tuple's value stands in for the parameter as is; a header's would be
    // an expression the later passes do not expect in its place.
    const auto *member = parameter->defaultValue ? parameter->defaultValue->to<IR::Member>()
                                                 : nullptr;
    bool simple = parameter->defaultValue != nullptr &&
                  (parameter->defaultValue->is<IR::Literal>() ||
                   (member != nullptr && member->expr->is<IR::TypeNameExpression>()) ||
                   (declared != nullptr &&
                    (declared->is<IR::Type_Struct>() || declared->is<IR::Type_BaseList>())));
    if (readOnly && simple) {
        // A plain number stays untyped in the declaration: in its place it
        // takes the parameter's width, as the argument would have.
        const auto *number = parameter->defaultValue->to<IR::Constant>();
        const auto *value = parameter->defaultValue->clone()->checkedTo<IR::Expression>();
        // A default of 5 for a `bit<16>` parameter becomes a 16-bit 5. `type` has its typedefs
        // removed, so a parameter declared through an alias gets its width too. A constant that
        // already has a bit type is kept.
        if (number != nullptr && type->is<IR::Type_Bits>() && !number->type->is<IR::Type_Bits>())
            value = new IR::Constant(number->srcInfo, type, number->value, number->base);
        // The context search holds at any depth, so a parameter inside a larger key expression is
        // also read through the variable.
        if (findContext<IR::KeyElement>() != nullptr && findContext<IR::P4Control>() != nullptr)
            return keyCopy(parameter, value, path);
        return value;
    }
    // Gives one error per parameter, however many references it has. An unpassed parameter that
    // nothing refers to never gets this far and causes no error.
    if (!reported.insert(parameter).second) return path;
    // Separates a default of an unsupported form, a missing default, and a parameter that is
    // written. A default does not help an `out` or `inout` parameter, which also needs a place to
    // write to.
    if (readOnly && parameter->defaultValue != nullptr)
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: VESKA passes a main block only the arguments of its type in pna.p4: only a "
              "literal, an enumeration member or a struct's or tuple's value can stand in for "
              "this parameter as its default",
              parameter);
    else if (readOnly)
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: VESKA passes a main block only the arguments of its type in pna.p4: this "
              "parameter gets no value, and it has no default value to read instead",
              parameter);
    else
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: VESKA passes a main block only the arguments of its type in pna.p4: this "
              "%2% parameter has no argument to read or write",
              parameter, IR::directionToString(parameter->direction));
    return path;
}

}  // namespace P4::VESKA
