/*
 * Turns a P4_14 program into a P4_16 one by running an ordered list of passes over a single tree,
 * with one ProgramStructure shared by the passes that analyse and rebuild it. The early passes
 * report clashing names and bind instances to their header types. Discovery then enters the
 * declarations in the structure by name, and the recirculation and call-graph passes look them up
 * there and record who uses what. Only then does the rewriter swap the whole tree for the one the
 * structure builds, and the last passes work on that result. The order is therefore part of the
 * contract: each analysis reads what earlier ones stored.
 */
#include "frontends/p4-14/fromv1.0/converters.h"

#include <algorithm>

#include "frontends/common/constantFolding.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/fixExtracts.h"
#include "frontends/p4-14/fromv1.0/fixMultiEntryPoint.h"
#include "frontends/p4-14/fromv1.0/moveIntrinsic.h"
#include "frontends/p4-14/typecheck.h"
#include "ir/dump.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

// The first declaration of class T named `name`, in the scope's order.
template <typename T>
const T *firstNamed(const IR::V1Program *program, cstring name) {
    // Declarations of different kinds may share a name, so the range can hold, say, a table and a
    // header type both called ipv4. The cast skips those of another kind, and null means that none
    // of kind T exists.
    auto range = program->scope.symbols.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        if (const auto *result = it->second->to<T>()) return result;
    return nullptr;
}

}  // namespace

// The root is visited before its children, so the program pointer is set by the time an instance
// below it is bound. Returning true lets the walk go on to those instances.
bool CheckHeaderTypes::preorder(IR::V1Program *program) {
    this->program = program;
    return true;
}

// Metadata needs its own overload because the general one below would bind it to the header form
// of its type.
bool CheckHeaderTypes::preorder(IR::Metadata *metadata) {
    bind(metadata, true);
    return true;
}

bool CheckHeaderTypes::preorder(IR::HeaderOrMetadata *header) {
    bind(header, false);
    return true;
}

void CheckHeaderTypes::bind(IR::HeaderOrMetadata *instance, bool asMetadata) {
    const auto *type = firstNamed<IR::v1HeaderType>(program, instance->type_name.name);
    // After this error the instance keeps the type it came with, and the walk continues, so one
    // run reports every instance whose type is missing.
    if (type == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%s: No header type %s", instance->srcInfo,
              instance->type_name);
        return;
    }
    // One P4_14 header type carries two forms, and the way an instance is declared decides which
    // it gets. Two instances of the same type, one header and one metadata, thus end up with
    // different types.
    if (asMetadata)
        instance->type = type->as_metadata;
    else
        instance->type = type->as_header;
}

namespace P4V1 {

// ---- DetectDuplicates

bool DetectDuplicates::preorder(const IR::V1Program *program) {
    const auto &symbols = program->scope.symbols;
    // Each round handles one name: upper_bound finds where its group ends, and the next round
    // starts there. A name declared once forms no pair and costs nothing more.
    for (auto group = symbols.begin(); group != symbols.end();) {
        auto end = symbols.upper_bound(group->first);
        for (auto first = group; first != end; ++first) {
            auto second = first;
            // Each unordered pair is looked at once, since second starts just after first. Three
            // counters under one name give three reports: 1-2, 1-3 and 2-3.
            for (++second; second != end; ++second) {
                // Only declarations of the same node class clash. A table and an action of one
                // name pass here.
                if (first->second->node_type_name() != second->second->node_type_name()) continue;
                // The declarations are named by their name at their own
                // position: several kinds print only their class.
                IR::ID firstName(first->second->srcInfo, group->first);
                IR::ID secondName(second->second->srcInfo, group->first);
                // A declaration without a source position did not come from the user's text, so
                // there is no earlier place to point at. The message then blames the second
                // declaration for taking a reserved name.
                if (first->second->srcInfo.isValid())
                    error(ErrorType::ERR_DUPLICATE, "%1%: same name as %2%", &firstName,
                          &secondName);
                else
                    error(ErrorType::ERR_INVALID, "%1% is invalid; name %2% is reserved",
                          &secondName, group->first);
            }
        }
        group = end;
    }
    // The symbol table of the scope holds all this check needs, so the walk does not enter the
    // declarations themselves.
    return false;
}

// ---- DiscoverStructure

DiscoverStructure::DiscoverStructure(ProgramStructure *structure) : structure(structure) {
    INTERNAL_CHECK(structure != nullptr, "Null structure");
    setName("DiscoverStructure");
}

// A null kind stands for a sort of object that may bear no reserved name at all. A control called
// egress passes, as its kind matches the table entry, while a counter called egress is refused
// with a message that the name is for a control. The object has already been entered in the
// structure when this runs.
void DiscoverStructure::checkReserved(const IR::Node *node, cstring name, cstring kind) const {
    auto it = reservedNameKinds.find(name);
    if (it == reservedNameKinds.end()) return;
    // Named by its name at its own position: several kinds print only their
    // class.
    IR::ID named(node->srcInfo, name);
    if (kind.isNull() || it->second != kind)
        error(ErrorType::ERR_INVALID, "%1%: invalid name; it can only be used for %2%", &named,
              it->second);
}

void DiscoverStructure::postorder(const IR::Type_StructLike *type) {
    structure->types.emplace(type);
    checkReserved(type, type->name.name, "type"_cs);
}
void DiscoverStructure::postorder(const IR::Metadata *metadata) {
    structure->metadata.emplace(metadata);
    checkReserved(metadata, metadata->name.name, "metadata"_cs);
}
void DiscoverStructure::postorder(const IR::Header *header) {
    structure->headers.emplace(header);
    checkReserved(header, header->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::HeaderStack *stack) {
    structure->stacks.emplace(stack);
    checkReserved(stack, stack->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::V1Control *control) {
    structure->controls.emplace(control);
    checkReserved(control, control->name.name, "control"_cs);
}
void DiscoverStructure::postorder(const IR::V1Parser *parser) {
    structure->parserStates.emplace(parser);
    checkReserved(parser, parser->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::V1Table *table) {
    structure->tables.emplace(table);
    checkReserved(table, table->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::ActionFunction *action) {
    structure->actions.emplace(action);
    checkReserved(action, action->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::Counter *counter) {
    structure->counters.emplace(counter);
    checkReserved(counter, counter->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::Register *reg) {
    structure->registers.emplace(reg);
    checkReserved(reg, reg->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::Meter *meter) {
    structure->meters.emplace(meter);
    checkReserved(meter, meter->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::ActionProfile *profile) {
    structure->actionProfiles.emplace(profile);
    checkReserved(profile, profile->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::FieldList *list) {
    structure->fieldLists.emplace(list);
    checkReserved(list, list->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::FieldListCalculation *calculation) {
    structure->fieldListCalculations.emplace(calculation);
    checkReserved(calculation, calculation->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::ActionSelector *selector) {
    structure->actionSelectors.emplace(selector);
    checkReserved(selector, selector->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::Type_Extern *type) {
    structure->externTypes.emplace(type);
    checkReserved(type, type->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::Declaration_Instance *instance) {
    structure->externs.emplace(instance);
    checkReserved(instance, instance->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::ParserValueSet *valueSet) {
    structure->valueSets.emplace(valueSet);
    checkReserved(valueSet, valueSet->name.name, cstring());
}
void DiscoverStructure::postorder(const IR::CalculatedField *field) {
    // The walk goes by name; the checksums are computed in the order the
    // program declares them, so that a checksum over a header whose own
    // checksum is calculated sees the new one.
    auto &fields = structure->calculatedFields;
    auto at = std::upper_bound(fields.begin(), fields.end(), field,
                               [](const IR::CalculatedField *left,
                                  const IR::CalculatedField *right) {
                                   return left->srcInfo < right->srcInfo;
                               });
    fields.insert(at, field);
}
void DiscoverStructure::postorder(const IR::ParserException *exception) {
    // The exception is not entered in the structure, so the warning is the only trace it leaves
    // here.
    warn(ErrorType::WARN_UNSUPPORTED, "%1%: parser exception is not translated to P4-16",
         exception);
}

// ---- FindRecirculated

FindRecirculated::FindRecirculated(ProgramStructure *structure) : structure(structure) {
    INTERNAL_CHECK(structure != nullptr, "Null structure");
    setName("FindRecirculated");
}

void FindRecirculated::add(const IR::Primitive *primitive, unsigned operand) {
    // A call without that operand names no field list, so there is nothing to preserve and no
    // error to give.
    if (primitive->operands.size() <= operand) return;
    const auto *expression = primitive->operands.at(operand);
    const auto *path = expression->to<IR::PathExpression>();
    if (path == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected a field list",
              namedInMessage(expression));
        return;
    }
    // The lookup relies on DiscoverStructure having entered all field lists before this pass
    // starts. A path that names something else gives null and an error.
    const auto *list = structure->fieldLists.get(path->path->name.name);
    if (list == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: Expected a field list", expression);
        return;
    }
    LOG3("Recirculated " << path->path->name.name);
    if (structure->preservedFieldLists.count(list) == 0 && !carriable(list)) return;
    structure->preservedFieldLists.insert(list);
}

// What a packet can carry along: fields, whole headers, stack elements,
// nested lists of them; a constant carries nothing and is let be.
bool FindRecirculated::carriable(const IR::FieldList *list) {
    // The list is marked before its elements are examined, so lists that contain each other, a
    // holding b and b holding a, end the recursion instead of looping. It also keeps the errors of
    // a list used by several primitives from being repeated.
    if (!checking.insert(list).second) return true;
    bool good = true;
    for (const auto *element : list->fields) {
        if (element->is<IR::Member>() || element->is<IR::ConcreteHeaderRef>() ||
            element->is<IR::HeaderStackItemRef>() || element->is<IR::Constant>())
            continue;
        if (const auto *path = element->to<IR::PathExpression>()) {
            if (const auto *nested = structure->fieldLists.get(path->path->name.name)) {
                // The recursive call stands to the left of the && so that it runs even when good
                // is already false. Otherwise a bad element would hide the errors of the nested
                // lists after it.
                good = carriable(nested) && good;
                continue;
            }
        }
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: a field list kept with a packet may only hold fields, headers and field lists",
              element);
        good = false;
    }
    return good;
}

void FindRecirculated::postorder(const IR::Primitive *primitive) {
    std::string_view name = primitive->name.string_view();
    // The position of the field list depends on the primitive: it comes first for recirculate and
    // resubmit, second for the clone family. Matching the first five letters covers every name
    // that starts with clone, and a clone with a single operand has no list to keep.
    if (name == "recirculate" || name == "resubmit")
        add(primitive, 0);
    else if (name.substr(0, 5) == "clone" && primitive->operands.size() == 2)
        add(primitive, 1);
}

// ---- ComputeCallGraph

ComputeCallGraph::ComputeCallGraph(ProgramStructure *structure) : structure(structure) {
    INTERNAL_CHECK(structure != nullptr, "Null structure");
    setName("ComputeCallGraph");
}

namespace {

// A method call on an extern object carries that object as its first operand. A reference to a
// counter, meter or register there does not count, since those are not Declaration_Instance nodes.
bool isExternCall(const IR::Primitive *primitive) {
    if (primitive->operands.empty()) return false;
    const auto *ref = primitive->operands.at(0)->to<IR::GlobalRef>();
    return ref != nullptr && ref->obj->is<IR::Declaration_Instance>();
}

// Primitives whose placement and operands the call rule itself checks.
bool isStatefulPrimitive(const IR::Primitive *primitive) {
    return primitive->name == "count" || primitive->name == "execute_meter" ||
           primitive->name == "register_read" || primitive->name == "register_write";
}

}  // namespace

void ComputeCallGraph::postorder(const IR::Primitive *primitive) {
    // Null when the primitive stands outside an action. The branches below use this both to name
    // the caller and to refuse calls that are only valid within an action.
    const auto *action = findContext<IR::ActionFunction>();
    // A statement of a control body names a control, whatever action or
    // primitive shares its name.
    if (const auto *control = findContext<IR::V1Control>();
        control != nullptr && action == nullptr && structure->controls.contains(primitive->name) &&
        getContext() != nullptr && getContext()->node->is<IR::Vector<IR::Expression>>()) {
        structure->calledControls.calls(control->name.name, primitive->name);
        return;
    }
    // Outside an action nothing has counted the operands yet.
    auto operandAt = [&](unsigned index) -> const IR::Expression * {
        if (primitive->operands.size() > index) return primitive->operands.at(index);
        error(ErrorType::ERR_INSUFFICIENT, "%s: not enough operands for primitive %s",
              primitive->srcInfo, primitive->name);
        return nullptr;
    };
    // Shared rule for primitives that name a stateful object. The checks run from operand to
    // object to placement, and the first that fails reports and returns, so an edge from action to
    // object is recorded only for a call that passed them all. Callers leave direct null when no
    // such check applies, as for registers.
    auto stateful = [&](unsigned index, const auto &table, NameCallGraph &graph, const char *kind,
                        const char *notFound, const char *notWithin,
                        const char *direct = nullptr) {
        const auto *operand = operandAt(index);
        if (operand == nullptr) return;
        const auto *object = table.named(operand);
        if (object == nullptr) {
            error(ErrorType::ERR_NOT_FOUND, notFound, namedInMessage(operand));
            return;
        }
        // Its table runs a direct object on every hit; an indexed call of it
        // would declare it a second time, as an indexed object without size.
        if (direct != nullptr && object->direct) {
            error(ErrorType::ERR_INVALID, direct, namedInMessage(operand));
            return;
        }
        // An indexed object takes its size from here; without it the size
        // would be -1.
        if (!object->direct && object->instance_count < 0) {
            // A direct object is exempt, as it has no size of its own to declare.
            error(ErrorType::ERR_EXPECTED, "%1%: an indexed %2% needs an instance_count",
                  object->name, kind);
            return;
        }
        if (action == nullptr) {
            error(ErrorType::ERR_INVALID, notWithin, primitive);
            return;
        }
        graph.calls(action->name.name, object->name.name);
    };

    if (isExternCall(primitive)) {
        // The casts need no further test, because isExternCall has just established both the
        // GlobalRef and the instance behind it.
        const auto *instance =
            primitive->operands.at(0)->to<IR::GlobalRef>()->obj->to<IR::Declaration_Instance>();
        if (action == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: Extern call not within action", primitive);
            return;
        }
        structure->calledExterns.calls(action->name.name, instance->name.name);
    } else if (primitive->name == "count") {
        stateful(0, structure->counters, structure->calledCounters, "counter",
                 "%1%: Cannot find counter",
                 "%1%: Counter call not within action",
                 "%1%: a direct counter counts every hit of its table by itself; "
                 "count cannot name it");
    } else if (primitive->name == "execute_meter") {
        stateful(0, structure->meters, structure->calledMeters, "meter", "%1%: Cannot find meter",
                 "%1%: not within action",
                 "%1%: a direct meter runs on every hit of its table by itself; "
                 "execute_meter cannot name it");
    } else if (primitive->name == "register_read") {
        // The register is operand 1 here because the destination of the read comes first;
        // register_write below names its register first.
        stateful(1, structure->registers, structure->calledRegisters, "register",
                 "%1%: Cannot find register", "%1%: not within action");
    } else if (primitive->name == "register_write") {
        stateful(0, structure->registers, structure->calledRegisters, "register",
                 "%1%: Cannot find register", "%1%: not within action");
    } else if (structure->actions.contains(primitive->name)) {
        if (action == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: Action call not within action", primitive);
            return;
        }
        // Reached only when no built-in name above matched, so an action that shares a name with
        // one of those primitives is not recorded as called through it.
        structure->calledActions.calls(action->name.name, primitive->name);
    } else if (structure->controls.contains(primitive->name)) {
        // Control statements were already handled at the top. What arrives here is a control's
        // name used elsewhere, for instance inside an action, where no enclosing control is found
        // and the call is refused.
        const auto *control = findContext<IR::V1Control>();
        if (control == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: Control call not within control", primitive);
            return;
        }
        structure->calledControls.calls(control->name.name, primitive->name);
    }
}

void ComputeCallGraph::postorder(const IR::GlobalRef *gref) {
    // Stays null for a reference to any other kind of object; such a reference is neither recorded
    // nor reported.
    NameCallGraph *graph = nullptr;
    if (gref->obj->is<IR::Counter>())
        graph = &structure->calledCounters;
    else if (gref->obj->is<IR::Meter>())
        graph = &structure->calledMeters;
    else if (gref->obj->is<IR::Register>())
        graph = &structure->calledRegisters;
    else if (gref->obj->is<IR::Declaration_Instance>())
        graph = &structure->calledExterns;

    cstring user;
    // The nearest user wins in this order: an enclosing action first, then an extern instance
    // whose declaration mentions the object. The instance's name then serves as the caller in the
    // graph.
    if (const auto *action = findContext<IR::ActionFunction>())
        user = action->name.name;
    else if (const auto *instance = findContext<IR::Declaration_Instance>())
        user = instance->name.name;
    if (user.isNull()) {
        // A table key or a condition may name no stateful object; the call
        // rules report misplaced stateful and extern primitives themselves.
        if (graph == nullptr) return;
        // Without this exit a misplaced count or extern call would be reported twice, once for the
        // primitive and once for its operand.
        if (const auto *primitive = getContext()->node->to<IR::Primitive>())
            if (isStatefulPrimitive(primitive) || isExternCall(primitive)) return;
        // A default action's argument is refused where the table is
        // converted, as one that is no constant.
        if (findContext<IR::V1Table>() != nullptr) return;
        error(ErrorType::ERR_INVALID, "%1%: GlobalRef not within action or extern", gref);
        return;
    }
    if (graph != nullptr) graph->calls(user, gref->Name().name);
}

void ComputeCallGraph::postorder(const IR::V1Parser *parser) {
    LOG3("Scanning parser " << parser->name.name);
    cstring name = parser->name.name;
    // Adding the name first puts a state in the graph even when it has no successors.
    structure->parsers.add(name);
    // A successor may be another state or a control, and both go in as plain names.
    // ComputeTableCallGraph relies on that when it asks which parser states lead to a control.
    if (!parser->default_return.name.isNullOrEmpty())
        structure->parsers.calls(name, parser->default_return.name);
    if (parser->cases != nullptr)
        for (const auto *entry : *parser->cases) structure->parsers.calls(name, entry->action.name);
    // Extracted headers are appended in statement order, so a state that extracts ethernet and
    // then ipv4 lists them in that order. Other statements are passed over.
    for (const auto *statement : parser->stmts) {
        const auto *primitive = statement->to<IR::Primitive>();
        if (primitive == nullptr || primitive->name != "extract") continue;
        INTERNAL_CHECK(primitive->operands.size() == 1, "Expected 1 operand for %1%", primitive);
        const auto *header = primitive->operands.at(0);
        LOG3("Parser " << name << " extracts into " << header);
        structure->extracts[name].push_back(header);
    }
}

// ---- ComputeTableCallGraph

ComputeTableCallGraph::ComputeTableCallGraph(ProgramStructure *structure)
    : structure(structure) {
    INTERNAL_CHECK(structure != nullptr, "Null structure");
    setName("ComputeTableCallGraph");
}

// Searches upwards from a control through its callers. If ingress calls a, egress calls b, and
// both call c, then c leads to a and b, and these to ingress and egress, so the answer is true.
// The call and parser graphs must be complete before the first question, because answers are
// cached.
bool ComputeTableCallGraph::reachedByBothPipelines(cstring control) {
    cstring ingress = structure->v1model.ingress.name, egress = structure->v1model.egress.name;
    // The two top controls are answered at once and never enter the cache.
    if (control == ingress || control == egress) return false;
    auto known = bothPipelines.find(control);
    if (known != bothPipelines.end()) return known->second;
    // Up the calls; the parser ends in the ingress control, whatever its name.
    const auto *parserCallers = structure->parsers.getCallers(control);
    bool fromIngress = parserCallers != nullptr && !parserCallers->empty();
    bool fromEgress = false;
    // Holds each control already queued, so a caller met along two paths is expanded once and
    // controls that call each other cannot keep the loop going.
    std::set<cstring> seen{control};
    std::vector<cstring> work{control};
    while (!work.empty()) {
        cstring next = work.back();
        work.pop_back();
        fromIngress = fromIngress || next == ingress;
        fromEgress = fromEgress || next == egress;
        if (const auto *up = structure->calledControls.getCallers(next))
            for (cstring caller : *up)
                if (seen.insert(caller).second) work.push_back(caller);
    }
    return bothPipelines[control] = fromIngress && fromEgress;
}

void ComputeTableCallGraph::postorder(const IR::Apply *apply) {
    LOG3("Scanning " << apply);
    const auto *table = structure->tables.get(apply->name.name);
    if (table == nullptr) {
        error(ErrorType::ERR_NOT_FOUND, "%1%: Could not find table", apply->name);
        return;
    }
    const auto *control = findContext<IR::V1Control>();
    if (control == nullptr) {
        error(ErrorType::ERR_UNEXPECTED, "%1%: Apply not within a control block?", apply);
        return;
    }
    cstring name = control->name.name;
    const auto *callers = structure->calledControls.getCallers(name);
    // The parser ends in the ingress control, whatever its name.
    const auto *parserCallers = structure->parsers.getCallers(name);
    // A control that nobody calls, that no parser state leads to and that is neither ingress nor
    // egress is dead. Its tables get no mapping, so an apply in it does not clash with one in a
    // live control.
    if ((callers == nullptr || callers->empty()) && name != structure->v1model.ingress.name &&
        name != structure->v1model.egress.name &&
        (parserCallers == nullptr || parserCallers->empty()))
        return;
    // A control that both ingress and egress reach holds the table in each:
    // two tables of one control-plane name.
    if (reachedByBothPipelines(name) && reportedShared.insert(table).second)
        error(ErrorType::ERR_INVALID,
              "%1%: Table invoked from two different controls: %2% and %3%",
              IR::ID(apply->srcInfo, table->name.name), structure->v1model.ingress.name,
              structure->v1model.egress.name);
    // Applying a table twice in the same control passes this check. If it is applied first in a
    // and later in b, the message places b at this apply and a at the earlier one, which
    // tableInvocation remembers.
    auto known = structure->tableMapping.find(table);
    if (known != structure->tableMapping.end() && known->second != control)
        error(ErrorType::ERR_INVALID,
              "%1%: Table invoked from two different controls: %2% and %3%", table->name,
              IR::ID(apply->srcInfo, control->name.name),
              IR::ID(structure->tableInvocation.at(table)->srcInfo, known->second->name.name));
    LOG3("Invoking " << table << " in " << control);
    // emplace leaves an existing entry alone, so both maps keep the first apply seen. They must be
    // filled together, as the error above looks up tableInvocation for any table found in
    // tableMapping.
    structure->tableMapping.emplace(table, control);
    structure->tableInvocation.emplace(table, apply);
}

// ---- Rewriter

Rewriter::Rewriter(ProgramStructure *structure) : structure(structure) {
    INTERNAL_CHECK(structure != nullptr, "Null structure");
    setName("Rewriter");
}

const IR::Node *Rewriter::preorder(IR::V1Program *program) {
    if (LOGGING(4)) {
        LOG4("#### Initial P4_14 program");
        P4::dump(static_cast<const IR::Node *>(program));
    }
    // The program is replaced as a whole, so the transform must not go on to visit children after
    // this node.
    prune();
    // Everything the structure needs must have been gathered by now, since this call builds the
    // new program from it and the old tree is given up.
    const auto *result = structure->create(program->srcInfo);
    if (LOGGING(4)) {
        LOG4("#### Generated P4_16 program");
        P4::dump(static_cast<const IR::Node *>(result));
    }
    return result;
}

// ---- Converter

namespace {
ProgramStructure *defaultCreateProgramStructure() { return new ProgramStructure(); }
ConversionContext *defaultCreateConversionContext() { return new ConversionContext(); }
}  // namespace

// These are plain function pointers, so a replacement has to be assigned before a Converter is
// constructed; one that already exists keeps the objects it made.
ProgramStructure *(*Converter::createProgramStructure)() = defaultCreateProgramStructure;
ConversionContext *(*Converter::createConversionContext)() = defaultCreateConversionContext;

Converter::Converter() {
    setName("Converter");
    // The structure comes first because the context hangs off it and the passes below take its
    // pointer. Clearing the context resets the block references, also when an installed factory
    // returns a context of its own class.
    structure = createProgramStructure();
    structure->conversionContext = createConversionContext();
    structure->conversionContext->clear();
    structure->populateOutputNames();
    // The passes run in the order listed. Discovery must precede the three analyses that look
    // names up, the table pass needs the finished control and parser graphs, and the Rewriter
    // needs all of them. The passes after it no longer see a V1Program, so a new pass over P4_14
    // nodes belongs before it.
    addPasses({
        new DetectDuplicates(),
        new DoConstantFolding(nullptr, nullptr, true, nullptr),
        new CheckHeaderTypes(),
        new AdjustLengths(),
        new TypeCheck(),
        new DiscoverStructure(structure),
        new FindRecirculated(structure),
        new ComputeCallGraph(structure),
        new ComputeTableCallGraph(structure),
        new Rewriter(structure),
        new FixExtracts(structure),
        new FixMultiEntryPoint(structure),
        new MoveIntrinsicMetadata(structure),
        new RemoveLengthAnnotations(),
    });
}

Visitor::profile_t Converter::init_apply(const IR::Node *root) {
    // The conversion starts from P4_14 nodes, so any other root is treated as an internal error
    // before a pass has run, rather than as a mistake in the user's program.
    if (!root->is<IR::V1Program>())
        INTERNAL_BUG("Converter only accepts IR::Globals, not %1%", root);
    return PassManager::init_apply(root);
}

}  // namespace P4V1
}  // namespace P4
