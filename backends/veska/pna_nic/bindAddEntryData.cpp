/*
 * Checks calls of `add_entry` and `add_entry_if` and rewrites those whose data is a struct value
 * so that they pass a new local instead. Before the walk, `init_apply` collects the names in use
 * and records which tables and calls run each action. During the walk, each statement keeps a slot
 * on the stack `before`: `enter` pushes it, the call's postorder fills the innermost one, and
 * `leave` pops it and puts its contents ahead of the statement. The action records and both maps
 * are keyed by nodes of the incoming program, so lookups need original nodes, not the clones being
 * transformed.
 */
#include "backends/veska/pna_nic/bindAddEntryData.h"

#include <algorithm>
#include <string>

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/pass_manager.h"
#include "lib/error.h"
#include "lib/written_text.h"

namespace P4::VESKA {

using Util::errorAsWritten;

namespace {

bool isAddEntry(cstring name) { return name == "add_entry" || name == "add_entry_if"; }

}  // namespace

// The name test on the path is cheap and comes first. After resolving, the cast to ExternFunction
// drops an action or a P4 function that merely has the same name. The maps know only nodes from
// the type-checked program, so pass the original call, not its clone.
const ExternFunction *BindAddEntryData::addEntry(const IR::MethodCallExpression *call) const {
    // Every call asks: only a call of a function by its name is resolved.
    const auto *path = call->method->to<IR::PathExpression>();
    if (path == nullptr || !isAddEntry(path->path->name.name)) return nullptr;
    const auto *instance = MethodInstance::resolve(call, refMap, typeMap);
    const auto *function = instance != nullptr ? instance->to<ExternFunction>() : nullptr;
    if (function == nullptr || !isAddEntry(function->method->name.name)) return nullptr;
    return function;
}

// Finds the argument by the parameter's name, not by its position, so calls that name their
// arguments in another order work too. Null when the extern has no parameter of that name.
const IR::Argument *BindAddEntryData::dataArgument(const ExternFunction *function) const {
    for (const auto *parameter : function->getActualParameters()->parameters)
        if (parameter->name.name == "action_params")
            return function->substitution.lookup(parameter);
    return nullptr;
}

// Walks the whole program once and fills both maps, clearing what an earlier run left. With
// `default_action = a(1)` in table t and a call `a(2)` in the body of action b, defaultOf[a] is
// {t} and calledFrom[a] is {(a(2), b)}.
void BindAddEntryData::findActionUses(const IR::Node *root) {
    defaultOf.clear();
    calledFrom.clear();
    struct Uses : public Inspector {
        BindAddEntryData &self;
        explicit Uses(BindAddEntryData &self) : self(self) {}
        const IR::P4Action *action(const IR::Path *path) const {
            const auto *decl = self.refMap->getDeclaration(path);
            return decl != nullptr ? decl->to<IR::P4Action>() : nullptr;
        }
        bool preorder(const IR::P4Table *table) override {
            // A table's properties name its actions; they call none.
            const auto *property = table->properties->properties.getDeclaration<IR::Property>(
                IR::TableProperties::defaultActionPropertyName);
            const auto *value = property ? property->value->to<IR::ExpressionValue>() : nullptr;
            const IR::Expression *named = value ? value->expression : nullptr;
            // The default action is written either as a bare name or as a call with arguments;
            // both come down to the path that names the action.
            if (const auto *call = named ? named->to<IR::MethodCallExpression>() : nullptr)
                named = call->method;
            if (const auto *path = named ? named->to<IR::PathExpression>() : nullptr)
                if (const auto *target = action(path->path))
                    self.defaultOf[target].push_back(table);
            // Staying out of the table matters: a `default_action = a()` would otherwise be
            // recorded as a call outside any action, and missTables would then refuse `a` as
            // called directly.
            return false;
        }
        void postorder(const IR::MethodCallExpression *call) override {
            const auto *path = call->method->to<IR::PathExpression>();
            if (const auto *target = path ? action(path->path) : nullptr)
                self.calledFrom[target].emplace_back(call, findContext<IR::P4Action>());
        }
    } uses(*this);
    root->apply(uses);
}

// Follows the callers of `action` backwards until it reaches default actions. If `a` is the
// default of t1 and is also called by `b`, the default of t2, `tables` ends as {t1, t2}. One bad
// path fails the whole search, and on success at least one table has been found. The recursion
// relies on action calls having no cycle.
bool BindAddEntryData::missTables(const IR::MethodCallExpression *call, cstring function,
                                  const IR::P4Action *action,
                                  std::vector<const IR::P4Table *> &tables) const {
    if (action == nullptr) {
        errorAsWritten(ErrorType::ERR_INVALID,
                       "%1%%2%: %3% is only defined in a table's default action, not outside "
                       "an action",
                       call, function);
        return false;
    }
    auto defaults = defaultOf.find(action);
    auto calls = calledFrom.find(action);
    // An action that is merely listed in a table's actions ends here: it can run on a hit, but
    // nothing runs it on a miss.
    if (defaults == defaultOf.end() && calls == calledFrom.end()) {
        errorAsWritten(ErrorType::ERR_INVALID,
                       "%1%%2%: %3% is only defined in a table's default action; "
                       "action %4% is "
                       "the default action of no table",
                       call, function, action->name.toString());
        return false;
    }
    if (defaults != defaultOf.end()) {
        for (const auto *table : defaults->second) {
            const auto *property =
                table->properties->properties.getDeclaration<IR::Property>("add_on_miss"_cs);
            const auto *value = property ? property->value->to<IR::ExpressionValue>() : nullptr;
            const auto *flag = value ? value->expression->to<IR::BoolLiteral>() : nullptr;
            // Programs leave the property out too: only one that turns it
            // off contradicts the call.
            if (flag != nullptr && !flag->value) {
                errorAsWritten(ErrorType::ERR_INVALID,
                               "%1%%2%: %3% adds an entry on a miss, but action %4% is the "
                               "default action of table %5%, which sets add_on_miss = false",
                               call, function, action->name.toString(), table->name.toString());
                return false;
            }
            // Two calls of `a` inside `b` lead to b's table twice; it is kept once, so `check`
            // looks at it once. A vector keeps the order of discovery, so which error comes first
            // does not hang on pointer values.
            if (std::find(tables.begin(), tables.end(), table) == tables.end())
                tables.push_back(table);
        }
    }
    if (calls == calledFrom.end()) return true;
    // An action that another one calls runs where its caller runs.
    for (const auto &[direct, caller] : calls->second) {
        // One call from outside actions is enough to refuse, even when the action is also some
        // table's default.
        if (caller == nullptr) {
            errorAsWritten(ErrorType::ERR_INVALID,
                           "%1%%2%: %3% is only defined in a table's default action; action %4% "
                           "is also called directly%5%",
                           call, function, action->name.toString(), direct->srcInfo);
            return false;
        }
        if (!missTables(call, function, caller, tables)) return false;
    }
    return true;
}

namespace {

/// The width of a value of `type` as action data, or -1 where it has none.
int dataWidth(const TypeMap *typeMap, const IR::Type *type) {
    // Struct fields usually have named types, which must be resolved before the tests below. A
    // `bit<32>` gives 32, `bool` gives 1, and an `enum bit<8>` gives the 8 of its underlying type;
    // a struct or a list gives -1.
    if (const auto *name = type->to<IR::Type_Name>()) type = typeMap->getTypeType(name, false);
    if (type == nullptr) return -1;
    if (const auto *bits = type->to<IR::Type_Bits>()) return bits->width_bits();
    if (type->is<IR::Type_Boolean>()) return 1;
    if (const auto *newType = type->to<IR::Type_Newtype>())
        return dataWidth(typeMap, newType->type);
    if (const auto *serEnum = type->to<IR::Type_SerEnum>())
        return dataWidth(typeMap, serEnum->type);
    return -1;
}

// Gives "1 field", but "0 fields" and "2 fields".
std::string count(size_t n, const char *what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

// Compares by position and width, never by name: a struct of `bit<32>` and `bit<9>` fits an action
// taking `bit<32>` and `bit<9>` in that order, whatever the fields are called. What cannot be
// judged here counts as fitting, so true does not prove a match.
bool BindAddEntryData::fits(const IR::Argument *data, const IR::Type *type,
                            const IR::P4Action *action) const {
    std::vector<const IR::Parameter *> parameters;
    // Those with a direction are bound by the action list, not by the entry.
    for (const auto *parameter : action->parameters->parameters)
        if (parameter->direction == IR::Direction::None) parameters.push_back(parameter);
    cstring actionName = action->name.toString();
    // Action data is bits: a value fits a parameter of its width.
    auto fit = [&](const IR::Type *given, const IR::Parameter *parameter) {
        // A `bool` therefore fits a `bit<1>`. Both callers have already ruled out a given type of
        // width -1, so two types without a width can't be taken for equal here.
        const auto *wanted = typeMap->getType(parameter, false);
        return wanted == nullptr || dataWidth(typeMap, given) == dataWidth(typeMap, wanted);
    };
    if (const auto *name = type->to<IR::Type_Name>()) type = typeMap->getTypeType(name, false);
    if (type == nullptr) return true;
    if (type->is<IR::Type_Struct>() || type->is<IR::Type_Header>()) {
        const auto *structLike = type->to<IR::Type_StructLike>();
        const auto &fields = structLike->fields;
        // A nested structure is laid out by later passes: not judged here.
        for (const auto *field : fields)
            if (dataWidth(typeMap, field->type) < 0) return true;
        // The counts must agree before the loop below, which uses one index for both lists. A
        // struct with no fields fits an action with no directionless parameters.
        if (fields.size() != parameters.size()) {
            errorAsWritten(ErrorType::ERR_INVALID, "%1%%2%: %3% has %4%, but action %5% takes %6%",
                           data, structLike->name.toString(), count(fields.size(), "field"),
                           actionName, count(parameters.size(), "parameter"));
            return false;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fit(fields.at(i)->type, parameters.at(i))) continue;
            errorAsWritten(ErrorType::ERR_INVALID,
                           "%1%%2%: field %3% of %4% is %5%, but parameter %6% of action %7% is "
                           "%8%",
                           data, fields.at(i)->name.toString(), structLike->name.toString(),
                           fields.at(i)->type->toString(), parameters.at(i)->name.toString(),
                           actionName, parameters.at(i)->type->toString());
            return false;
        }
        return true;
    }
    // A list with no struct type is refused as it is.
    if (dataWidth(typeMap, type) < 0) return true;
    // A single value can fill just one parameter, so an action with none or with several is
    // refused before `front()` is used.
    if (parameters.size() != 1) {
        errorAsWritten(ErrorType::ERR_INVALID,
                       "%1%%2%: the data is a single value, of type %3%, but "
                       "action %4% takes %5%",
                       data, type->toString(), actionName, count(parameters.size(), "parameter"));
        return false;
    }
    if (fit(type, parameters.front())) return true;
    errorAsWritten(ErrorType::ERR_INVALID,
                   "%1%%2%: the data is of type %3%, but parameter %4% of action %5% is %6%", data,
                   type->toString(), parameters.front()->name.toString(), actionName,
                   parameters.front()->type->toString());
    return false;
}

// Establishes which tables the call adds to, then tests the action name and the data against each
// of them. It stops at the first failure, so a call gets at most one error from here.
void BindAddEntryData::check(const IR::MethodCallExpression *call, const ExternFunction *function,
                             const IR::P4Action *action) const {
    cstring name = function->method->name.name;
    std::vector<const IR::P4Table *> tables;
    if (!missTables(call, name, action, tables)) return;
    const IR::Expression *actionName = nullptr;
    const IR::Argument *data = nullptr;
    const IR::Type *dataType = nullptr;
    // The type comes from the actual parameters, where the call's type arguments have replaced the
    // extern's type variables. A parameter the call left out has no argument and is skipped.
    for (const auto *parameter : function->getActualParameters()->parameters) {
        const auto *argument = function->substitution.lookup(parameter);
        if (argument == nullptr) continue;
        if (parameter->name.name == "action_name") actionName = argument->expression;
        if (parameter->name.name == "action_params") {
            data = argument;
            dataType = parameter->type;
        }
    }
    const auto *literal = actionName ? actionName->to<IR::StringLiteral>() : nullptr;
    // A name that is not a string literal can't be looked up, so the name and data checks end
    // here; the check on where the call runs is already done.
    if (literal == nullptr) return;
    cstring written = literal->value;
    // The same call runs on a miss in each of these tables, and the name may stand for a different
    // action in each, so both lookup and fit are repeated per table.
    for (const auto *table : tables) {
        const IR::P4Action *named = nullptr;
        // As the program writes the action, or as the control plane names it.
        if (const auto *list = table->getActionList()) {
            for (const auto *element : list->actionList) {
                const auto *decl = refMap->getDeclaration(element->getPath());
                const auto *candidate = decl ? decl->to<IR::P4Action>() : nullptr;
                // `name.name` is the action's current name inside the compiler, which may differ
                // from the declared one after renaming, while `name.toString()` prefers the
                // declared one. The last two forms take a `@name` annotation into account. The
                // first match in list order wins.
                if (candidate != nullptr &&
                    (written == element->getName().toString() ||
                     written == candidate->name.toString() || written == candidate->name.name ||
                     written == candidate->externalName() ||
                     written == candidate->controlPlaneName())) {
                    named = candidate;
                    break;
                }
            }
        }
        // A table without an action list ends up here too.
        if (named == nullptr) {
            // The literal, in the compiler's form: its place holds the
            // closing quote only.
            error(ErrorType::ERR_INVALID, "%1%: %2% names no action of table %3%", literal, name,
                  table->name.toString());
            return;
        }
        if (data != nullptr && dataType != nullptr && !fits(data, dataType, named)) return;
    }
}

// Both scans need the whole program before the first node is changed: `names` so that a new local
// clashes with nothing, and the action uses because a call may precede the table that makes it
// valid.
Visitor::profile_t BindAddEntryData::init_apply(const IR::Node *root) {
    auto result = Transform::init_apply(root);
    root->apply(names);
    findActionUses(root);
    return result;
}

// Pushes an entry even when nothing can go before the node, as `leave` pops one without asking.
void BindAddEntryData::enter(bool canPrecede) {
    before.push_back(canPrecede ? new IR::IndexedVector<IR::StatOrDecl>() : nullptr);
}

// Must be paired with one `enter` for the same node. For `add_entry("a", (E){1});` the slot holds
// a declaration and an assignment; the statement is appended, and the three replace it in that
// order. With an empty or null slot the node is returned unchanged.
const IR::Node *BindAddEntryData::leave(const IR::StatOrDecl *node, bool inList) {
    auto *preceding = before.back();
    before.pop_back();
    if (preceding == nullptr || preceding->empty()) return node;
    preceding->push_back(node);
    // In a list of statements the local is spliced in beside the call;
    // elsewhere (a branch of an `if`) a block holds both.
    if (inList) return preceding;
    return new IR::BlockStatement(node->srcInfo, *preceding);
}

// Nested statements get slots of their own, so a call in a branch of an `if` puts its local before
// that branch's statement, not before the whole `if`, where it would be computed even if the
// branch is not taken.
const IR::Node *BindAddEntryData::preorder(IR::Statement *statement) {
    // What a loop's condition computes is computed again on each round.
    enter(!statement->is<IR::LoopStatement>());
    return statement;
}

const IR::Node *BindAddEntryData::postorder(IR::Statement *statement) {
    const auto *parent = getContext();
    bool inList = parent != nullptr &&
                  (parent->node->is<IR::BlockStatement>() || parent->node->is<IR::ParserState>());
    return leave(statement, inList);
}

const IR::Node *BindAddEntryData::preorder(IR::Declaration_Variable *declaration) {
    // Only a list of statements can take an assignment before a declaration.
    const auto *parent = getContext();
    enter(parent != nullptr &&
          (parent->node->is<IR::BlockStatement>() || parent->node->is<IR::ParserState>()));
    return declaration;
}

const IR::Node *BindAddEntryData::postorder(IR::Declaration_Variable *declaration) {
    // Passing true is right even for a declaration elsewhere: its slot is null, so `leave` returns
    // before looking at the flag.
    return leave(declaration, true);
}

// Runs after the call's arguments have been visited. The original call serves lookups and checks,
// while the clone `call` receives the change. The checks apply to every such call, including those
// whose data needs no local.
const IR::Node *BindAddEntryData::postorder(IR::MethodCallExpression *call) {
    const auto *original = getOriginal<IR::MethodCallExpression>();
    const auto *function = addEntry(original);
    if (function == nullptr) return call;
    const Visitor_Context *context = nullptr;
    // The uses of actions were found in the program as it came.
    const IR::P4Action *action = findContext<IR::P4Action>(context) != nullptr
                                     ? context->original->to<IR::P4Action>()
                                     : nullptr;
    check(original, function, action);
    const auto *data = dataArgument(function);
    if (data == nullptr) return call;
    const auto *value = data->expression;
    // A variable, a header or a field is an instance already.
    if (!value->is<IR::StructExpression>() && !value->is<IR::ListExpression>()) return call;
    const auto *type = typeMap->getType(value, true);
    if (!type->is<IR::Type_Struct>() && !type->is<IR::Type_Header>()) {
        // Quoted as written: the compiler's form shows folded constants.
        Util::errorAsWrittenOnce(
            ErrorType::ERR_UNSUPPORTED,
            "%1%%2%: %3% takes its action data as a struct value; pass a variable or an "
            "expression of a struct type, not a list or a structure without a type",
            value, original->method->to<IR::PathExpression>()->path->name.name);
        return call;
    }
    // Outside a statement nothing can go before the call: the back end
    // refuses the value.
    auto *preceding = before.empty() ? nullptr : before.back();
    if (preceding == nullptr) return call;
    // A call with named arguments may put the data anywhere: in `add_entry(action_params = d,
    // action_name = "a")` the index is 0. It is found by node identity in the original and then
    // used on the clone.
    size_t index = 0;
    while (original->arguments->at(index) != data) ++index;
    // The compiler's own local: its name has no position.
    cstring name = names.newName("action_params");
    const auto *structType = type->to<IR::Type_StructLike>();
    // The declaration has to precede the assignment that uses it, and both precede the statement
    // with the call.
    preceding->push_back(new IR::Declaration_Variable(
        value->srcInfo, IR::ID(name),
        new IR::Type_Name(value->srcInfo, new IR::Path(IR::ID(structType->name.name)))));
    // The value is taken from the clone, not from `value`, so that changes already made inside the
    // argument are kept.
    preceding->push_back(new IR::AssignmentStatement(
        value->srcInfo, new IR::PathExpression(value->srcInfo, new IR::Path(IR::ID(name))),
        call->arguments->at(index)->expression));
    // The argument list is cloned because IR nodes may be shared with the incoming program.
    // Keeping `data->name` leaves a named argument named.
    auto *arguments = call->arguments->clone();
    arguments->at(index) = new IR::Argument(
        data->srcInfo, data->name,
        new IR::PathExpression(value->srcInfo, new IR::Path(IR::ID(name))));
    call->arguments = arguments;
    return call;
}

// Returns the program itself when no call has one of the two names, leaving both maps untouched.
// After a rewrite, the maps do not know the new local and its uses, so a pass that needs their
// types must have the program type-checked again.
const IR::P4Program *BindAddEntryData::beforeMidEnd(const IR::P4Program *program,
                                                    ReferenceMap *refMap, TypeMap *typeMap) {
    // Checking the calls takes a type check: only a program that names the
    // functions pays for it.
    bool named = false;
    forAllMatching<IR::MethodCallExpression>(program, [&](const IR::MethodCallExpression *call) {
        const auto *path = call->method->to<IR::PathExpression>();
        if (path != nullptr && isAddEntry(path->path->name.name)) named = true;
    });
    if (!named) return program;
    // Type checking comes first because the binder resolves calls and reads types through the maps
    // it fills.
    PassManager bind = {new TypeChecking(refMap, typeMap), new BindAddEntryData(refMap, typeMap)};
    bind.setName("BindAddEntryData");
    return program->apply(bind);
}

}  // namespace P4::VESKA
