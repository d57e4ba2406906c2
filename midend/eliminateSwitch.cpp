#include "midend/eliminateSwitch.h"

#include <map>
#include <optional>

#include "frontends/p4/coreLibrary.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"
#include "midend/hiddenAnnotation.h"

namespace P4 {

DoEliminateSwitch::DoEliminateSwitch(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoEliminateSwitch");
}

Visitor::profile_t DoEliminateSwitch::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    root->apply(nameGen);
    programTables.names.clear();
    root->apply(programTables);
    return result;
}

namespace {

const IR::PathExpression* pathTo(cstring name) {
    return new IR::PathExpression(new IR::Path(IR::ID(name)));
}

const IR::Property* property(Util::SourceInfo position, const char* name,
                             const IR::PropertyValue* value, bool isConstant) {
    return new IR::Property(position, IR::ID(cstring(name)), value, isConstant);
}

/// The value a switch label stands for, when it is known here: a number
/// (a named constant is folded into one by now) or a member of a
/// serializable enum.
std::optional<big_int> labelValue(const TypeMap* typeMap, const IR::Expression* label) {
    if (const auto* constant = label->to<IR::Constant>()) return constant->value;
    if (const auto* boolean = label->to<IR::BoolLiteral>()) return big_int(boolean->value ? 1 : 0);
    const auto* member = label->to<IR::Member>();
    if (member == nullptr) return std::nullopt;
    const auto* type = typeMap->getType(member, false);
    if (type == nullptr) return std::nullopt;
    const auto* serEnum = type->to<IR::Type_SerEnum>();
    if (serEnum == nullptr) return std::nullopt;
    const auto* declared = serEnum->members.getDeclaration<IR::SerEnumMember>(member->member.name);
    if (declared == nullptr) return std::nullopt;
    if (const auto* value = declared->value->to<IR::Constant>()) return value->value;
    return std::nullopt;
}

/// The member an `error` label names (`error.E`; a named constant is folded
/// into one by now), which is its value: errors have no number here.
std::optional<cstring> errorLabel(const TypeMap* typeMap, const IR::Expression* label) {
    const auto* member = label->to<IR::Member>();
    if (member == nullptr) return std::nullopt;
    const auto* type = typeMap->getType(member, false);
    if (type == nullptr || !type->is<IR::Type_Error>()) return std::nullopt;
    return member->member.name;
}

}  // namespace

void DoEliminateSwitch::checkRepeatedValues(const IR::SwitchStatement* statement) const {
    // Labels written alike were refused before types were known; two that
    // only share their value (`1` and a constant `K` of 1, two members of
    // one value) are found here, where the value is known. A folded label
    // carries the position of the constant it came from, so the cases,
    // where the labels were written, are named.
    std::map<big_int, const IR::SwitchCase*> seen;
    std::map<cstring, const IR::SwitchCase*> seenErrors;
    auto repeated = [](const IR::SwitchCase* c, const std::string& value,
                       const IR::SwitchCase* earlier) {
        error(ErrorType::ERR_INVALID,
              "%1%duplicate case label: its value %2% is that of an earlier label%3%", c->srcInfo,
              value, earlier->srcInfo);
    };
    for (const auto* c : statement->cases) {
        if (c->label->is<IR::DefaultExpression>()) continue;
        if (auto name = errorLabel(typeMap, c->label)) {
            auto [it, inserted] = seenErrors.emplace(*name, c);
            if (!inserted) repeated(c, "error." + name->string(), it->second);
            continue;
        }
        auto value = labelValue(typeMap, c->label);
        if (!value) continue;
        auto [it, inserted] = seen.emplace(*value, c);
        if (!inserted) repeated(c, value->str(), it->second);
    }
}

const IR::Node* DoEliminateSwitch::postorder(IR::SwitchStatement* statement) {
    if (findContext<IR::P4Action>() != nullptr) {
        // An error without a catalogue name: the plain "error: " prefix. The
        // switch is quoted by its head as written: in a function copied into
        // the action the compiler's form shows the argument put in for a
        // parameter, or a value lowered to a conditional.
        auto& reporter = BaseCompileContext::get().errorReporter();
        const char* message = "%1%%2%: switch statements not supported in actions on this target";
        cstring head = Util::writtenText(Util::writtenThroughBrackets(statement->srcInfo));
        if (head.isNullOrEmpty())
            reporter.diagnose(DiagnosticAction::Error, nullptr, message, "", statement, "");
        else
            reporter.diagnose(DiagnosticAction::Error, nullptr, message, "", statement->srcInfo,
                              head);
        return statement;
    }
    // The table made for a switch is declared in its control; a switch in a
    // function that was not inlined has no control to hold it, and the call
    // of that function is refused on its own. Nor can an abstract method's
    // body, in an instance's initializer, reach the control's declarations.
    if (findContext<IR::P4Control>() == nullptr || findContext<IR::Function>() != nullptr)
        return statement;
    const IR::Type* type = typeMap->getType(getOriginal<IR::SwitchStatement>()->expression, true);
    if (type->is<IR::Type_ActionEnum>()) return statement;
    checkRepeatedValues(statement);

    const auto& core = P4CoreLibrary::instance();
    const Util::SourceInfo position = statement->srcInfo;
    const cstring switchName = nameGen.newName("switch");
    const cstring keyName = nameGen.newName(switchName.string() + "_key");
    toInsert.push_back(new IR::Declaration_Variable(IR::ID(keyName), type->getP4Type()));
    IR::IndexedVector<IR::StatOrDecl> statements;
    statements.push_back(
        new IR::AssignmentStatement(position, pathTo(keyName), statement->expression));

    IR::Vector<IR::KeyElement> keyElements;
    keyElements.push_back(new IR::KeyElement(position, pathTo(keyName),
                                             pathTo(core.exactMatch.name)));
    const auto* key = property(position, "key", new IR::Key(keyElements), false);
    eliminatedAny = true;

    cstring defaultAction = core.noAction.name;
    IR::Vector<IR::SwitchCase> cases = statement->cases;
    if (!statement->hasDefault())
        cases.push_back(new IR::SwitchCase(new IR::DefaultExpression(IR::Type_Dontcare::get()),
                                           new IR::BlockStatement()));

    IR::IndexedVector<IR::ActionListElement> actions;
    IR::Vector<IR::Entry> entries;
    IR::Vector<IR::SwitchCase> newCases;
    std::vector<const IR::Expression*> waiting;
    for (const auto* c : cases) {
        waiting.push_back(c->label);
        if (c->statement == nullptr) continue;
        const cstring actionName = nameGen.newName(switchName.string() + "_case");
        toInsert.push_back(new IR::P4Action(position, IR::ID(actionName), hiddenAnnotations(),
                                            new IR::ParameterList(), new IR::BlockStatement()));
        const auto* call = new IR::MethodCallExpression(c->srcInfo, pathTo(actionName),
                                                        new IR::Vector<IR::Argument>());
        actions.push_back(new IR::ActionListElement(c->srcInfo, call));
        newCases.push_back(new IR::SwitchCase(c->srcInfo, pathTo(actionName), c->statement));
        if (c->label->is<IR::DefaultExpression>()) defaultAction = actionName;
        for (const auto* label : waiting) {
            if (label->is<IR::DefaultExpression>()) continue;
            IR::Vector<IR::Expression> keys;
            keys.push_back(label);
            entries.push_back(new IR::Entry(c->srcInfo, true, new IR::ListExpression(keys), call,
                                            false));
        }
        waiting.clear();
    }

    IR::IndexedVector<IR::Property> properties;
    properties.push_back(key);
    properties.push_back(property(position, "actions", new IR::ActionList(actions), false));
    const auto* defaultCall =
        new IR::MethodCallExpression(pathTo(defaultAction), new IR::Vector<IR::Argument>());
    properties.push_back(property(position, "default_action",
                                  new IR::ExpressionValue(position, defaultCall), true));
    properties.push_back(property(position, "entries", new IR::EntriesList(entries), true));
    const cstring tableName =
        nameGen.newNameNotIn(switchName.string() + "_table", programTables.names);
    toInsert.push_back(new IR::P4Table(position, IR::ID(tableName), hiddenAnnotations(),
                                       new IR::TableProperties(properties)));

    const auto* apply = new IR::MethodCallExpression(
        position, new IR::Member(position, pathTo(tableName), applyMethodName()),
        new IR::Vector<IR::Argument>());
    const auto* run = new IR::Member(position, apply, IR::Type_Table::action_run);
    statements.push_back(new IR::SwitchStatement(position, run, newCases));
    return new IR::BlockStatement(position, statements);
}

const IR::Node* DoEliminateSwitch::postorder(IR::P4Control* control) {
    for (const auto* declaration : toInsert) control->controlLocals.push_back(declaration);
    toInsert.clear();
    return control;
}

const IR::Node* DoEliminateSwitch::postorder(IR::P4Program* program) {
    if (!eliminatedAny) return program;
    const cstring exact = P4CoreLibrary::instance().exactMatch.name;
    for (const auto* object : program->objects) {
        if (const auto* kinds = object->to<IR::Declaration_MatchKind>())
            if (kinds->getDeclByName(exact) != nullptr) return program;
    }
    ::P4::error(ErrorType::ERR_NOT_FOUND,
                "Could not find declaration for 'match_kind.exact', which is needed to implement "
                "switch statements; did you include core.p4?");
    return program;
}

}  // namespace P4
