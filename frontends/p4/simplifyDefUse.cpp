#include "frontends/p4/simplifyDefUse.h"

#include <cstdint>

#include <vector>

#include "frontends/p4/methodInstance.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

// ---------------------------------------------------------------- uses

void HasUses::add(const ProgramPoints *points) {
    for (const auto &point : *points) {
        const IR::Node *last = point.last();
        if (tracking && last != nullptr) {
            if (const auto *assign = last->to<IR::BaseAssignmentStatement>()) {
                if (const auto *slice = assign->left->to<IR::Slice>()) {
                    // The slice being written covers this earlier slice write.
                    if (trackedSlice->getH() >= slice->getH() &&
                        trackedSlice->getL() <= slice->getL()) {
                        LOG4("Skipping " << IR::dbp(last) << " " << last);
                        continue;
                    }
                }
            }
        }
        if (last == nullptr) continue;
        LOG3("Found use for " << IR::dbp(last));
        usedNodes.insert(last);
    }
}

void HasUses::trackSlice(const IR::Slice *slice) {
    if (tracking) INTERNAL_BUG("Call to SliceTracker, but it's already active");
    trackedSlice = slice;
    tracking = true;
}

namespace {

bool noSideEffects(const IR::Node *declaration) {
    const auto *annotated = declaration ? declaration->to<IR::IAnnotated>() : nullptr;
    if (annotated == nullptr) return false;
    for (const auto *annotation : annotated->getAnnotations())
        if (annotation->name.name == IR::Annotation::noSideEffectsAnnotation) return true;
    return false;
}

/// Whether evaluating a call may do more than write its results: false
/// only for isValid and for functions, extern functions and extern methods
/// annotated noSideEffects.
bool mayHaveSideEffect(const IR::MethodCallExpression *call, ReferenceMap *refMap,
                       TypeMap *typeMap) {
    if (const auto *path = call->method->to<IR::PathExpression>()) {
        const auto *decl = refMap->getDeclaration(path->path, false);
        if (decl == nullptr) return true;
        const IR::Node *node = decl->getNode();
        return !((node->is<IR::Function>() || node->is<IR::Method>()) && noSideEffects(node));
    }
    if (const auto *member = call->method->to<IR::Member>()) {
        const IR::Type *base = typeMap->getType(member->expr);
        if (base == nullptr) return true;
        if (base->is<IR::Type_Header>() && member->member.name == "isValid") return false;
        if (const auto *ext = base->to<IR::Type_Extern>())
            for (const auto *method : ext->methods)
                if (method->name.name == member->member.name && noSideEffects(method))
                    return false;
    }
    return true;
}

/// The one call with effects in an expression, if any.
class FindSideEffect : public Inspector {
    ReferenceMap *refMap;
    TypeMap *typeMap;

 public:
    const IR::Node *found = nullptr;
    unsigned count = 0;
    FindSideEffect(ReferenceMap *refMap, TypeMap *typeMap) : refMap(refMap), typeMap(typeMap) {
        setName("SideEffects");
    }
    void postorder(const IR::MethodCallExpression *call) override {
        if (!mayHaveSideEffect(call, refMap, typeMap)) return;
        found = call;
        count++;
    }
    void postorder(const IR::ConstructorCallExpression *call) override {
        found = call;
        count++;
    }
};

}  // namespace

RemoveUnused::RemoveUnused(const HasUses *hasUses, ReferenceMap *refMap, TypeMap *typeMap)
    : hasUses(hasUses), refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK_NULL(hasUses);
    setName("RemoveUnused");
}

const IR::Node *RemoveUnused::postorder(IR::BaseAssignmentStatement *statement) {
    if (hasUses->isUsed(getOriginal())) return statement;
    LOG3("Removing statement " << getOriginal() << " " << statement);
    FindSideEffect effects(refMap, typeMap);
    statement->right->apply(effects, getContext());
    if (effects.found != nullptr) {
        if (effects.count > 1)
            INTERNAL_BUG("%1%: too many side-effect in one expression", statement->right);
        const auto *call = effects.found->to<IR::MethodCallExpression>();
        if (call == nullptr) INTERNAL_BUG("%1%: expected method call", effects.found);
        // The call stays; the write of its result goes.
        return new IR::MethodCallStatement(statement->srcInfo, call);
    }
    return new IR::EmptyStatement(statement->srcInfo);
}

const IR::Node *RemoveUnused::postorder(IR::MethodCallStatement *statement) {
    if (hasUses->isUsed(getOriginal())) return statement;
    if (mayHaveSideEffect(statement->methodCall, refMap, typeMap)) return statement;
    LOG3("Removing statement " << getOriginal());
    return new IR::EmptyStatement(statement->srcInfo);
}

// ---------------------------------------------------------------- reads

FindUninitialized::FindUninitialized(const FindUninitialized *parent, ProgramPoint context)
    : definitions(parent->definitions),
      refMap(parent->refMap),
      typeMap(parent->typeMap),
      hasUses(parent->hasUses),
      currentPoint(context),
      callContext(context) {
    visitSharedOnce = false;
    setCalledBy(parent);
}

FindUninitialized::FindUninitialized(AllDefinitions *definitions, ReferenceMap *refMap,
                                     TypeMap *typeMap, HasUses *hasUses)
    : definitions(definitions), refMap(refMap), typeMap(typeMap), hasUses(hasUses) {
    INTERNAL_CHECK_NULL(hasUses);
    INTERNAL_CHECK_NULL(definitions);
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    // An expression reached twice is read twice.
    visitSharedOnce = false;
}

Visitor::profile_t FindUninitialized::init_apply(const IR::Node *root) {
    unreachable = false;
    return Inspector::init_apply(root);
}

void FindUninitialized::reads(const IR::Expression *expression, const LocationSet *locations) {
    if (unreachable)
        INTERNAL_BUG("reached an unreachable expression %1% in FindUninitialized", expression);
    INTERNAL_CHECK_NULL(expression);
    INTERNAL_CHECK_NULL(locations);
    LOG3(expression << " reads " << locations);
    readSets[expression] = locations;
}

const LocationSet *FindUninitialized::getReads(const IR::Expression *expression,
                                               bool required) const {
    auto it = readSets.find(expression);
    if (it == readSets.end() || it->second == nullptr) {
        if (required) INTERNAL_BUG("no locations known for %1%", IR::dbp(expression));
        return nullptr;
    }
    return it->second;
}

Definitions *FindUninitialized::getCurrentDefinitions() {
    return definitions->getDefinitions(currentPoint, true);
}

void FindUninitialized::registerUses(const IR::Expression *expression, bool reportUninit) {
    LOG3("FU Registering uses for '" << expression << "'");
    // A part of a larger read: the enclosing expression registers it.
    if (const auto *context = getContext()) {
        if (context->node->is<IR::Member>() ||
            (context->node->is<IR::ArrayIndex>() &&
             context->node->to<IR::ArrayIndex>()->left == expression)) {
            LOG3("Expression '" << expression << "' is not fully read. Returning...");
            return;
        }
    }
    const Definitions *defs = getCurrentDefinitions();
    if (defs->isUnreachable()) {
        LOG3("are not reachable. Returning...");
        return;
    }
    const LocationSet *read = getReads(expression, false);
    if (read == nullptr || read->isEmpty()) {
        LOG3("No LocationSet for '" << expression << "'. Returning...");
        return;
    }
    const ProgramPoints *points = defs->getPoints(*read);
    if (reportUninit && !asLeftValue && points->containsBeforeStart() &&
        warning_enabled(ErrorType::WARN_UNINITIALIZED_USE))
        reportUninitialized(expression, typeMap->getType(expression), read, defs);
    hasUses->add(points);
}

void FindUninitialized::reportUninitialized(const IR::Expression *expression,
                                            const IR::Type *type, const LocationSet *read,
                                            const Definitions *defs) {
    auto fieldUnset = [&](const LocationSet *set, cstring field) {
        return defs->getPoints(*set->getField(field))->containsBeforeStart();
    };
    if (const auto *hu = type ? type->to<IR::Type_HeaderUnion>() : nullptr) {
        // One member written may make the union initialised.
        for (const auto *field : hu->fields)
            if (!fieldUnset(read, field->name.name)) return;
    } else if (const auto *array = type ? type->to<IR::Type_Array>() : nullptr) {
        bool all = true;
        unsigned size = array->getSize();
        for (unsigned i = 0; i < size && all; i++) {
            const auto *element = array->elementType->to<IR::Type_HeaderUnion>();
            if (element == nullptr) {
                all = false;
                break;
            }
            const LocationSet *at = read->getIndex(i);
            bool accepted = false;
            for (const auto *field : element->fields)
                if (!fieldUnset(at, field->name.name)) accepted = true;
            if (!accepted) all = false;
        }
        if (all) return;
    }
    if (const auto *st = type ? type->to<IR::Type_StructLike>() : nullptr) {
        for (const auto *field : st->fields)
            if (fieldUnset(read, field->name.name))
                ::P4::warning(ErrorType::WARN_UNINITIALIZED_USE, "%1%.%2% may be uninitialized",
                              expression, field->name.toString());
    } else if (type != nullptr && type->is<IR::Type_Base>()) {
        ::P4::warning(ErrorType::WARN_UNINITIALIZED_USE, "%1% may be uninitialized", expression);
    } else {
        ::P4::warning(ErrorType::WARN_UNINITIALIZED_USE, "%1% may not be completely initialized",
                      expression);
    }
}

void FindUninitialized::checkOutParameters(const IR::IDeclaration *block,
                                           const IR::ParameterList *parameters,
                                           Definitions *defs) {
    LOG2("Checking output parameters of " << block << "; definitions are " << defs);
    for (const auto *parameter : parameters->parameters) {
        if (parameter->direction != IR::Direction::Out &&
            parameter->direction != IR::Direction::InOut)
            continue;
        const StorageLocation *location = definitions->storageMap.getStorage(parameter);
        LOG3("Checking parameter: " << parameter);
        if (location == nullptr) continue;
        // The value leaves through the parameter: its last writes are used.
        hasUses->add(defs->getPoints(LocationSet(location)));
        const IR::Type *type = typeMap->getType(parameter);
        if (type != nullptr && typeMap->typeIsEmpty(type)) continue;
        // An out header may be left invalid: only the other parts count.
        LocationSet withoutHeaders = location->removeHeaders();
        if (defs->getPoints(withoutHeaders)->containsBeforeStart() &&
            warning_enabled(ErrorType::WARN_UNINITIALIZED_OUT_PARAM))
            ::P4::warning(ErrorType::WARN_UNINITIALIZED_OUT_PARAM,
                          "out parameter '%1%' may be uninitialized when '%2%' terminates",
                          parameter, block->getName());
    }
}

void FindUninitialized::afterStatement() { currentPoint = ProgramPoint(callContext, getOriginal()); }

void FindUninitialized::visitLeft(const IR::Node *node, bool left) {
    bool save = asLeftValue;
    asLeftValue = left;
    visit(node);
    asLeftValue = save;
}

// ---------------------------------------------------------------- expressions

bool FindUninitialized::preorder(const IR::PathExpression *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    if (asLeftValue) {
        reads(expression, LocationSet::empty);
        return false;
    }
    const auto *decl = refMap->getDeclaration(expression->path, true);
    const StorageLocation *location = definitions->storageMap.getStorage(decl);
    reads(expression, location != nullptr ? new LocationSet(location) : LocationSet::empty);
    registerUses(expression);
    return false;
}

bool FindUninitialized::preorder(const IR::Member *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    visit(expression->expr, "expr");
    if (expression->expr->is<IR::TypeNameExpression>()) {
        reads(expression, LocationSet::empty);
        return false;
    }
    const IR::Type *memberType = typeMap->getType(expression);
    if (memberType != nullptr && memberType->is<IR::Type_Method>()) return false;
    const LocationSet *base = getReads(expression->expr, false);
    // A base whose storage is unknown (a call result) reads nothing tracked.
    if (base == nullptr) return false;
    const IR::Type *type = typeMap->getType(expression->expr);
    cstring member = expression->member.name;
    if (type != nullptr && type->is<IR::Type_Array>()) {
        if (member == "next" || member == "last") {
            reads(expression, base);
            registerUses(expression, false);
            if (!asLeftValue && member == "next")
                warn(ErrorType::WARN_UNINITIALIZED, "%1%: reading uninitialized value",
                     expression);
            return false;
        }
        if (member == "lastIndex") {
            reads(expression, base->getArrayLastIndex());
            registerUses(expression, false);
            return false;
        }
    }
    reads(expression, base->getField(member));
    registerUses(expression);
    return false;
}

bool FindUninitialized::preorder(const IR::ArrayIndex *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    const LocationSet *read;
    if (const auto *constant = expression->right->to<IR::Constant>()) {
        if (asLeftValue) {
            read = LocationSet::empty;
        } else {
            int index = 0;
            if (constant->value >= INT32_MIN && constant->value <= INT32_MAX)
                index = static_cast<int>(constant->value);
            else
                ::P4::error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
            visit(expression->left, "left");
            read = getReads(expression->left, true)->getIndex(index);
        }
    } else {
        // An unknown index may reach every element.
        bool save = asLeftValue;
        asLeftValue = false;
        visit(expression->right, "right");
        visit(expression->left, "left");
        asLeftValue = save;
        read = getReads(expression->left, true);
    }
    reads(expression, read);
    registerUses(expression);
    return false;
}

bool FindUninitialized::preorder(const IR::AbstractSlice *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    bool save = asLeftValue;
    if (asLeftValue && findContext<IR::BaseAssignmentStatement>() != nullptr)
        if (const auto *slice = expression->to<IR::Slice>()) hasUses->trackSlice(slice);
    // Writing some bits reads the others.
    asLeftValue = false;
    visit(expression->e0, "e0");
    visit(expression->e1, "e1");
    reads(expression, getReads(expression->e0, true));
    registerUses(expression);
    asLeftValue = save;
    hasUses->stopTracking();
    return false;
}

bool FindUninitialized::preorder(const IR::Literal *expression) {
    reads(expression, LocationSet::empty);
    return false;
}

bool FindUninitialized::preorder(const IR::TypeNameExpression *expression) {
    reads(expression, LocationSet::empty);
    return false;
}

bool FindUninitialized::preorder(const IR::MethodCallExpression *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    visitLeft(expression->method, false);
    auto *mi = MethodInstance::resolve(expression, refMap, typeMap, false, nullptr, false);
    INTERNAL_CHECK_NULL(mi);
    if (const auto *bim = mi->to<BuiltInMethod>()) {
        cstring name = bim->name.name;
        if (name == IR::Type_Array::push_front || name == IR::Type_Array::pop_front) {
            reads(expression, getReads(bim->appliedTo, true));
            registerUses(expression, false);
            return false;
        }
        if (name == IR::Type_Header::isValid) {
            reads(expression,
                  getReads(bim->appliedTo, true)->getField(StorageFactory::validFieldName));
            registerUses(expression, true);
            return false;
        }
    }
    LOG3("Summarizing call effect on in arguments; definitions are " << std::endl
                                                                        << getCurrentDefinitions());
    for (const auto *parameter : mi->substitution.getParametersInArgumentOrder()) {
        const IR::Argument *argument = mi->substitution.lookupByName(parameter->name.name);
        if (argument == nullptr || parameter->direction == IR::Direction::Out) continue;
        visitLeft(argument->expression, false);
    }

    if (mi->is<ExternMethod>()) LOG4("##call to extern " << expression);
    std::vector<const IR::Node *> callees = calleesOf(mi);
    if (!callees.empty()) {
        // The callees read the definitions recorded under this call.
        ProgramPoint context(callContext, expression);
        FindUninitialized nested(this, context);
        for (const auto *callee : callees) callee->apply(nested);
    }

    for (const auto *parameter : mi->substitution.getParametersInArgumentOrder()) {
        const IR::Argument *argument = mi->substitution.lookupByName(parameter->name.name);
        if (argument == nullptr) continue;
        if (parameter->direction == IR::Direction::Out ||
            parameter->direction == IR::Direction::InOut)
            visitLeft(argument->expression, true);
    }
    reads(expression, LocationSet::empty);
    return false;
}

bool FindUninitialized::preorder(const IR::P4Table *table) {
    LOG3("FU Visiting " << table->name.name);
    ProgramPoint point(callContext, table);
    currentPoint = point;
    if (const auto *key = table->getKey())
        for (const auto *element : key->keyElements) visitLeft(element->expression, false);
    // A table without a usable action list runs no action.
    if (const auto *actions = table->getActionList()) {
        for (const auto *element : actions->actionList) {
            const auto *call = element->expression->to<IR::MethodCallExpression>();
            if (call == nullptr) INTERNAL_BUG("%1%: unexpected entry in action list", element);
            visitLeft(call, false);
            currentPoint = point;
        }
    }
    LOG3("FU Returning from " << table->name.name);
    return false;
}

bool FindUninitialized::preorder(const IR::P4Action *action) {
    // Actions are analysed at their calls only.
    if (findContext<IR::P4Program>() != nullptr) INTERNAL_BUG("Unexpected action");
    LOG3("FU Visiting action " << action);
    unreachable = false;
    currentPoint = ProgramPoint(callContext, action);
    visit(action->body, "body");
    checkOutParameters(action, action->parameters, getCurrentDefinitions());
    LOG3("FU Returning from " << action);
    return false;
}

void FindUninitialized::postorder(const IR::Operation_Unary *expression) {
    if (asLeftValue) INTERNAL_BUG("%1%: unexpected operation on LHS", expression);
    reads(expression, LocationSet::empty);
}

void FindUninitialized::postorder(const IR::Operation_Binary *expression) {
    if (asLeftValue) INTERNAL_BUG("%1%: unexpected operation on LHS", expression);
    reads(expression, LocationSet::empty);
}

void FindUninitialized::postorder(const IR::Mux *expression) {
    if (asLeftValue) INTERNAL_BUG("%1%: unexpected operation on LHS", expression);
    reads(expression, LocationSet::empty);
}

// ---------------------------------------------------------------- statements

bool FindUninitialized::preorder(const IR::BaseAssignmentStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        // A compound assignment reads its target first.
        if (statement->is<IR::OpAssignmentStatement>()) visitLeft(statement->left, false);
        visitLeft(statement->left, true);
        visitLeft(statement->right, false);
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::MethodCallStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) visit(statement->methodCall, "methodCall");
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::BlockStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) visit(&statement->components, "components");
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ReturnStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable && statement->expression != nullptr) visit(statement->expression);
    unreachable = true;
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ExitStatement *) {
    unreachable = true;
    LOG3("Unreachable");
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::EmptyStatement *) {
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::IfStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        visitLeft(statement->condition, false);
        currentPoint = ProgramPoint(callContext, statement->condition);
        ProgramPoint saveCurrent = currentPoint;
        bool saveUnreachable = unreachable;
        visit(statement->ifTrue, "ifTrue");
        bool unreachableAfterTrue = unreachable;
        unreachable = saveUnreachable;
        if (statement->ifFalse != nullptr) {
            currentPoint = saveCurrent;
            visit(statement->ifFalse, "ifFalse");
        }
        unreachable = unreachableAfterTrue && unreachable;
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::SwitchStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        visitLeft(statement->expression, false);
        currentPoint = ProgramPoint(callContext, statement->expression);
        ProgramPoint saveCurrent = currentPoint;
        bool saveUnreachable = unreachable;
        bool hasDefault = false;
        bool allUnreachable = true;
        for (const auto *switchCase : statement->cases) {
            if (switchCase->statement == nullptr) continue;
            LOG3("Visiting " << switchCase);
            if (switchCase->label->is<IR::DefaultExpression>()) hasDefault = true;
            currentPoint = saveCurrent;
            unreachable = saveUnreachable;
            if (!switchCase->label->is<IR::DefaultExpression>())
                visitLeft(switchCase->label, false);
            visit(switchCase->statement, "statement");
            allUnreachable = allUnreachable && unreachable;
        }
        // Without a default label a value may match no case.
        unreachable = hasDefault && allUnreachable;
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ForStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        visit(&statement->init, "init");
        currentPoint = ProgramPoint(callContext, statement);
        visitLeft(statement->condition, false);
        visit(statement->body, "body");
        visit(&statement->updates, "updates");
        // The body may run zero times.
        unreachable = false;
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ForInStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        visitLeft(statement->collection, false);
        visitLeft(statement->decl, true);
        visitLeft(statement->ref, true);
        currentPoint = ProgramPoint(callContext, statement->ref);
        visit(statement->body, "body");
        unreachable = false;
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

// ---------------------------------------------------------------- units

void FindUninitialized::setParameters(const IR::ParameterList *) {
    // Header validity of parameters is not tracked yet.
}

void FindUninitialized::visitVirtualMethods(
    const IR::IndexedVector<IR::Declaration> &declarations) {
    ProgramPoint saveContext = callContext;
    for (const auto *decl : declarations) {
        const auto *instance = decl->to<IR::Declaration_Instance>();
        if (instance == nullptr || instance->initializer == nullptr) continue;
        inVirtualImpl = true;
        visit(instance->initializer);
        inVirtualImpl = false;
    }
    // The body goes on from where the last implementation ended, as the
    // write-set walk does.
    callContext = saveContext;
}

bool FindUninitialized::preorder(const IR::P4Control *control) {
    LOG3("FU Visiting control " << control->name.name << "[" << control->id << "]");
    if (!callContext.isBeforeStart())
        INTERNAL_BUG("non-empty context in FindUnitialized::P4Control");
    currentPoint = ProgramPoint(control);
    setParameters(control->getApplyParameters());
    visitVirtualMethods(control->controlLocals);
    unreachable = false;
    visit(control->body, "body");
    checkOutParameters(control, control->getApplyParameters(), getCurrentDefinitions());
    LOG3("FU Returning from " << control->name.name << "[" << control->id << "]");
    return false;
}

bool FindUninitialized::preorder(const IR::P4Parser *parser) {
    LOG3("FU Visiting parser " << parser->name.name << "[" << parser->id << "]");
    currentPoint = ProgramPoint(parser);
    setParameters(parser->getApplyParameters());
    visitVirtualMethods(parser->parserLocals);
    unreachable = false;
    // Without header validity there is nothing to iterate: each state reads
    // the definitions recorded at its own entry.
    for (const auto *state : parser->states) visit(state);
    const auto *accept = parser->getDeclByName(IR::ParserState::accept);
    const auto *reject = parser->getDeclByName(IR::ParserState::reject);
    INTERNAL_CHECK_NULL(accept);
    INTERNAL_CHECK_NULL(reject);
    Definitions *atAccept = definitions->getDefinitions(ProgramPoint(accept->getNode()), true);
    Definitions *atReject = definitions->getDefinitions(ProgramPoint(reject->getNode()), true);
    unreachable = false;
    checkOutParameters(parser, parser->getApplyParameters(),
                       atAccept->joinDefinitions(atReject));
    LOG3("FU Returning from " << parser->name.name << "[" << parser->id << "]");
    return false;
}

bool FindUninitialized::preorder(const IR::ParserState *state) {
    LOG3("FU Visiting state " << state->name.name);
    callContext = ProgramPoint(state);
    currentPoint = callContext;
    visit(&state->components, "components");
    if (state->selectExpression != nullptr) visitLeft(state->selectExpression, false);
    callContext = ProgramPoint();
    return false;
}

bool FindUninitialized::preorder(const IR::Function *function) {
    if (inVirtualImpl) {
        LOG3("Virtual method");
        callContext = ProgramPoint();
        unreachable = false;
    }
    LOG3("FU Visiting function " << function << " called by " << &callContext);
    ProgramPoint point(callContext, function);
    currentPoint = point;
    setParameters(function->type->parameters);
    visit(function->body, "body");
    // Every path that returns leaves the definitions after the body unreachable.
    if (!function->type->returnType->is<IR::Type_Void>() &&
        !getCurrentDefinitions()->isUnreachable())
        ::P4::error(ErrorType::ERR_INSUFFICIENT,
                    "Function '%1%' does not return a value on all paths", function);
    currentPoint = ProgramPoint(point, nullptr);
    LOG3("Context after function " << &currentPoint);
    checkOutParameters(function, function->type->parameters, getCurrentDefinitions());
    return false;
}

// ---------------------------------------------------------------- driver

DoSimplifyDefUse::DoSimplifyDefUse(ReferenceMap *refMap, TypeMap *typeMap)
    : refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoSimplifyDefUse");
}

const IR::Node *DoSimplifyDefUse::postorder(IR::Function *function) {
    // Analysed with the control or parser that declares the instance.
    if (findContext<IR::Declaration_Instance>() != nullptr) return function;
    return process(function);
}

const IR::Node *DoSimplifyDefUse::process(const IR::Node *node) {
    LOG5("ProcessDefUse of:" << std::endl << node);
    AllDefinitions definitions(refMap, typeMap);
    HasUses hasUses;
    const Visitor_Context *context = getContext();
    ComputeWriteSet writes(&definitions, refMap, typeMap);
    node->apply(writes, context);
    unsigned errors = ::P4::errorCount();
    FindUninitialized find(&definitions, refMap, typeMap, &hasUses);
    node->apply(find, context);
    // A function that may not return stops the run before anything is removed.
    if (::P4::errorCount() > errors) return node;
    RemoveUnused remove(&hasUses, refMap, typeMap);
    return node->apply(remove, context);
}

}  // namespace P4
