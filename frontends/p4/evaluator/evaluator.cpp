/*
 * Walks the top-level declarations in order and binds compile-time values to IR nodes in the block
 * on top of a stack. The preorder methods communicate through these bindings: operands are visited
 * first, read back with getValue, and the result is recorded with setValue. They return false
 * because they steer the traversal themselves. Instantiations go through processConstructor, which
 * evaluates the arguments in the instantiating block and then visits the locals of a control or
 * parser under the new block, so nested instances recurse. The reference and type maps must be
 * filled beforehand, so EvaluatorPass places type checking ahead of the evaluator.
 */
#include "frontends/p4/evaluator/evaluator.h"

#include <sstream>

#include "frontends/common/constantFolding.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4/parameterSubstitution.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

#if __has_include("frontends/p4/typeChecking/typeChecker.h")
#include "frontends/p4/typeChecking/typeChecker.h"
// Defined only when the type checker header exists. Without it EvaluatorPass contains just the
// evaluator, which then reads the two maps as they stand.
#define QZM_HAVE_TYPE_CHECKING 1
#endif

namespace P4 {

Evaluator::Evaluator(ReferenceMap* refMap, TypeMap* typeMap) : refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    setName("Evaluator");
    // Each instantiation evaluates the shared declarations anew, in its block.
    visitSharedOnce = false;
}

Visitor::profile_t Evaluator::init_apply(const IR::Node* root) {
    if (!root->is<IR::P4Program>())
        INTERNAL_BUG("Evaluation should be invoked on a program, not a %1%", root);
    // The keys are value nodes made during one run, so they mean nothing to the next. The old
    // toplevelBlock is left alone here and is replaced when the program node is visited.
    structSources.clear();
    return Inspector::init_apply(root);
}

// ---- Blocks and values ----

void Evaluator::pushBlock(IR::Block* block) {
    LOG2("Set current block to " << block);
    blockStack.push_back(block);
}

// The caller names the block it expects to remove, so a push without its matching pop is caught
// here instead of later bindings landing in the wrong block. Every exit after a pushBlock, error
// paths included, must therefore pop.
void Evaluator::popBlock(IR::Block* block) {
    LOG2("Remove current block " << block);
    if (blockStack.empty()) INTERNAL_BUG("Empty stack");
    if (blockStack.back() != block)
        INTERNAL_BUG("%1%: incorrect block popped from stack: %2%", block, blockStack.back());
    blockStack.pop_back();
}

IR::Block* Evaluator::currentBlock() const {
    if (blockStack.empty()) INTERNAL_BUG("Empty stack");
    return blockStack.back();
}

// Tests whether a binding exists, not whether its value is non-null. A node bound to null, such as
// a constant whose initializer had no value, gives true here while getValue returns null.
bool Evaluator::hasValue(const IR::Node* node) const {
    INTERNAL_CHECK_NULL(node);
    for (auto it = blockStack.rbegin(); it != blockStack.rend(); ++it)
        if ((*it)->constantValue.find(node) != (*it)->constantValue.end()) return true;
    return toplevelBlock != nullptr &&
           toplevelBlock->constantValue.find(node) != toplevelBlock->constantValue.end();
}

// The innermost binding wins, and the search stops at the first block that has the node even if it
// is bound to null there. A null result can therefore mean either "bound to null" or "not bound";
// hasValue tells the two apart.
const IR::CompileTimeValue* Evaluator::getValue(const IR::Node* node) const {
    INTERNAL_CHECK_NULL(node);
    for (auto it = blockStack.rbegin(); it != blockStack.rend(); ++it) {
        auto found = (*it)->constantValue.find(node);
        if (found == (*it)->constantValue.end()) continue;
        LOG3("Looked up " << node << " in " << *it << " got "
                          << (found->second ? found->second->getNode() : nullptr));
        return found->second;
    }
    // During evaluation the top-level block is already at the bottom of the stack, so this matters
    // once the stack is empty again. Values bound in nested blocks are then out of reach from here
    // and have to be read from those blocks.
    if (toplevelBlock != nullptr) {
        auto found = toplevelBlock->constantValue.find(node);
        if (found != toplevelBlock->constantValue.end()) return found->second;
    }
    return nullptr;
}

// Writes to the innermost block and needs a non-empty stack. Keeping bindings per block is what
// lets one declaration serve several instances: with `C(1) c1; C(2) c2;` the same nodes in the
// body of C are bound once in the block of c1 and once in that of c2, without overwriting each
// other.
void Evaluator::setValue(const IR::Node* node, const IR::CompileTimeValue* value) {
    INTERNAL_CHECK_NULL(node);
    LOG3("Set " << node << " to " << (value ? value->getNode() : nullptr) << " in "
                << currentBlock());
    currentBlock()->setValue(node, value);
}

// ---- The program and its declarations ----

bool Evaluator::preorder(const IR::P4Program* program) {
    LOG1("Evaluating " << program);
    toplevelBlock = new IR::ToplevelBlock(program->srcInfo, program);
    pushBlock(toplevelBlock);
    // Parsers, controls and the other types are evaluated where instantiated.
    for (const auto* object : program->objects) {
        if (object->is<IR::Type_Declaration>()) continue;
        visit(object);
    }
    // The stack ends up empty, but the field still holds the block, and that is how
    // getToplevelBlock can return the result after the traversal.
    popBlock(toplevelBlock);
    if (LOGGING(2)) {
        std::ostringstream tree;
        toplevelBlock->dbprint_recursive(tree);
        LOG2(tree.str());
    }
    return false;
}

bool Evaluator::preorder(const IR::Declaration_Constant* decl) {
    LOG2("Evaluating " << decl);
    visit(decl->initializer);
    // The binding is made on the declaration, which is where a later use of the name looks it up.
    // For `const bit<8> x = 8w5;` the literal is bound to itself, then x to that literal, and a
    // path expression naming x picks it up from the declaration.
    setValue(decl, getValue(decl->initializer));
    return false;
}

bool Evaluator::preorder(const IR::Declaration_Instance* inst) {
    LOG2("Evaluating " << inst);
    const IR::Type* instanceType = typeMap->getType(inst, true);
    // Missing only after type errors, which have been reported.
    if (instanceType == nullptr) return false;
    // Both types are needed: the written one leads to the declaration to instantiate, while the
    // one from the type map becomes the type of the block. The block is returned and bound even if
    // an argument could not be evaluated.
    IR::Block* block = processConstructor(inst, inst->type, instanceType, inst->arguments);
    if (block != nullptr) setValue(inst, block);
    return false;
}

// An unnamed instance, such as `MyParser()` passed to a package, has no declaration to bind, so
// its block is bound to the call expression. The enclosing evaluateArguments then finds the block
// as the value of that argument.
bool Evaluator::preorder(const IR::ConstructorCallExpression* inst) {
    LOG2("Evaluating " << inst);
    const IR::Type* instanceType = typeMap->getType(inst, true);
    if (instanceType == nullptr) return false;
    IR::Block* block =
        processConstructor(inst, inst->constructedType, instanceType, inst->arguments);
    if (block != nullptr) setValue(inst, block);
    return false;
}

bool Evaluator::preorder(const IR::P4Table* table) {
    LOG2("Evaluating " << table);
    auto* block = new IR::TableBlock(table->srcInfo, table, table);
    // Must come before the push: the table is bound in the block of the control around it, whereas
    // what its properties evaluate to is bound in the table's own block.
    setValue(table, block);
    pushBlock(block);
    visit(table->properties);
    popBlock(block);
    return false;
}

bool Evaluator::preorder(const IR::Property* prop) {
    LOG2("Evaluating " << prop);
    visit(prop->value);
    if (hasValue(prop->value)) setValue(prop, getValue(prop->value));
    return false;
}

// ---- Expressions ----

bool Evaluator::preorder(const IR::PathExpression* expression) {
    LOG2("Evaluating " << expression);
    const IR::IDeclaration* decl = refMap->getDeclaration(expression->path, true);
    const IR::Node* node = decl->getNode();
    // A name without a value, such as a runtime parameter, is not an error at this point; the
    // expression just stays unbound. Whether a value was required is decided by the user of the
    // expression, for instance evaluateArguments.
    if (hasValue(node)) setValue(expression, getValue(node));
    return false;
}

bool Evaluator::preorder(const IR::Member* expression) {
    LOG2("Evaluating " << expression);
    const IR::Type* type = typeMap->getType(expression->expr, true);
    // For a member written on a type name, as in `E.A`, the type map gives a Type_Type wrapped
    // around the enumeration. It has to be unwrapped before the member can be looked up by name.
    if (const auto* tt = type->to<IR::Type_Type>()) type = tt->type;
    const IR::IDeclaration* decl = nullptr;
    if (const auto* general = type->to<IR::IGeneralNamespace>()) {
        auto* decls = general->getDeclsByName(expression->member.name);
        if (decls->moveNext()) decl = decls->getCurrent();
    } else if (const auto* simple = type->to<IR::ISimpleNamespace>()) {
        decl = simple->getDeclByName(expression->member.name);
    }
    if (decl == nullptr) return false;
    // Members of enums, serializable enums and error are values; fields
    // and methods are not.
    if (const auto* id = decl->to<IR::Declaration_ID>())
        setValue(expression, id);
    else if (const auto* sem = decl->to<IR::SerEnumMember>())
        setValue(expression, sem);
    return false;
}

bool Evaluator::preorder(const IR::MethodCallExpression* expression) {
    LOG2("Evaluating " << expression);
    // Built without arguments, which the node's own check would want to be
    // compile-time values; the call's arguments are only recorded, never
    // evaluated.
    auto* call = new IR::CompileTimeMethodCall(expression->srcInfo, expression->type,
                                               expression->method, expression->typeArguments,
                                               new IR::Vector<IR::Argument>());
    call->arguments = expression->arguments;
    setValue(expression, call);
    return false;
}

// Works in two passes: every component is visited first, then the values are collected in order.
// For `{ 1, x, 3 }` with x unbound, 1 and 3 keep their own bindings but the list gets none. An
// empty list has nothing that can fail and is bound to an empty value.
template <class Value>
void Evaluator::evaluateComponents(const IR::Expression* expression,
                                   const std::vector<const IR::Expression*>& components) {
    for (const auto* c : components) visit(c);
    // A component without a value leaves the whole expression without one.
    IR::Vector<IR::Node> values;
    for (const auto* c : components) {
        const IR::CompileTimeValue* value = getValue(c);
        if (value == nullptr) return;
        values.push_back(value->getNode());
    }
    setValue(expression, new Value(values));
}

bool Evaluator::preorder(const IR::ListExpression* expression) {
    LOG2("Evaluating " << expression);
    std::vector<const IR::Expression*> components(expression->components.begin(),
                                                  expression->components.end());
    evaluateComponents<IR::ListCompileTimeValue>(expression, components);
    return false;
}

bool Evaluator::preorder(const IR::P4ListExpression* expression) {
    LOG2("Evaluating " << expression);
    std::vector<const IR::Expression*> components(expression->components.begin(),
                                                  expression->components.end());
    evaluateComponents<IR::P4ListCompileTimeValue>(expression, components);
    return false;
}

bool Evaluator::preorder(const IR::StructExpression* expression) {
    LOG2("Evaluating " << expression);
    std::vector<const IR::Expression*> components;
    // Values are stored in the order the fields are written here, and fieldValue depends on that
    // order to match names with values by position.
    for (const auto* c : expression->components) components.push_back(c->expression);
    evaluateComponents<IR::StructCompileTimeValue>(expression, components);
    // The value keeps no field names; a field of it is found through these.
    if (const auto* value = getValue(expression))
        if (value->is<IR::StructCompileTimeValue>()) structSources[value->getNode()] = expression;
    return false;
}

// The folder, which has no types, leaves a cast to a type the program
// declared (`(PortId_t)32w3`, a serializable enumeration): its value is the
// constant's, as bits of the type under it.
bool Evaluator::preorder(const IR::Cast* expression) {
    LOG2("Evaluating " << expression);
    visit(expression->expr);
    const auto* constant = getValue(expression->expr);
    if (constant == nullptr || !constant->is<IR::Constant>()) return false;
    const IR::Type* type = typeMap->getTypeType(expression->destType, false);
    // Peels one layer per round until a type that is neither a newtype nor a serializable
    // enumeration remains. With `type bit<32> PortId_t`, the cast `(PortId_t)32w3` goes from
    // PortId_t to bit<32> in one round and is bound to a new bit<32> constant 3. Casts that end at
    // anything but bits leave the expression unbound.
    while (type != nullptr) {
        if (const auto* newtype = type->to<IR::Type_Newtype>())
            type = typeMap->getTypeType(newtype->type, false);
        else if (const auto* serEnum = type->to<IR::Type_SerEnum>())
            type = typeMap->getTypeType(serEnum->type, false);
        else
            break;
    }
    const auto* bits = type != nullptr ? type->to<IR::Type_Bits>() : nullptr;
    if (bits == nullptr) return false;
    const auto* value = constant->to<IR::Constant>();
    setValue(expression, new IR::Constant(expression->srcInfo, bits, value->value, value->base));
    return false;
}

// A literal is its own value, yet it still has to be bound, because evaluateComponents and
// evaluateArguments look at bindings and not at the kind of node.
bool Evaluator::preorder(const IR::Constant* expression) {
    setValue(expression, expression);
    return false;
}
bool Evaluator::preorder(const IR::BoolLiteral* expression) {
    setValue(expression, expression);
    return false;
}
bool Evaluator::preorder(const IR::StringLiteral* expression) {
    setValue(expression, expression);
    return false;
}
bool Evaluator::preorder(const IR::Declaration_ID* decl) {
    setValue(decl, decl);
    return false;
}
// A value that already stands in the tree is bound to itself, and returning false keeps its
// components from being evaluated again.
bool Evaluator::preorder(const IR::ListCompileTimeValue* value) {
    setValue(value, value);
    return false;
}
bool Evaluator::preorder(const IR::StructCompileTimeValue* value) {
    setValue(value, value);
    return false;
}

// ---- Instantiation ----

namespace {

/// Replaces the names of constructor parameters whose values are constants,
/// and the fields of struct-valued ones, with those constants.
class SubstituteValues final : public Transform {
    const Evaluator* evaluator;

    // Turns a value into an expression that can stand in the tree, or gives null if it is neither
    // a number nor a boolean, in which case the name is left in place. The clone gives each use
    // its own node, separate from the one bound to the parameter.
    static const IR::Expression* constant(const IR::CompileTimeValue* value) {
        if (value == nullptr) return nullptr;
        if (const auto* c = value->to<IR::Constant>()) return c->clone();
        if (const auto* b = value->to<IR::BoolLiteral>()) return b->clone();
        return nullptr;
    }

 public:
    // Tells evaluateArguments whether anything was replaced; if not, folding a second time could
    // not give a different result.
    bool changed = false;

    explicit SubstituteValues(const Evaluator* evaluator) : evaluator(evaluator) {
        setName("SubstituteValues");
    }
    const IR::Node* preorder(IR::PathExpression* expression) override {
        const auto* value = constant(evaluator->valueOf(expression));
        if (value == nullptr) return expression;
        changed = true;
        return value;
    }
    // Handles the field as a whole, because a struct value cannot replace the name before the dot.
    // If the field has no constant value the member is returned unchanged and its children are
    // still visited.
    const IR::Node* preorder(IR::Member* expression) override {
        const IR::CompileTimeValue* field = nullptr;
        if (const auto* path = expression->expr->to<IR::PathExpression>()) {
            field = evaluator->fieldValue(path, expression->member.name);
        } else if (const auto* literal = expression->expr->to<IR::StructExpression>()) {
            // A parameter replaced by its struct argument when inlined.
            if (const auto* c = literal->components.getDeclaration<IR::NamedExpression>(
                    expression->member.name))
                field = c->expression->to<IR::CompileTimeValue>();
        }
        const auto* value = constant(field);
        if (value == nullptr) return expression;
        // The whole member has been replaced, so its base must not be visited any more.
        prune();
        changed = true;
        return value;
    }
};

}  // namespace

// Restricted to parameters: constants and instances yield null even if they are bound. Unlike the
// visit of a path expression, it tolerates a name without a declaration.
const IR::CompileTimeValue* Evaluator::valueOf(const IR::PathExpression* expression) const {
    const IR::IDeclaration* decl = refMap->getDeclaration(expression->path, false);
    if (decl == nullptr || !decl->is<IR::Parameter>()) return nullptr;
    return getValue(decl->getNode());
}

// Finds the struct expression the value came from, looks up the position of the field name there,
// and takes the value at that position. For a parameter c given `{ j = 1, k = 7 }`, the field k is
// at index 1, so the result is 7. It returns null if the parameter has no value, its source is not
// recorded, or no field has that name.
const IR::CompileTimeValue* Evaluator::fieldValue(const IR::PathExpression* expression,
                                                  cstring field) const {
    const auto* value = valueOf(expression);
    if (value == nullptr) return nullptr;
    auto source = structSources.find(value->getNode());
    if (source == structSources.end()) return nullptr;
    const auto& components = source->second->components;
    const auto& values = value->to<IR::StructCompileTimeValue>()->components;
    for (size_t i = 0; i < components.size() && i < values.size(); ++i)
        if (components.at(i)->name.name == field) return values.at(i)->to<IR::CompileTimeValue>();
    return nullptr;
}

std::vector<const IR::CompileTimeValue*>* Evaluator::evaluateArguments(
    const IR::ParameterList* parameters, const IR::Vector<IR::Argument>* arguments,
    IR::Block* context) {
    LOG2("Evaluating arguments in " << context);
    DoConstantFolding folder(refMap, nullptr, true, nullptr);
    auto* values = new std::vector<const IR::CompileTimeValue*>();
    // The caller has already pushed the new block, so the context goes on top of it a second time:
    // for E instantiated in C the stack reads top, C, E, C. Names in the arguments are thus looked
    // up in C first, and what the arguments evaluate to is bound in C and not in E.
    pushBlock(context);
    ParameterSubstitution substitution;
    substitution.populate(parameters, arguments);
    // Going through the parameters and not the arguments puts the values in parameter order,
    // whatever order named arguments were written in.
    for (const auto* param : parameters->parameters) {
        const IR::Argument* arg = substitution.lookupByName(param->name.name);
        if (arg == nullptr) {
            bool optional = false;
            for (const auto* a : param->annotations)
                if (a->name.name == IR::Annotation::optionalAnnotation) optional = true;
            if (!optional) INTERNAL_BUG("Missing parameter %1%", param);
            // The null keeps the later values aligned with their parameters when an optional one
            // is omitted.
            values->push_back(nullptr);
            continue;
        }
        const IR::Node* folded = arg->expression->apply(folder);
        INTERNAL_CHECK_NULL(folded);
        visit(folded);
        // An argument computed from constructor parameters of the blocks
        // around (`base + 1`, `c.k`) folds once their values stand in.
        if (!hasValue(folded)) {
            // Say a control was instantiated with base = 8w4 and passes `base + 8w1` on. The first
            // fold cannot reduce this and the sum stays unbound; after substitution it reads `8w4
            // + 8w1`, folds to 8w5, and visiting that literal binds it.
            SubstituteValues substitute(this);
            const IR::Node* substituted = arg->expression->apply(substitute);
            if (substitute.changed) {
                folded = substituted->apply(folder);
                INTERNAL_CHECK_NULL(folded);
                visit(folded);
            }
        }
        if (!hasValue(folded)) {
            // Quoted as written: some values (an invalid header `{#}`) have
            // no text of their own in the compiler's form.
            Util::errorAsWritten(ErrorType::ERR_INVALID,
                                 "%1%%2%: Cannot evaluate to a compile-time constant",
                                 arg->expression);
            popBlock(context);
            return nullptr;
        }
        values->push_back(getValue(folded));
    }
    popBlock(context);
    return values;
}

IR::Block* Evaluator::processConstructor(const IR::Node* node, const IR::Type* type,
                                         const IR::Type* instanceType,
                                         const IR::Vector<IR::Argument>* arguments) {
    LOG2("Evaluating constructor " << type);
    const IR::IDeclaration* decl = nullptr;
    // Each round strips arrays and type arguments, resolves the name, and starts over if it led to
    // a typedef. With `typedef Register<bit<8>> R;` the name R leads to the typedef in the first
    // round and to Register in the second.
    for (;;) {
        while (const auto* array = type->to<IR::Type_Array>()) type = array->elementType;
        if (const auto* spec = type->to<IR::Type_Specialized>()) type = spec->baseType;
        if (const auto* name = type->to<IR::Type_Name>()) {
            decl = refMap->getDeclaration(name->path, true);
        } else {
            decl = type->to<IR::IDeclaration>();
            if (decl == nullptr) INTERNAL_BUG("%1%: expected a type declaration", type);
        }
        const auto* typedefDecl = decl->to<IR::Type_Typedef>();
        if (typedefDecl == nullptr) break;
        LOG2("Eliminating typedef " << typedefDecl);
        type = typedefDecl->type;
    }
    LOG2("Resolved constructor type declaration " << decl);

    // Has to be read before the new block is pushed, since the arguments belong to the block that
    // contains the instantiation.
    IR::Block* context = currentBlock();
    if (const auto* ext = decl->to<IR::Type_Extern>()) {
        const IR::Type* actual = instanceType;
        if (const auto* array = actual->to<IR::Type_Array>()) actual = array->elementType;
        // The constructor is looked up in the extern with its type arguments substituted, so that
        // its parameters have concrete types. The block still records the declaration as found by
        // name.
        if (const auto* canon = actual->to<IR::Type_SpecializedCanonical>())
            actual = canon->substituted;
        const auto* actualExtern = actual->to<IR::Type_Extern>();
        if (actualExtern == nullptr) INTERNAL_BUG("%1%: expected an extern", actual);
        const IR::Method* constructor = actualExtern->lookupConstructor(arguments);
        if (constructor == nullptr)
            INTERNAL_BUG("Type %1% has no constructor with %2% arguments", ext,
                         arguments->size());
        auto* block = new IR::ExternBlock(node->srcInfo, node, instanceType, ext, constructor);
        pushBlock(block);
        if (auto* values = evaluateArguments(constructor->getParameters(), arguments, context))
            block->instantiate(values);
        popBlock(block);
        return block;
    }
    if (const auto* control = decl->to<IR::P4Control>()) {
        auto* block = new IR::ControlBlock(node->srcInfo, node, instanceType, control);
        pushBlock(block);
        if (auto* values =
                evaluateArguments(control->getConstructorParameters(), arguments, context)) {
            // Parameters get their values before the locals are visited, because instances among
            // the locals may pass those parameters on. If an argument failed, the locals are
            // skipped, as they would be evaluated without parameter values. The apply body is not
            // visited here.
            block->instantiate(values);
            for (const auto* local : control->controlLocals) visit(local);
        }
        popBlock(block);
        return block;
    }
    if (const auto* parser = decl->to<IR::P4Parser>()) {
        auto* block = new IR::ParserBlock(node->srcInfo, node, instanceType, parser);
        pushBlock(block);
        if (auto* values =
                evaluateArguments(parser->getConstructorParameters(), arguments, context)) {
            block->instantiate(values);
            for (const auto* local : parser->parserLocals) visit(local);
            // States are visited after the locals, so whatever they refer to there has already
            // been evaluated.
            for (const auto* state : parser->states) visit(state);
        }
        popBlock(block);
        return block;
    }
    // A package has no body to evaluate. The blocks of its arguments were created while
    // evaluateArguments visited them, and they reach the package as its parameter values.
    if (const auto* package = decl->to<IR::Type_Package>()) {
        auto* block = new IR::PackageBlock(node->srcInfo, node, instanceType, package);
        pushBlock(block);
        if (auto* values = evaluateArguments(package->constructorParams, arguments, context))
            block->instantiate(values);
        popBlock(block);
        return block;
    }
    INTERNAL_BUG("Unhandled case %1%: type is %2%", node, type);
}

// ---- The pass ----

EvaluatorPass::EvaluatorPass(ReferenceMap* refMap, TypeMap* typeMap) {
    setName("EvaluatorPass");
    // Without a map from the caller the pass owns one, kept in a member because the evaluator and
    // the type checker hold plain pointers to it for as long as they run. The type map has no such
    // fallback: the Evaluator constructor rejects null.
    if (refMap == nullptr) {
        ownRefMap = std::make_unique<ReferenceMap>();
        ownRefMap->setIsV1(QZMContext::inputIsP4_14());
        refMap = ownRefMap.get();
    }
    evaluator = new Evaluator(refMap, typeMap);
#ifdef QZM_HAVE_TYPE_CHECKING
    addPasses({new TypeChecking(refMap, typeMap, false)});
#endif
    addPasses({evaluator});
}

const IR::Node* EvaluatorPass::apply_visitor(const IR::Node* tree, const char* name) {
    // A run never hands out the tree of an earlier one, and a program with
    // errors has no trustworthy tree: types or values may be missing.
    evaluator->toplevelBlock = nullptr;
    const IR::Node* result = PassManager::apply_visitor(tree, name);
    // Can only be decided after the passes have run. The total is compared with zero, not with a
    // count taken before the run, so errors that were already counted also make getToplevelBlock
    // return null.
    failed = errorCount() > 0;
    return result;
}

}  // namespace P4
