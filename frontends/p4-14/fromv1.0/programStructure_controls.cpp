// The controls of the output program, the tables they apply, and the
// instances through which a control applies the controls it calls.

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/logAs.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4-14/fromv1.0/statementConverter.h"
#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::P4V1 {

// The list of actions a table offers: that of its action profile when it names one that exists,
// otherwise its own. The result refers to the list held in the IR, not to a copy, so callers may
// keep pointers to its elements, as convertControl does for its error position and convertTable
// for its duplicate check.
const safe_vector<IR::ID> &ProgramStructure::actionReferences(const IR::V1Table *table) const {
    const auto *profile = table->action_profile.name.isNullOrEmpty()
                              ? nullptr
                              : actionProfiles.get(table->action_profile.name);
    return profile != nullptr ? profile->actions : table->actions;
}

namespace {

/// The converter chosen by the extern type of a P4_14 extern instance.
ExternConverter *converterOf(const IR::Declaration_Instance *instance) {
    // The instance's type may be a name or the extern declaration itself; both forms give the same
    // key for the converter lookup, and any other kind of type is an internal error.
    cstring typeName;
    if (const auto *named = instance->type->to<IR::Type_Name>())
        typeName = named->path->name.name;
    else if (const auto *type = instance->type->to<IR::Type_Extern>())
        typeName = type->name.name;
    else
        INTERNAL_BUG("%1%: unexpected extern instance type", instance->type);
    return ExternConverter::get(typeName);
}

}  // namespace

// Emits the top-level declarations in the order P4_16 needs, each object before its use: action
// profiles and global externs first, then the controls with callees ahead of callers. Names of
// direct counters and meters are settled before the first convertControl, which reads them while
// it builds declarations and table properties. A recursive program ends here with an error and no
// declarations; a control that fails to convert stops the rest.
void ProgramStructure::createControls() {
    std::vector<cstring> names;
    for (const auto &[name, control] : controls.byName) names.push_back(name);
    std::vector<cstring> sorted;
    // A true result means the call graph has a cycle, in which case sorted gives no usable order
    // of declaration.
    if (calledControls.sort(names, sorted)) {
        // Placed at the first control that reaches itself.
        Util::SourceInfo where;
        // The search starts at the callees, not at the control, so finding the control's own name
        // means that at least one call leads back to it. With a calling b and b calling a, the
        // search for a starts at b and reaches a.
        for (const auto &[name, control] : controls.byName) {
            std::set<cstring> reached;
            if (const auto *callees = calledControls.getCallees(name))
                for (cstring callee : *callees) calledControls.reachableFrom(callee, reached);
            if (reached.count(name) != 0) {
                where = control->name.srcInfo;
                break;
            }
        }
        error(ErrorType::ERR_UNSUPPORTED, "%1%Program contains recursive control blocks", where);
        return;
    }

    // Tables name their profile in a property, so the profiles have to stand ahead of the
    // controls.
    actionProfiles.forEach([&](const IR::ActionProfile *profile, cstring newName) {
        if (const auto *declaration = convertActionProfile(profile, newName))
            declarations->push_back(declaration);
    });

    externs.forEach([&](const IR::Declaration_Instance *instance, cstring newName) {
        auto *converter = converterOf(instance);
        // The others are declared in each control whose actions use them.
        if (!converter->convertAsGlobal(this, instance)) return;
        // Collects the helper declarations a converter makes along with the instance. They are
        // pushed before the instance, which may refer to them.
        auto *scope = new IR::IndexedVector<IR::Declaration>();
        const auto *declaration = converter->convertExternInstance(this, instance, newName, scope);
        for (const auto *extra : *scope) declarations->push_back(extra);
        if (declaration != nullptr) declarations->push_back(declaration);
    });

    // A direct counter or meter is named in the copies of its table's
    // actions, where a parameter of the same name would stand for it.
    std::set<cstring> parameterNames;
    // Gathers the parameters of all actions in the program, not just those of the bound table, so
    // a counter can be renamed for a parameter of an action its table does not list.
    for (const auto &[actionName, action] : actions.byName)
        for (const auto *arg : action->args) parameterNames.insert(arg->name.name);
    // Gives object a new output name if a parameter has its present one. The loop is needed
    // because a name that is unique among the declared objects may still be some action's
    // parameter: for a counter c and parameters c and c_0, both names have to be passed over.
    auto unshadowed = [&](auto &table, const auto *object) {
        cstring name = table.get(object);
        if (parameterNames.count(name) == 0) return;
        while (parameterNames.count(name) != 0) name = makeUniqueName(object->name.name);
        table.rename(object, name);
    };
    for (const auto &[counterName, counter] : counters.byName)
        if (counter->direct) unshadowed(counters, counter);
    for (const auto &[meterName, meter] : meters.byName)
        if (meter->direct) unshadowed(meters, meter);

    // A register bound to a table that does not exist is the program's
    // error, as a counter or a meter is, even when nothing uses it.
    for (const auto &[registerName, reg] : registers.byName)
        if (reg->direct && !reg->table.name.isNullOrEmpty() && !tables.contains(reg->table.name))
            error(ErrorType::ERR_NOT_FOUND, "Cannot locate table %1%", reg->table);

    const auto *ingressControl = controls.get(v1model.ingress.name);
    const auto *egressControl = controls.get(v1model.egress.name);
    // Callees come first in sorted, so the P4_16 type of a called control is declared by the time
    // its caller instantiates it.
    for (cstring name : sorted) {
        const auto *control = controls.get(name);
        if (control == nullptr) continue;
        const auto *callers = calledControls.getCallers(name);
        bool called = callers != nullptr && !callers->empty();
        // A control nobody reaches is dropped without a word; the one the
        // parser ends in is reached, whatever its name.
        if (!called && control != ingress && control != ingressControl &&
            control != egressControl)
            continue;
        // Each path on which convertControl returns null has reported an error already, so the
        // conversion ends without another message.
        const auto *converted = convertControl(control, controls.get(control));
        if (converted == nullptr) return;
        declarations->push_back(converted);
    }

    // Whichever branch is taken, egressName ends up as the name used in the output. The v1model
    // switch takes an egress control even if the P4_14 program has none, so an empty one is
    // declared in that case.
    if (egressControl != nullptr) {
        egressName = controls.get(egressControl);
    } else {
        // Another object of the output may own the name already.
        egressName = makeUniqueName(v1model.egress.name);
        IR::ID name(egressName);
        const auto *type = controlType(name);
        declarations->push_back(new IR::P4Control(name, type, new IR::BlockStatement()));
        conversionContext->clear();
    }
}

// Appends to out the tables that tableMapping assigns to control. Sorting them by P4_14 name makes
// the order of the output independent of the order in which the mapping is walked; convertControl
// also relies on it when it picks the first table that names a missing action.
void ProgramStructure::tablesReferred(const IR::V1Control *control,
                                      std::vector<const IR::V1Table *> &out) {
    LOG_PROGRAM_STRUCTURE(3, "Inspecting " << control->name.name);
    for (const auto &[table, user] : tableMapping)
        if (user == control) out.push_back(table);
    std::sort(out.begin(), out.end(), [](const IR::V1Table *left, const IR::V1Table *right) {
        return left->name.name < right->name.name;
    });
}

// Builds the arguments for applying another control: headers, metadata, standard metadata, in that
// order. The references are cloned so that each call has nodes of its own. They come from
// conversionContext, so this works only while a control is being converted, before convertControl
// clears the context.
const IR::Vector<IR::Argument> *ProgramStructure::createApplyArguments(cstring) {
    auto *args = new IR::Vector<IR::Argument>();
    args->push_back(new IR::Argument(conversionContext->headersRef->clone()->to<IR::Expression>()));
    args->push_back(
        new IR::Argument(conversionContext->metadataRef->clone()->to<IR::Expression>()));
    args->push_back(
        new IR::Argument(conversionContext->standardMetadataRef->clone()->to<IR::Expression>()));
    return args;
}

namespace {

/// The direct callees of every name of `callers` in `graph`.
void addCallees(const NameCallGraph &graph, const std::vector<cstring> &callers,
                std::set<cstring> &out) {
    // Goes one level deep and adds to what out already holds; a caller the graph does not know
    // contributes nothing. One level is enough for sortedActions, since that list also holds the
    // actions reached through other actions.
    for (cstring caller : callers)
        if (const auto *callees = graph.getCallees(caller))
            out.insert(callees->begin(), callees->end());
}

}  // namespace

// Converts one control in dependency order: counters, meters, registers and externs, then actions,
// tables, instances of called controls, and last the body. Direct counters, direct meters and
// non-global externs become locals; indirect counters, meters and registers go to the program's
// declarations, which the caller extends with this control afterwards, so they precede it. The
// maps of direct objects have to be filled before the actions and tables are handled, as both
// steps consult them. Returns null after a reported error.
const IR::P4Control *ProgramStructure::convertControl(const IR::V1Control *control,
                                                      cstring newName) {
    LOG_PROGRAM_STRUCTURE(3, "Converting frontend " << control->name.name);
    IR::ID name(newName);
    const auto *type = controlType(name);
    IR::IndexedVector<IR::Declaration> locals;

    std::vector<const IR::V1Table *> controlTables;
    tablesReferred(control, controlTables);

    std::vector<cstring> actionNames;
    // The default action is added separately because a table need not list it among its actions.
    // Actions of a profile count as the table's own, so that they too are declared in this
    // control.
    for (const auto *table : controlTables) {
        for (const auto &action : table->actions) actionNames.push_back(action.name);
        if (!table->default_action.name.isNullOrEmpty())
            actionNames.push_back(table->default_action.name);
        if (table->action_profile.name.isNullOrEmpty()) continue;
        const auto *profile = actionProfiles.get(table->action_profile.name);
        // Without the profile the table has no action list to offer.
        if (profile == nullptr) {
            error(ErrorType::ERR_NOT_FOUND, "Cannot locate action profile %1%",
                  table->action_profile);
            return nullptr;
        }
        for (const auto &action : profile->actions) actionNames.push_back(action.name);
    }
    std::vector<cstring> sortedActions;
    if (calledActions.sort(actionNames, sortedActions)) {
        // With a call cycle no order declares every callee before its callers,
        // and the converted program would not type-check: name one action of it.
        for (cstring actionName : sortedActions) {
            // Same search as for controls in createControls: starting from the callees, an action
            // that reaches itself lies on a cycle. Actions that merely call into a cycle are
            // passed over, so the message lands on a member of it.
            const auto *callees = calledActions.getCallees(actionName);
            if (callees == nullptr) continue;
            std::set<cstring> reached;
            for (cstring callee : *callees) calledActions.reachableFrom(callee, reached);
            if (reached.count(actionName) == 0) continue;
            error(ErrorType::ERR_INVALID,
                  "%1%: an action cannot call itself, directly or through other actions; "
                  "recursion is not allowed",
                  actions.get(actionName)->name);
            return nullptr;
        }
    }

    auto isControlTable = [&](const IR::V1Table *table) {
        return std::find(controlTables.begin(), controlTables.end(), table) != controlTables.end();
    };

    std::set<cstring> countersToDeclare;
    addCallees(calledCounters, sortedActions, countersToDeclare);

    // The table of a direct counter or meter when this control applies it;
    // false when the object's table is missing, reported.
    auto directTable = [&](const IR::Stateful *object, int noTableCode, const char *noTable,
                           const IR::V1Table *&table) {
        // There are three outcomes: false after an error, true with a table when this control
        // applies it, and true with null when the table belongs to another control. The null has
        // to be set up front for the last case.
        table = nullptr;
        if (object->table.name.isNullOrEmpty()) {
            error(noTableCode, noTable, object);
            return false;
        }
        const auto *found = tables.get(object->table.name);
        if (found == nullptr) {
            error(ErrorType::ERR_NOT_FOUND, "Cannot locate table %1%", object->table);
            return false;
        }
        // An object bound to another control's table is no error here; the caller skips it and
        // leaves it to the conversion of that control.
        if (isControlTable(found)) table = found;
        return true;
    };

    // Of the direct counters (or meters) bound to one table, the one written
    // first in the source is the table's, whatever the names.
    auto firstDirect = [](const auto &objects, cstring tableName) {
        // Strips a top-level const from the map's value type, so that first can be reassigned in
        // the loop. Deriving the type from the map lets one lambda serve both counters and meters.
        std::remove_const_t<decltype(objects.byName.begin()->second)> first = nullptr;
        for (const auto &[name, object] : objects.byName) {
            if (!object->direct || object->table.name != tableName) continue;
            if (first == nullptr || object->srcInfo < first->srcInfo) first = object;
        }
        return first;
    };

    // Walks the direct counters of the whole program, not just those of this control. One with no
    // table, or with a table that does not exist, therefore stops the conversion even if this
    // control has nothing to do with it.
    for (const auto &[counterName, counter] : counters.byName) {
        if (!counter->direct) continue;
        const IR::V1Table *table = nullptr;
        if (!directTable(counter, ErrorType::ERR_INVALID, "%1%: Direct counter with no table",
                         table))
            return nullptr;
        if (table == nullptr) continue;
        // A table counts with one direct counter: a second would never count.
        if (const auto *first = firstDirect(counters, table->name.name); first != counter) {
            // The search cannot come back empty: the counter at hand is itself direct and bound to
            // this table. The later counter is skipped after the error, so the table keeps a
            // single entry in directCounters.
            error(ErrorType::ERR_UNSUPPORTED, "%1%: table %2% has the direct counter %3% already",
                  counter->name, table->name, first->name);
            continue;
        }
        if (const auto *declaration = convertDirectCounter(counter, counters.get(counter))) {
            locals.push_back(declaration);
            // Keyed by the table's P4_14 name, which is how the choice of specialised actions
            // below and convertTable find it. The value is the counter's P4_14 name, whereas
            // directMeters holds the meter object itself.
            directCounters.emplace(table->name.name, counter->name.name);
            counterMap.emplace(counter->name.name, declaration);
        }
    }

    // Indirect counters are shared by the whole program: globalInstances keeps a counter used by
    // the actions of two controls from being declared twice. Names with no counter behind them are
    // skipped.
    for (cstring counterName : countersToDeclare) {
        const auto *counter = counters.get(counterName);
        if (counter == nullptr || globalInstances.count(counter) != 0) continue;
        if (const auto *declaration = convert(counter, counters.get(counter))) {
            declarations->push_back(declaration);
            globalInstances.emplace(counter, declaration);
        }
    }

    for (const auto &[meterName, meter] : meters.byName) {
        if (!meter->direct) continue;
        const IR::V1Table *table = nullptr;
        if (!directTable(meter, ErrorType::ERR_NOT_FOUND, "%1%: Direct meter with no table", table))
            return nullptr;
        if (table == nullptr) continue;
        if (const auto *first = firstDirect(meters, table->name.name); first != meter) {
            error(ErrorType::ERR_UNSUPPORTED, "%1%: table %2% has the direct meter %3% already",
                  meter->name, table->name, first->name);
            continue;
        }
        // meterMap is keyed by the meter object while counterMap is keyed by name, so lookups in
        // the two are not interchangeable.
        if (const auto *declaration = convertDirectMeter(meter, meters.get(meter))) {
            locals.push_back(declaration);
            directMeters.emplace(table->name.name, meter);
            meterMap.emplace(meter, declaration);
        }
    }

    std::set<cstring> metersToDeclare;
    std::set<cstring> registersToDeclare;
    std::set<cstring> externsToDeclare;
    addCallees(calledMeters, sortedActions, metersToDeclare);
    addCallees(calledRegisters, sortedActions, registersToDeclare);
    addCallees(calledExterns, sortedActions, externsToDeclare);
    // Externs can use registers too, and calledRegisters records them as callers. This has to
    // follow the line that fills externsToDeclare, or a register used by nothing but an extern
    // would be left undeclared.
    addCallees(calledRegisters,
               std::vector<cstring>(externsToDeclare.begin(), externsToDeclare.end()),
               registersToDeclare);

    for (cstring meterName : metersToDeclare) {
        const auto *meter = meters.get(meterName);
        if (meter == nullptr || globalInstances.count(meter) != 0) continue;
        if (const auto *declaration = convert(meter, meters.get(meter))) {
            declarations->push_back(declaration);
            globalInstances.emplace(meter, declaration);
        }
    }

    for (cstring registerName : registersToDeclare) {
        const auto *reg = registers.get(registerName);
        if (reg == nullptr || globalInstances.count(reg) != 0) continue;
        if (const auto *declaration = convert(reg, registers.get(reg), nullptr)) {
            declarations->push_back(declaration);
            globalInstances.emplace(reg, declaration);
        }
    }

    // Externs that convert to globals were declared once by createControls and are passed over.
    // The others get an instance in this control, and their helper declarations go straight into
    // locals, ahead of the instance.
    for (cstring externName : externsToDeclare) {
        const auto *instance = externs.get(externName);
        if (instance == nullptr) continue;
        auto *converter = converterOf(instance);
        if (converter->convertAsGlobal(this, instance)) continue;
        if (const auto *declaration =
                converter->convertExternInstance(this, instance, externs.get(instance), &locals))
            locals.push_back(declaration);
    }

    // A table with a direct counter or meter lists its own copies of its
    // actions; an original that nothing else names would only be reported
    // as unused, so it is left out.
    std::set<cstring> referenced;
    for (const auto *table : controlTables) {
        // This test has to agree with the one in convertTable. If convertTable named an original
        // that is not in referenced, the table would refer to an action that was never declared.
        bool specialising = directCounters.count(table->name.name) != 0 ||
                            directMeters.count(table->name.name) != 0;
        bool defaultListed = false;
        for (const auto &reference : actionReferences(table)) {
            if (!specialising) referenced.insert(reference.name);
            defaultListed |= reference.name == table->default_action.name;
        }
        // A listed default action of a specialised table is replaced by its copy, an unlisted one
        // is not. For a table with a direct counter, actions a and b and default b, neither
        // original is needed on its account; with default d, the original of d is.
        if (!table->default_action.name.isNullOrEmpty() && (!specialising || !defaultListed))
            referenced.insert(table->default_action.name);
    }
    // Calls between actions name the original, even inside a table's copy, because
    // convertPrimitive looks up the action's global output name. Callees are therefore kept
    // whatever the tables do.
    addCallees(calledActions, sortedActions, referenced);

    // sortedActions has callees first, so the originals are declared before the actions that call
    // them. The copies made by convertTable come later still and may call any of them.
    for (cstring actionName : sortedActions) {
        const auto *action = actions.get(actionName);
        if (action == nullptr) {
            // Point at the table's (or its profile's) reference to the
            // missing action when there is one; the bare name has no place.
            const IR::ID *where = nullptr;
            // The first table in name order that refers to the action supplies the position, and
            // within a table the action list is tried before the default action. If the name was
            // reached through another action alone, where stays null.
            for (const auto *table : controlTables) {
                for (const auto &reference : actionReferences(table))
                    if (where == nullptr && reference.name == actionName) where = &reference;
                if (where == nullptr && table->default_action.name == actionName)
                    where = &table->default_action;
            }
            if (where != nullptr)
                error(ErrorType::ERR_NOT_FOUND, "Cannot locate action %1%", *where);
            else
                error(ErrorType::ERR_NOT_FOUND, "Cannot locate action %1%", actionName);
            return nullptr;
        }
        // Comes after the check for a missing action on purpose: an unreferenced original still
        // has to exist, since convertTable makes its copies from it and treats a missing one as an
        // internal error.
        if (referenced.count(actionName) == 0) continue;
        // The null meter and empty counter mean that no metering or counting call is put at the
        // head of the original's body.
        if (const auto *converted = convertAction(action, actions.get(action), nullptr, cstring()))
            locals.push_back(converted);
    }

    // Holds two kinds of keys for the statement converter: "table.action" for actions whose output
    // name differs, and the bare names of called controls for their instances. The dot keeps the
    // two apart.
    std::map<cstring, cstring> localNames;
    std::set<cstring> convertedTables;
    for (const auto *table : controlTables) {
        if (!convertedTables.insert(table->name.name).second) continue;
        // convertTable appends the table's action copies to locals itself, so pushing the table
        // after it returns keeps the copies declared ahead of it.
        if (const auto *converted = convertTable(table, tables.get(table), locals, localNames))
            locals.push_back(converted);
    }

    if (const auto *callees = calledControls.getCallees(control->name.name)) {
        // One instance serves all the calls of a callee within this control. Its name is made
        // unique because the output name of the callee already stands for the control type; the
        // annotation keeps the P4_14 name.
        for (cstring callee : *callees) {
            if (localNames.count(callee) != 0) continue;
            cstring instanceName = makeUniqueName(callee);
            localNames.emplace(callee, instanceName);
            const auto *calleeControl = controls.get(callee);
            INTERNAL_CHECK_NULL(calleeControl);
            auto *calleeType = new IR::Type_Name(new IR::Path(IR::ID(controls.get(calleeControl))));
            locals.push_back(
                new IR::Declaration_Instance(IR::ID(instanceName), addGlobalNameAnnotation(callee),
                                             calleeType, new IR::Vector<IR::Argument>()));
        }
    }

    // The body is converted last, when localNames holds the action labels from the tables and the
    // instance names it has to follow.
    StatementConverter statements(this, &localNames);
    const auto *converted = statements.convert(control->code);
    auto *body = new IR::BlockStatement(control->annotations, converted->components);
    // At the P4_14 control, where what the front end says of it belongs.
    auto *result = new IR::P4Control(control->srcInfo, name, type, locals, body);
    // The context holds references to this control's parameters; clearing it after the body keeps
    // the next control from picking them up.
    conversionContext->clear();
    return result;
}

namespace {

/// Whether `expression` refers to an object of the P4_14 program, which
/// only the converter's own expression conversion can turn into P4_16.
bool namesP4_14Object(const IR::Expression *expression) {
    struct Finder : public Inspector {
        bool found = false;
        // The assignment sets found and its negation is false, so the visitor records the match
        // and does not descend further.
        bool preorder(const IR::GlobalRef *) override { return !(found = true); }
        bool preorder(const IR::HeaderRef *) override { return !(found = true); }
    } finder;
    expression->apply(finder);
    return finder.found;
}

}  // namespace

// Builds the P4_16 table and, as side effects, appends specialised action copies to locals and
// their labels to renameMap. convertControl has to have filled directCounters and directMeters and
// checked that the listed actions exist. Properties are emitted as actions, key, sizes, default
// action, then the references to profile, counter and meter, after those carried over from the
// source.
const IR::P4Table *ProgramStructure::convertTable(const IR::V1Table *table, cstring newName,
                                                  IR::IndexedVector<IR::Declaration> &locals,
                                                  std::map<cstring, cstring> &renameMap) {
    IR::IndexedVector<IR::Property> properties;
    for (const auto *property : table->properties.properties) {
        // An attribute of no meaning here that names a P4_14 object (an
        // action profile, a header, a field) has no P4_16 value to keep: it
        // is dropped with the warning any unknown property gets.
        if (const auto *value = property->value->to<IR::ExpressionValue>();
            value != nullptr && namesP4_14Object(value->expression)) {
            warning(ErrorType::WARN_IGNORE_PROPERTY, "Unknown table property: %1%", property);
            continue;
        }
        properties.push_back(property);
    }
    auto *actionList = new IR::ActionList();

    // Both stay null for a table without a profile, and selector also for a profile without one;
    // the steps below that depend on them are then left out.
    const IR::ActionProfile *profile = nullptr;
    const IR::ActionSelector *selector = nullptr;
    if (!table->action_profile.name.isNullOrEmpty())
        profile = actionProfiles.get(table->action_profile.name);
    if (profile != nullptr && !profile->selector.name.isNullOrEmpty())
        selector = actionSelectors.get(profile->selector.name);

    const IR::Meter *directMeter = nullptr;
    cstring directCounter;
    if (auto it = directMeters.find(table->name.name); it != directMeters.end())
        directMeter = it->second;
    if (auto it = directCounters.find(table->name.name); it != directCounters.end())
        directCounter = it->second;
    // Counting or metering happens in the actions: the table gets its own copies.
    bool specialising = directMeter != nullptr || !directCounter.isNullOrEmpty();

    const auto &references = actionReferences(table);
    cstring defaultName = table->default_action.name;
    std::map<cstring, const IR::ID *> listed;
    for (const auto &reference : references) {
        const auto *action = actions.get(reference.name);
        INTERNAL_CHECK_NULL(action);
        cstring actionName;
        if (specialising) {
            // Each copy takes a name of its own, so an action listed twice
            // is reported here, as the action list reports it otherwise.
            if (auto [it, first] = listed.emplace(reference.name, &reference); !first) {
                error(ErrorType::ERR_DUPLICATE, "%1%: Duplicates declaration %2%", reference,
                      *it->second);
                continue;
            }
            actionName = makeUniqueName(reference.name);
            if (const auto *copy = convertAction(action, actionName, directMeter, directCounter))
                locals.push_back(copy);
            // For table t and action a this maps "t.a" to the copy's name. The table is part of
            // the key because two tables may list the same action and get different copies.
            renameMap[cstring(table->name.name.string() + "." + reference.name.string())] =
                actionName;
        } else {
            actionName = actions.get(action);
            // An action whose name was taken (a P4_16 reserved word such as
            // "set", or another object's name) is named otherwise in the
            // output; the labels of the table's apply cases follow it.
            if (actionName != reference.name)
                renameMap[cstring(table->name.name.string() + "." + reference.name.string())] =
                    actionName;
        }
        actionList->actionList.push_back(new IR::ActionListElement(
            reference.srcInfo, new IR::PathExpression(new IR::Path(IR::ID(actionName)))));
        // From here on the default action goes by its output name, whether that is a copy or a
        // renamed original. If the action is not listed, defaultName keeps the name written in the
        // table.
        if (action->name.name == table->default_action.name) defaultName = actionName;
    }
    // P4_16 wants the default action among the table's actions. One missing from the list is added
    // with the default-only annotation, so that the control plane cannot use it in table entries.
    if (!table->default_action.name.isNullOrEmpty() &&
        actionList->actionList.getDeclaration(defaultName) == nullptr) {
        IR::Vector<IR::Annotation> defaultOnly;
        defaultOnly.push_back(new IR::Annotation(Util::SourceInfo(),
                                                 IR::ID(IR::Annotation::defaultOnlyAnnotation),
                                                 IR::Vector<IR::AnnotationToken>()));
        actionList->actionList.push_back(new IR::ActionListElement(
            defaultOnly, new IR::PathExpression(new IR::Path(IR::ID(defaultName)))));
    }
    properties.push_back(
        new IR::Property(IR::ID(IR::TableProperties::actionsPropertyName), actionList, false));

    if (table->reads != nullptr) {
        ExpressionConverter converter(this);
        auto *key = new IR::Key();
        for (size_t index = 0; index < table->reads->size(); ++index) {
            const auto *field = table->reads->at(index);
            // reads and reads_types run in parallel: the match type at an index belongs to the
            // field at the same index.
            const auto &matchType = table->reads_types.at(index);
            cstring kind = matchType.name;
            // P4_14's "valid" match type has no counterpart among the P4_16 match kinds; the
            // validity of a header is matched exactly.
            if (kind == "valid") kind = p4lib.exactMatch.name;
            IR::Vector<IR::Annotation> annotations;
            // A masked key is an operation, not a plain field, so it is given the name of its
            // unmasked operand: ipv4.dst masked with 0xffffff00 is still called ipv4.dst. The
            // constant may be on either side; with no constant operand the key gets no annotation.
            if (const auto *mask = field->to<IR::Mask>()) {
                const IR::Expression *named = nullptr;
                if (mask->right->is<IR::Constant>())
                    named = mask->left;
                else if (mask->left->is<IR::Constant>())
                    named = mask->right;
                // A masked valid() prints as the bare word "valid", which
                // names no key; unnamed, it is named like an unmasked one.
                if (named != nullptr && !named->is<IR::Primitive>() &&
                    !named->toString().isNullOrEmpty())
                    annotations =
                        IR::Annotations::maybeAddNameAnnotation(annotations, named->toString());
            }
            const auto *expression = converter.convert(field);
            auto *matchKind = new IR::PathExpression(new IR::Path(IR::ID(matchType.srcInfo, kind)));
            // Placed at the read, for the front end's warnings about the key.
            key->keyElements.push_back(
                new IR::KeyElement(field->srcInfo, expression, matchKind, annotations));
        }
        if (selector != nullptr) {
            const auto *calculation = fieldListCalculations.get(selector->key.name);
            if (calculation == nullptr) {
                error(ErrorType::ERR_NOT_FOUND, "Cannot locate field list %1%", selector->key);
            } else {
                // A key element is one scalar: a field list named inside the
                // list, or a whole header, is hashed as the fields it holds.
                std::function<void(const IR::Expression *)> addField =
                    [&](const IR::Expression *expression) {
                        // Flattens by recursion, hence the std::function, which can refer to
                        // itself. A list {h.a, {h.b, h.c}} yields three key elements in that
                        // order.
                        if (const auto *list = expression->to<IR::ListExpression>()) {
                            for (const auto *component : list->components) addField(component);
                            return;
                        }
                        const auto *type = expression->type;
                        // An expression without a type is taken as a scalar. A header or struct is
                        // opened into one member per field, and a field that is itself a struct is
                        // opened in the same way.
                        if (type != nullptr &&
                            (type->is<IR::Type_Header>() || type->is<IR::Type_Struct>())) {
                            for (const auto *member : type->to<IR::Type_StructLike>()->fields)
                                addField(new IR::Member(expression->srcInfo, member->type,
                                                        expression, member->name));
                            return;
                        }
                        auto *matchKind = new IR::PathExpression(
                            new IR::Path(IR::ID(v1model.selectorMatchType.name)));
                        key->keyElements.push_back(new IR::KeyElement(expression, matchKind));
                    };
                for (const auto *list : getFieldLists(calculation)) {
                    if (takesPayload(list))
                        warning(ErrorType::WARN_UNSUPPORTED,
                                "%1%: the packet payload is left out of the selector's hash: "
                                "v1model hashes fields only",
                                selector->name);
                    for (const auto *field : list->fields) addField(converter.convert(field));
                }
            }
        }
        properties.push_back(
            new IR::Property(IR::ID(IR::TableProperties::keyPropertyName), key, false));
    }

    // The properties made of the table's attributes stand at the table: a
    // message about one points there.
    auto sizeProperty = [&](const char *propertyName, int value) {
        // A zero leaves the property out, so the table carries no explicit size of 0.
        if (value == 0) return;
        properties.push_back(new IR::Property(table->srcInfo, IR::ID(propertyName),
                                              new IR::ExpressionValue(new IR::Constant(value)),
                                              false));
    };
    sizeProperty("size", table->size);
    sizeProperty("min_size", table->min_size);
    sizeProperty("max_size", table->max_size);

    if (!table->default_action.name.isNullOrEmpty()) {
        auto *args = new IR::Vector<IR::Argument>();
        if (table->default_action_args != nullptr) {
            const auto *action = actions.get(table->default_action.name);
            size_t position = 0;
            for (const auto *arg : *table->default_action_args) {
                // Only a constant reaches the P4_16 program as written: a
                // field or header there is P4_14 still, which nothing types.
                if (!arg->is<IR::Constant>()) {
                    // The bounds check covers a default action with more arguments than
                    // parameters, and one that was not found: the message then has an empty
                    // parameter name.
                    cstring parameter = action && position < action->args.size()
                                            ? action->args.at(position)->name.name
                                            : cstring::empty;
                    error(ErrorType::ERR_TYPE_ERROR,
                          "%1%: argument used for directionless parameter '%2%' must be a "
                          "compile-time constant",
                          namedInMessage(arg), parameter);
                    // The zero stands in for the refused argument, so the argument count and the
                    // positions of those after it stay the same.
                    arg = new IR::Constant(arg->srcInfo, 0);
                }
                args->push_back(new IR::Argument(arg));
                ++position;
            }
        } else if (const auto *action = actions.get(table->default_action.name)) {
            // With no arguments in the source, each parameter is passed a zero by name: set(port,
            // ttl) is called as set(port = 0, ttl = 0).
            for (const auto *param : action->args)
                args->push_back(new IR::Argument(param->srcInfo, param->name, new IR::Constant(0)));
        }
        // At the default action as written, for the messages about it.
        Util::SourceInfo written = table->default_action.srcInfo;
        // Widens the position from the action's name to its arguments, so a message covers the
        // whole call.
        if (table->default_action_args != nullptr)
            for (const auto *arg : *table->default_action_args) written += arg->srcInfo;
        auto *call = new IR::MethodCallExpression(
            written,
            new IR::PathExpression(table->default_action.srcInfo,
                                   new IR::Path(IR::ID(table->default_action.srcInfo, defaultName))),
            args);
        properties.push_back(
            new IR::Property(IR::ID(IR::TableProperties::defaultActionPropertyName),
                             new IR::ExpressionValue(call), table->default_action_is_const));
    }

    auto namedProperty = [&](cstring propertyName, cstring objectName) {
        properties.push_back(new IR::Property(
            table->srcInfo, IR::ID(propertyName),
            new IR::ExpressionValue(new IR::PathExpression(new IR::Path(IR::ID(objectName)))),
            false));
    };
    if (profile != nullptr)
        namedProperty(v1model.tableAttributes.tableImplementation.name,
                      actionProfiles.get(profile));
    if (!directCounter.isNullOrEmpty()) {
        // Two lookups with different keys: the stored P4_14 name gives the counter, and the
        // counter gives its output name, which createControls may have changed to avoid a
        // parameter.
        const auto *counter = counters.get(directCounter);
        INTERNAL_CHECK_NULL(counter);
        namedProperty(v1model.tableAttributes.counters.name, counters.get(counter));
    }
    if (directMeter != nullptr)
        namedProperty(v1model.tableAttributes.meters.name, meters.get(directMeter));

    // The table takes its output name, and the annotation carries the P4_14 name for the control
    // plane.
    return new IR::P4Table(table->srcInfo, IR::ID(newName),
                           addGlobalNameAnnotation(table->name.name, table->annotations),
                           new IR::TableProperties(properties));
}

}  // namespace P4::P4V1
