#include "frontends/p4-14/fromv1.0/statementConverter.h"

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/ordered_map.h"

namespace P4::P4V1 {

namespace {
const cstring applyMethod = "apply"_cs;
}  // namespace

const IR::BlockStatement *StatementConverter::convert(const IR::Vector<IR::Expression> *toConvert) {
    IR::IndexedVector<IR::StatOrDecl> statements;
    for (const auto *expression : *toConvert) {
        // Through the node entry: a statement comes back for an expression.
        const auto *converted = static_cast<const IR::Node *>(expression)->apply(*this);
        const auto *statement = converted ? converted->to<IR::Statement>() : nullptr;
        if (statement == nullptr) {
            // Only a call of a name that is no control gets here: the user's
            // mistake, reported where the call stands.
            if (const auto *primitive = expression->to<IR::Primitive>()) {
                error(ErrorType::ERR_NOT_FOUND,
                      "%1%: not a control; a control body can only apply tables, test "
                      "conditions and call controls",
                      primitive);
                statements.push_back(new IR::EmptyStatement(primitive->srcInfo));
                continue;
            }
            INTERNAL_BUG("Conversion of %1% did not produce a statement", expression);
        }
        statements.push_back(statement);
    }
    return new IR::BlockStatement(toConvert->srcInfo, statements);
}

const IR::Node *StatementConverter::preorder(IR::Apply *apply) {
    const auto *table = structure->tables.get(apply->name.name);
    INTERNAL_CHECK_NULL(table);
    cstring newName = structure->tables.get(table);
    auto *tableRef = new IR::PathExpression(apply->srcInfo, new IR::Path(apply->srcInfo, newName));
    auto *method = new IR::Member(apply->srcInfo, tableRef, applyMethod);
    auto *call = new IR::MethodCallExpression(apply->srcInfo, method, new IR::Vector<IR::Type>(),
                                              new IR::Vector<IR::Argument>());
    prune();
    if (apply->actions.size() == 0) return new IR::MethodCallStatement(apply->srcInfo, call);
    return convertApply(apply, call, table);
}

const IR::Statement *StatementConverter::convertApply(const IR::Apply *apply,
                                                      const IR::MethodCallExpression *call,
                                                      const IR::V1Table *table) {
    const IR::Vector<IR::Expression> *hitList = nullptr;
    const IR::Vector<IR::Expression> *missList = nullptr;
    bool hitOrMiss = false;
    bool otherLabels = false;
    for (const auto &[label, list] : apply->actions) {
        if (label == "hit") {
            if (hitList != nullptr)
                error(ErrorType::ERR_DUPLICATE, "%1%: Duplicate 'hit' label", hitList);
            hitList = list;
            hitOrMiss = true;
        } else if (label == "miss") {
            if (missList != nullptr)
                error(ErrorType::ERR_DUPLICATE, "%1%: Duplicate 'miss' label", missList);
            missList = list;
            hitOrMiss = true;
        } else {
            otherLabels = true;
        }
    }
    if (hitOrMiss && otherLabels)
        error(ErrorType::ERR_INVALID, "%1%: Cannot mix 'hit'/'miss' and other labels", apply);

    if (!otherLabels) {
        const IR::Statement *ifTrue = nullptr;
        if (hitList != nullptr)
            ifTrue = StatementConverter(structure, renameMap).convert(hitList);
        else
            ifTrue = new IR::EmptyStatement(apply->srcInfo);
        const IR::Statement *ifFalse = nullptr;
        if (missList != nullptr)
            ifFalse = StatementConverter(structure, renameMap).convert(missList);
        auto *hit = new IR::Member(apply->srcInfo, call, IR::Type_Table::hit);
        return new IR::IfStatement(apply->srcInfo, hit, ifTrue, ifFalse);
    }

    // Labels written together share one list: each later one becomes an
    // empty case at the place of the first, falling through to its block.
    // A list's place moves only when a case goes in before it, so that a
    // label naming an earlier list again still reaches that list's block.
    // P4_14 writes the cases in any order, but P4_16 takes no label after
    // `default`: it goes last, where it still runs for the actions not
    // named. Its block is its own, never shared.
    IR::Vector<IR::SwitchCase> cases;
    ordered_map<const IR::Vector<IR::Expression> *, size_t> places;
    const IR::Vector<IR::Expression> *defaultList = nullptr;
    for (const auto &[label, list] : apply->actions) {
        if (label == "default") {
            defaultList = list;
            continue;
        }
        auto recorded = apply->position.symbols.find(label);
        const IR::Path *path =
            recorded == apply->position.symbols.end() ? nullptr : recorded->second;
        INTERNAL_CHECK_NULL(path);
        // A label of no action the table may run: the P4_16 check would
        // find no such action in the control, the table not having made it.
        // hit and miss among other labels are reported as such above.
        bool listed = table->default_action.name == label || label == "hit" || label == "miss";
        for (const auto &reference : structure->actionReferences(table))
            listed = listed || reference.name == label;
        if (!listed) {
            error(ErrorType::ERR_TYPE_ERROR, "%1% is not a legal label (action name)",
                  IR::ID(path->srcInfo, label));
            continue;
        }
        cstring key = cstring(table->name.name.string() + "." + label.string());
        cstring actionName = label;
        if (renameMap != nullptr) {
            auto it = renameMap->find(key);
            if (it != renameMap->end()) actionName = it->second;
        }
        // The label's position goes with its name: a label that names
        // no action of the table is reported there.
        const auto *caseLabel = new IR::PathExpression(
            path->srcInfo, new IR::Path(path->srcInfo, IR::ID(path->srcInfo, actionName)));
        auto known = places.find(list);
        if (known != places.end()) {
            size_t at = known->second;
            cases.insert(cases.begin() + at, new IR::SwitchCase(list->srcInfo, caseLabel, nullptr));
            for (auto &[other, place] : places)
                if (place > at) ++place;
            continue;
        }
        places.emplace(list, cases.size());
        const auto *statement = StatementConverter(structure, renameMap).convert(list);
        cases.push_back(new IR::SwitchCase(list->srcInfo, caseLabel, statement));
    }
    if (defaultList != nullptr) {
        const auto *statement = StatementConverter(structure, renameMap).convert(defaultList);
        cases.push_back(new IR::SwitchCase(
            defaultList->srcInfo, new IR::DefaultExpression(defaultList->srcInfo), statement));
    }
    auto *actionRun = new IR::Member(apply->srcInfo, call, IR::Type_Table::action_run);
    return new IR::SwitchStatement(apply->srcInfo, actionRun, std::move(cases));
}

const IR::Node *StatementConverter::preorder(IR::If *cond) {
    const IR::Node *pred = cond->pred;
    visit(pred, "pred");
    const auto *condition = pred ? pred->to<IR::Expression>() : nullptr;
    if (condition == nullptr)
        INTERNAL_BUG("Expected to get an expression when converting %1%", cond->pred);
    const IR::Statement *ifTrue = nullptr;
    if (cond->ifTrue != nullptr)
        ifTrue = StatementConverter(structure, renameMap).convert(cond->ifTrue);
    else
        ifTrue = new IR::EmptyStatement(cond->srcInfo);
    const IR::Statement *ifFalse = nullptr;
    if (cond->ifFalse != nullptr)
        ifFalse = StatementConverter(structure, renameMap).convert(cond->ifFalse);
    prune();
    return new IR::IfStatement(cond->srcInfo, condition, ifTrue, ifFalse);
}

const IR::Node *StatementConverter::preorder(IR::Primitive *primitive) {
    const auto *control = structure->controls.get(primitive->name);
    if (control == nullptr) return primitive;
    cstring instanceName;
    if (renameMap != nullptr) {
        auto it = renameMap->find(control->name.name);
        if (it != renameMap->end()) instanceName = it->second;
    }
    if (instanceName.isNullOrEmpty()) INTERNAL_BUG("Identifier with no name");
    auto *instance = new IR::PathExpression(primitive->srcInfo,
                                            new IR::Path(IR::ID(primitive->srcInfo, instanceName)));
    auto *method = new IR::Member(primitive->srcInfo, instance, applyMethod);
    const auto *args = structure->createApplyArguments(control->name.name);
    auto *call =
        new IR::MethodCallExpression(primitive->srcInfo, method, new IR::Vector<IR::Type>(), args);
    return new IR::MethodCallStatement(primitive->srcInfo, call);
}

}  // namespace P4::P4V1
