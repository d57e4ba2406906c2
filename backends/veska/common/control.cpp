#include "backends/veska/common/control.h"

#include <map>
#include <string>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/action.h"
#include "backends/veska/common/directMeterColour.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/extern.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/enumInstance.h"
#include "frontends/p4/leftOutDefaults.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::VESKA {

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;
using Util::JsonValue;

namespace {

/// Refuses the type of a table's implementation at the property that names
/// the instance, where the program went wrong; the type follows.
void unexpectedImplementation(const IR::PathExpression *property, const IR::Type *type) {
    error(ErrorType::ERR_UNEXPECTED, "%2%: unexpected type for implementation", property, type);
}

const IR::Type *baseType(const IR::Type *type) {
    if (const auto *sc = type->to<IR::Type_SpecializedCanonical>()) return sc->baseType;
    return type;
}

const IR::Type_Extern *externType(const IR::Type *type) {
    return type ? baseType(type)->to<IR::Type_Extern>() : nullptr;
}

int asInt(const IR::Constant *constant) {
    if (constant->fitsInt()) return static_cast<int>(constant->value);
    error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
    return constant->value < 0 ? INT_MIN : INT_MAX;
}

const IR::Expression *propertyExpression(const IR::Property *property) {
    const auto *value = property->value->to<IR::ExpressionValue>();
    return value ? value->expression : nullptr;
}

/// The bits of a key of `type`; an error is held in a field of its own width.
int keyWidth(const IR::Type *type) {
    return type->is<IR::Type_Error>() ? errorFieldWidth : type->width_bits();
}

unsigned bytesOf(const IR::Type *type) {
    int width = keyWidth(type);
    return width <= 0 ? 0 : static_cast<unsigned>(width + 7) / 8;
}

/// Whether parameter `index` of `action` is one the action converter
/// refuses: an argument for it only repeats that error.
bool refusedParameter(const TypeMap *typeMap, const IR::P4Action *action, size_t index) {
    const auto &parameters = action->parameters->parameters;
    if (index >= parameters.size()) return false;
    const auto *type = typeMap->getType(parameters.at(index), false);
    return type != nullptr && !ActionConverter::takesParameterOf(type);
}

/// Whether `call` of `action` leaves out a parameter that has a default
/// value, and is refused: the front end puts the value in (or refuses the
/// call when the pass that does so is excluded), but a program read from IR
/// JSON may still hold one, and the loader wants every parameter's datum.
bool refusedLeftOutDefault(const IR::P4Action *action, const IR::MethodCallExpression *call) {
    const auto &parameters = action->parameters->parameters;
    for (size_t i = call->arguments->size(); i < parameters.size(); i++) {
        if (parameters.at(i)->defaultValue == nullptr) continue;
        refuseLeftOutDefault(call);
        return true;
    }
    return false;
}

/// Argument `index` of a call of `action`, as the target's loader reads
/// action data: a negative value of a signed parameter is written as its
/// bits at the parameter's width, since the loader cannot print a negative
/// number in hexadecimal.
cstring actionDatum(const TypeMap *typeMap, const IR::P4Action *action, size_t index,
                    const IR::Constant *value) {
    if (value->value >= 0) return stringRepr(value->value, 0);
    const IR::Type *type = value->type;
    const auto &parameters = action->parameters->parameters;
    if (index < parameters.size())
        if (const auto *declared = typeMap->getType(parameters.at(index), false)) type = declared;
    const auto *bits = type ? type->to<IR::Type_Bits>() : nullptr;
    if (bits == nullptr) return stringRepr(value->value, 0);
    return stringRepr(Util::twosComplement(value->value, static_cast<unsigned>(bits->size)), 0);
}

/// Whether `ext` is the extern named `name` by one architecture or
/// `otherName` by the other (direct_counter, DirectCounter).
bool isExternNamed(const IR::Type_Extern *ext, cstring name, cstring otherName) {
    return ext != nullptr && (ext->name.name == name || ext->name.name == otherName);
}

/// The actions that `table` lists, each once.
std::vector<const IR::P4Action *> listedActions(ConversionContext *ctx, const IR::P4Table *table) {
    std::vector<const IR::P4Action *> actions;
    const auto *list = table->getActionList();
    if (list == nullptr) return actions;
    std::set<const IR::P4Action *> seen;
    for (const auto *element : list->actionList) {
        const auto *call = element->expression->to<IR::MethodCallExpression>();
        const auto *path = (call ? call->method : element->expression)->to<IR::PathExpression>();
        const auto *declaration = path ? ctx->refMap->getDeclaration(path->path, false) : nullptr;
        const auto *action = declaration ? declaration->to<IR::P4Action>() : nullptr;
        if (action != nullptr && seen.insert(action).second) actions.push_back(action);
    }
    return actions;
}

/// Reports each direct meter that an action of `table` executes while
/// another table or none owns it: the target runs a direct meter on a hit
/// of its own table only, so in `table` the call would write no colour and
/// the program would read whatever the field held. Likewise each direct
/// counter that an action of `table` counts while another table or none
/// owns it: the target counts a direct counter on a hit of its own table
/// only, so the call would count nothing.
class ForeignDirectCalls : public Inspector {
    ConversionContext *ctx;
    const IR::P4Table *table;
    const IR::P4Action *action;

    /// A call in `table` of the direct `kind` ("meter", "counter") that
    /// `owner` owns, which `verb` ("execute", "count") names.
    void foreign(const IR::MethodCallExpression *call, const ExternMethod *method,
                 const IR::P4Table *owner, const char *kind, const char *verb) const {
        // A hidden table is the compiler's, made for a statement outside
        // any table: the program knows no such name. Where that statement
        // calls an action of the program, the call is what is at fault.
        if (isHidden(table) && !isHidden(action)) {
            const auto *property =
                tableProperty(table, IR::TableProperties::defaultActionPropertyName, cstring());
            const auto *value =
                property ? property->value->to<IR::ExpressionValue>() : nullptr;
            // Quoted as written: the call's arguments may have changed since.
            const Util::SourceInfo &where = value ? value->expression->srcInfo : table->srcInfo;
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%%2%: action %3% %4%s direct %5% %6%, which belongs to table %7%: the "
                  "action can run only as an action of that table, not called directly%8%",
                  where, where.toBriefSourceFragment(), action->externalName(), verb, kind,
                  method->object->controlPlaneName(), owner->controlPlaneName(), call->srcInfo);
        } else if (isHidden(table)) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: direct %2% %3% belongs to table %4%; only the actions of that table "
                  "can %5% it",
                  call, kind, method->object->controlPlaneName(), owner->controlPlaneName(),
                  verb);
        } else {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: direct %2% %3% belongs to table %4%; table %5% cannot %6% it", call,
                  kind, method->object->controlPlaneName(), owner->controlPlaneName(),
                  table->controlPlaneName(), verb);
        }
    }

    void counted(const IR::MethodCallExpression *call, const ExternMethod *method) const {
        auto &owners = ctx->structure->directCounterTables;
        auto found = owners.find(method->object->controlPlaneName());
        if (found == owners.end()) {
            error(ErrorType::ERR_INVALID,
                  "%1%: direct counter %2% belongs to no table: name it in the "
                  "pna_direct_counter property of the table whose actions count it",
                  call, method->object->controlPlaneName());
            return;
        }
        const auto *owner = found->second;
        // Only a hit of the owner counts: an action that the owner lists as
        // well as `table` counts on the owner's hits but not on those of
        // `table`, and one called outside any table (the compiler's table
        // for the call) on none.
        if (owner == table) return;
        foreign(call, method, owner, "counter", "count");
    }

 public:
    ForeignDirectCalls(ConversionContext *ctx, const IR::P4Table *table,
                       const IR::P4Action *action)
        : ctx(ctx), table(table), action(action) {}
    void postorder(const IR::MethodCallExpression *call) override {
        auto *instance = MethodInstance::resolve(call, ctx->refMap, ctx->typeMap);
        const auto *method = instance ? instance->to<ExternMethod>() : nullptr;
        if (method == nullptr) return;
        cstring type = method->originalExternType->name.name;
        cstring name = method->method->name.name;
        if (type == "DirectCounter" && name == "count") {
            counted(call, method);
            return;
        }
        if (type != "DirectMeter" || name != "execute") return;
        const auto *info = ctx->structure->directMeterMap.getInfo(method->object);
        if (info == nullptr || info->table == nullptr) {
            // Without a table the target never runs it: the colour would be
            // whatever the field held.
            error(ErrorType::ERR_INVALID,
                  "%1%: direct meter %2% belongs to no table: name it in the "
                  "pna_direct_meter property of the table whose actions execute it",
                  call, method->object->controlPlaneName());
            return;
        }
        if (info->table == table) return;
        foreign(call, method, info->table, "meter", "execute");
    }

    static void check(ConversionContext *ctx, const IR::P4Table *table) {
        for (const auto *action : listedActions(ctx, table)) {
            ForeignDirectCalls inspector(ctx, table, action);
            action->body->apply(inspector);
        }
    }
};

}  // namespace

const IR::Property *tableProperty(const IR::P4Table *table, cstring name, cstring pnaName) {
    // The architecture's own property decides: the other is warned about as
    // unknown, and the P4Info does not see it, so neither does the NIC.
    const IR::IDeclaration *decl =
        table->properties->properties.getDeclaration(pnaName.isNull() ? name : pnaName);
    return decl ? decl->to<IR::Property>() : nullptr;
}

// ------------------------------------------------------------ selector check

template <Standard::Arch arch>
bool SharedActionSelectorCheck<arch>::checkSameKeyExpr(const IR::Expression *e0,
                                                       const IR::Expression *e1) {
    if (e0->node_type_name() != e1->node_type_name()) return false;
    if (const auto *p0 = e0->to<IR::PathExpression>()) {
        const auto *p1 = e1->to<IR::PathExpression>();
        return p0->path->name.name == p1->path->name.name &&
               p0->path->absolute == p1->path->absolute;
    }
    if (const auto *m0 = e0->to<IR::Member>()) {
        const auto *m1 = e1->to<IR::Member>();
        return checkSameKeyExpr(m0->expr, m1->expr) && m0->member.name == m1->member.name;
    }
    // Equivalence, not equality: two literals written alike at two places of
    // the program differ in their positions.
    if (e0->is<IR::Literal>()) return e0->equiv(*e1);
    if (const auto *a0 = e0->to<IR::ArrayIndex>()) {
        const auto *a1 = e1->to<IR::ArrayIndex>();
        return checkSameKeyExpr(a0->left, a1->left) && checkSameKeyExpr(a0->right, a1->right);
    }
    return false;
}

namespace {

cstring matchKindName(const ReferenceMap *refMap, const IR::KeyElement *element) {
    const auto *decl = refMap->getDeclaration(element->matchType->path, false);
    INTERNAL_CHECK(decl != nullptr && decl->is<IR::Declaration_ID>(),
                   "%1%: could not find declaration", element->matchType);
    return decl->getName().name;
}

}  // namespace

template <Standard::Arch arch>
bool SharedActionSelectorCheck<arch>::preorder(const IR::P4Table *table) {
    const auto *implementation =
        tableProperty(table, "implementation"_cs, "pna_implementation"_cs);
    if (implementation == nullptr) return false;
    const auto *expression = propertyExpression(implementation);
    if (expression == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected expression for property", implementation);
        return false;
    }
    const auto *path = expression->to<IR::PathExpression>();
    if (path == nullptr) return false;
    const auto *decl = refMap->getDeclaration(path->path, true);
    const auto *instance = decl->to<IR::Declaration_Instance>();
    if (instance == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected a reference to an instance", path);
        return false;
    }
    const auto *type = typeMap->getType(expression, true);
    const auto *ext = externType(type);
    if (ext == nullptr) {
        unexpectedImplementation(path, type);
        return false;
    }
    if (ext->name.name != "ActionSelector") return false;
    std::vector<const IR::Expression *> inputs;
    if (const auto *key = table->getKey()) {
        for (const auto *element : key->keyElements)
            if (matchKindName(refMap, element) == MatchImplementation::selectorMatchTypeName)
                inputs.push_back(element->expression);
    }
    auto found = ctx->selectorInputs.find(instance);
    if (found == ctx->selectorInputs.end()) {
        ctx->selectorInputs.emplace(instance, inputs);
        return false;
    }
    const auto &recorded = found->second;
    bool same = recorded.size() == inputs.size();
    for (size_t i = 0; same && i < inputs.size(); i++)
        same = checkSameKeyExpr(recorded[i], inputs[i]);
    if (!same)
        error(ErrorType::ERR_INVALID,
              "Action selector %1% is used by multiple tables with different selector inputs",
              instance);
    return false;
}

// ------------------------------------------------------------ control

template <Standard::Arch arch>
ControlConverter<arch>::ControlConverter(ConversionContext *ctx, cstring name, bool emitExterns)
    : ctx(ctx), name(name), corelib(P4CoreLibrary::instance()), emitExterns(emitExterns) {
    setName("ControlConverter");
}

template <Standard::Arch arch>
bool ControlConverter<arch>::preorder(const IR::P4Control *control) {
    auto *result = new JsonObject();
    result->emplace("name", name);
    result->emplace("id", nextId("control"_cs));
    result->emplace_non_null("source_info"_cs, control->sourceInfoJsonObj());

    auto *cfg = new CFG();
    cfg->build(control, ctx->refMap, ctx->typeMap);
    if (!cfg->checkImplementable()) return false;

    const auto &start = cfg->entryNode->successors.edges;
    if (start.empty()) {
        result->emplace("init_table", static_cast<IJson *>(nullptr));
    } else {
        INTERNAL_CHECK(start.size() == 1, "Expected 1 start node for %1%", control);
        result->emplace("init_table", nodeName((*start.begin())->endpoint));
    }
    auto *tables = mkArrayField(result, "tables"_cs);
    auto *actionProfiles = mkArrayField(result, "action_profiles"_cs);
    auto *conditionals = mkArrayField(result, "conditionals"_cs);
    ctx->actionProfiles = actionProfiles;

    SharedActionSelectorCheck<arch> selectorCheck(ctx);
    control->apply(selectorCheck);

    std::set<const IR::P4Table *> written;
    std::vector<const IR::P4Table *> converted;
    for (auto *node : cfg->nodes) {
        if (auto *tableNode = node->to<CFG::TableNode>()) {
            if (!written.insert(tableNode->table).second) continue;
            converted.push_back(tableNode->table);
            auto *table = convertTable(tableNode, actionProfiles);
            if (errorCount() > 0) return false;
            tables->append(table);
        } else if (auto *ifNode = node->to<CFG::IfNode>()) {
            auto *conditional = convertIf(ifNode);
            if (errorCount() > 0) return false;
            conditionals->append(conditional);
        }
    }

    // Every table of the control is converted, so each direct meter and
    // counter knows its own.
    for (const auto *table : converted) ForeignDirectCalls::check(ctx, table);
    if (errorCount() > 0) return false;
    convertLocalInstances(ctx, control->controlLocals, emitExterns, true);
    for (const auto &[source, table, meter] : meteredTables)
        recodeDirectMeterColour(ctx, ctx->structure->directMeterMap.getInfo(meter)->destinationField,
                                source, table, result);
    meteredTables.clear();
    ctx->json->pipelines->append(result);
    return false;
}

template <Standard::Arch arch>
JsonObject *ControlConverter<arch>::convertIf(const CFG::IfNode *node) {
    auto *result = new JsonObject();
    result->emplace("name", node->name);
    result->emplace("id", nextId("conditionals"_cs));
    const auto *condition = node->statement->condition;
    result->emplace_non_null("source_info"_cs, condition->sourceInfoJsonObj());
    auto *expression = ctx->conv->convert(condition, true, false, false);
    INTERNAL_CHECK(expression != nullptr, "Null j");
    result->emplace("expression", expression);
    for (const auto *edge : node->successors.edges) {
        const char *key = edge->boolValue() ? "true_next" : "false_next";
        if (result->find(key) == result->end()) result->emplace(key, nodeName(edge->endpoint));
    }
    return result;
}

template <Standard::Arch arch>
cstring ControlConverter<arch>::getKeyMatchType(const IR::KeyElement *element) {
    const auto *decl = ctx->refMap->getDeclaration(element->matchType->path, false);
    INTERNAL_CHECK(decl != nullptr && decl->is<IR::Declaration_ID>(),
                   "%1%: could not find declaration", element->matchType);
    cstring kind = decl->getName().name;
    if (kind == corelib.exactMatch.name || kind == corelib.ternaryMatch.name ||
        kind == corelib.lpmMatch.name)
        return kind;
    // Of the kinds a program declares, the NIC runs only those of the
    // architecture; it stops on a table with any other.
    if (ctx->structure->matchKinds.count(kind) &&
        (kind == MatchImplementation::rangeMatchTypeName ||
         kind == MatchImplementation::optionalMatchTypeName ||
         kind == MatchImplementation::selectorMatchTypeName))
        return kind;
    error(ErrorType::ERR_UNSUPPORTED, "%1%: match type not supported on this target",
          decl->getNode());
    return "invalid"_cs;
}

template <Standard::Arch arch>
bool ControlConverter<arch>::handleTableImplementation(const IR::P4Table *p4table,
                                                       const IR::Property *implementation,
                                                       const IR::Key *key, JsonObject *table,
                                                       JsonArray *actionProfiles) {
    if (implementation == nullptr) {
        table->emplace("type", "simple");
        return true;
    }
    const auto *expression = propertyExpression(implementation);
    if (expression == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected expression for property", implementation);
        return false;
    }
    if (const auto *cc = expression->to<IR::ConstructorCallExpression>()) {
        auto *ctor = ConstructorCall::resolve(cc, ctx->refMap, ctx->typeMap);
        const auto *ecc = ctor->to<ExternConstructorCall>();
        if (ecc == nullptr) {
            error(ErrorType::ERR_EXPECTED, "%1%: expected extern object for property",
                  implementation);
            return false;
        }
        cstring profileName = findAnnotation(implementation, IR::Annotation::nameAnnotation)
                                  ? implementation->controlPlaneName()
                                  : ctx->refMap->newName("action_profile");
        ctx->claimName("action_profiles"_cs, profileName, implementation, p4table);
        auto *profile = new JsonObject();
        profile->emplace("name", profileName);
        profile->emplace("id", nextId("action_profiles"_cs));
        profile->emplace_non_null("source_info"_cs, cc->sourceInfoJsonObj());
        actionProfiles->append(profile);
        auto sizeArgument = [&](size_t index) -> int {
            const auto *arg = cc->arguments->at(index)->expression;
            if (const auto *constant = arg->to<IR::Constant>()) return asInt(constant);
            error(ErrorType::ERR_EXPECTED, "%1% must be a constant", arg);
            return 0;
        };
        bool simple = true;
        cstring typeName = ecc->type->name.name;
        if (typeName == "ActionSelector") {
            INTERNAL_CHECK(cc->arguments->size() == 3, "%1%: expected 3 arguments", cc);
            table->emplace("type", "indirect_ws");
            auto *selector = new JsonObject();
            profile->emplace("selector", selector);
            profile->emplace("max_size", sizeArgument(1));
            const auto *algorithm = cc->arguments->at(0)->expression;
            // Written as a declared selector's is: the target knows its own
            // names of the algorithms, not the architecture's members.
            if (auto *member = EnumInstance::resolve(algorithm, ctx->typeMap)) {
                cstring algo = ExternConverter::architectureHashAlgorithm(member->name.name);
                if (algo.isNullOrEmpty())
                    error(ErrorType::ERR_UNSUPPORTED,
                          "%1%: unsupported hash algorithm for action selector", algorithm);
                else
                    selector->emplace("algo", ExternConverter::convertHashAlgorithm(algo));
            } else
                error(ErrorType::ERR_EXPECTED, "%1%: hash must be a constant on this target",
                      algorithm);
            auto *input = mkArrayField(selector, "input"_cs);
            if (key != nullptr) {
                for (const auto *element : key->keyElements)
                    if (matchKindName(ctx->refMap, element) ==
                        MatchImplementation::selectorMatchTypeName)
                        input->append(ctx->conv->convertSelectorInput(element->expression));
            }
            simple = false;
        } else if (typeName == "ActionProfile") {
            table->emplace("type", "indirect");
            profile->emplace("max_size", sizeArgument(0));
            simple = false;
        } else {
            error(ErrorType::ERR_UNEXPECTED, "%1%: expected value for property",
                  implementation->value);
        }
        table->emplace("action_profile", profileName);
        return simple;
    }
    if (const auto *path = expression->to<IR::PathExpression>()) {
        const auto *decl = ctx->refMap->getDeclaration(path->path, true);
        const auto *instance = decl->to<IR::Declaration_Instance>();
        if (instance == nullptr) {
            error(ErrorType::ERR_EXPECTED, "%1%: expected a reference to an instance", path);
            return false;
        }
        cstring profileName = instance->controlPlaneName();
        const auto *type = ctx->typeMap->getType(expression, true);
        const auto *ext = externType(type);
        if (ext == nullptr) {
            unexpectedImplementation(path, type);
            return false;
        }
        if (ext->name.name == "ActionProfile") {
            table->emplace("type", "indirect");
        } else if (ext->name.name == "ActionSelector") {
            table->emplace("type", "indirect_ws");
        } else {
            unexpectedImplementation(path, type);
            return false;
        }
        if (ctx->toplevel != nullptr) {
            auto found = ctx->toplevel->constantValue.find(instance);
            if (found != ctx->toplevel->constantValue.end() && found->second != nullptr) {
                const auto *eb = found->second->to<IR::ExternBlock>();
                INTERNAL_CHECK(eb != nullptr, "Not an extern block?");
                ExternConverter::cvtExternInstance(ctx, instance, eb, emitExterns);
            }
        }
        table->emplace("action_profile", profileName);
        return false;
    }
    error(ErrorType::ERR_UNEXPECTED, "%1%: unexpected value for property", expression);
    return false;
}

template <Standard::Arch arch>
unsigned ControlConverter<arch>::tableSize(const IR::P4Table *table) {
    int size = 0;
    if (const auto *property = tableProperty(table, IR::TableProperties::sizePropertyName,
                                             cstring())) {
        const auto *expression = propertyExpression(property);
        if (expression == nullptr) {
            error(ErrorType::ERR_EXPECTED, "%1%: expected a number", property);
        } else if (const auto *constant = expression->to<IR::Constant>()) {
            if (constant->value < 0)
                error(ErrorType::ERR_INVALID, "%1%: table size must not be negative", property);
            else
                size = asInt(constant);
        } else {
            error(ErrorType::ERR_EXPECTED, "%1% must be a constant", property);
        }
    }
    if (const auto *property = tableProperty(table, IR::TableProperties::entriesPropertyName,
                                             cstring())) {
        if (const auto *entries = property->value->to<IR::EntriesList>()) {
            int count = static_cast<int>(entries->entries.size());
            if (property->isConstant) {
                size = count;
            } else {
                // The control plane may add to entries that are not constant.
                if (size == 0) size = TableAttributes::defaultTableSize;
                if (size < count) size = count;
            }
        } else {
            error(ErrorType::ERR_INVALID, "%1%: must be a list of entries", property);
        }
    }
    if (size == 0) size = TableAttributes::defaultTableSize;
    return static_cast<unsigned>(size);
}

template <Standard::Arch arch>
bool ControlConverter<arch>::convertCounters(const IR::P4Table *table, JsonObject *result) {
    const auto *property = tableProperty(table, "counters"_cs, "pna_direct_counter"_cs);
    if (property == nullptr) {
        result->emplace("with_counters", false);
        return true;
    }
    const auto *expression = propertyExpression(property);
    if (expression == nullptr) {
        result->emplace("with_counters", true);
        return true;
    }
    if (const auto *cc = expression->to<IR::ConstructorCallExpression>()) {
        const auto *type = ctx->typeMap->getType(cc, true);
        const auto *ext = externType(type);
        if (ext == nullptr) {
            error(ErrorType::ERR_UNEXPECTED, "%1%: Unexpected type %2% for property. Must be extern.",
                  property, type);
            return false;
        }
        bool direct = isExternNamed(ext, "direct_counter"_cs, "DirectCounter"_cs);
        if (!direct && !isExternNamed(ext, "counter"_cs, "Counter"_cs)) {
            error(ErrorType::ERR_UNEXPECTED,
                  "%1%: Unexpected type %2% for property. Must be 'counter' or 'direct_counter'.",
                  property, type);
            return false;
        }
        // An indirect counter made here would count nothing, as one named
        // here: the table binds no counter of its own to it.
        if (!direct) {
            error(ErrorType::ERR_UNEXPECTED, "%1%: Unexpected type %2% for property", property,
                  cc->constructedType);
            return false;
        }
        cstring name = property->controlPlaneName("counter"_cs);
        // A controller tells direct counters apart by name: a second counter
        // made in place without a name of its own gets a new one.
        if (const auto *written = findAnnotation(property, IR::Annotation::nameAnnotation);
            written == nullptr || !written->srcInfo.isValid()) {
            auto taken = [&](cstring candidate) {
                for (const auto *other : *ctx->json->counter_arrays) {
                    const auto *used = other->to<JsonObject>()->getAs<Util::JsonValue>("name");
                    if (used != nullptr && used->getString() == candidate) return true;
                }
                return false;
            };
            // The program's names do not hold the default one: the first
            // new name can be it.
            for (cstring base = name; taken(name);) name = ctx->refMap->newName(base.string_view());
        } else if (!ctx->claimDirectName("counter_arrays"_cs, name, property, table)) {
            return false;
        }
        auto *counter = new JsonObject();
        counter->emplace("name", name);
        counter->emplace("id", nextId("counter_arrays"_cs));
        counter->emplace_non_null("source_info"_cs, property->sourceInfoJsonObj());
        counter->emplace("is_direct", true);
        counter->emplace("binding", table->controlPlaneName());
        ctx->json->counter_arrays->append(counter);
        result->emplace("with_counters", true);
        return true;
    }
    if (const auto *path = expression->to<IR::PathExpression>()) {
        const auto *decl = ctx->refMap->getDeclaration(path->path, true);
        const auto *instance = decl->to<IR::Declaration_Instance>();
        if (instance == nullptr) {
            error(ErrorType::ERR_EXPECTED, "%1%: expected an instance", decl->getNode());
            return false;
        }
        // An indirect counter named here would count nothing: the table
        // binds no counter of its own to it.
        if (!isExternNamed(externType(ctx->typeMap->getType(expression, true)),
                           "direct_counter"_cs, "DirectCounter"_cs)) {
            error(ErrorType::ERR_UNEXPECTED, "%1%: Unexpected type %2% for property", property,
                  instance->type);
            return false;
        }
        cstring counterName = instance->controlPlaneName();
        LOG3("Looking up " << counterName);
        // Two counters under one name are not one counter on two tables.
        if (!ctx->claimName("direct counters"_cs, counterName, decl->getNode())) return false;
        auto &tables = ctx->structure->directCounterTables;
        auto found = tables.find(counterName);
        if (found != tables.end()) {
            error(ErrorType::ERR_INVALID,
                  "%1%: Direct counters cannot be attached to multiple tables %2% and %3%",
                  decl->getNode(), found->second, table);
            return false;
        }
        tables.emplace(counterName, table);
        result->emplace("with_counters", true);
        return true;
    }
    error(ErrorType::ERR_EXPECTED, "%1%: expected a counter", property);
    result->emplace("with_counters", true);
    return true;
}

namespace {

/// Reports the value `expression` of the property pna_idle_timeout,
/// quoted as the property writes it: a member of another enumeration is
/// its number by now, and keeps the position of its type's name only.
void wrongIdleTimeout(const IR::Expression *expression, const IR::Property *property) {
    const auto &range = property->value->srcInfo.isValid() ? property->value->srcInfo
                                                           : expression->srcInfo;
    errorQuoting(ErrorType::ERR_EXPECTED,
                 "%1%%2%: expected a member of PNA_IdleTimeout_t (NO_TIMEOUT, NOTIFY_CONTROL or "
                 "AUTO_DELETE)",
                 expression, range, Util::writtenText(range));
}

}  // namespace

template <Standard::Arch arch>
void ControlConverter<arch>::convertTimeout(const IR::P4Table *table, JsonObject *result) {
    bool timeout = false;
    if (const auto *property = tableProperty(table, "support_timeout"_cs, "pna_idle_timeout"_cs)) {
        const auto *expression = propertyExpression(property);
        // The architecture's property takes its modes only, as its P4Runtime
        // description does; a Boolean is the v1model property's.
        const bool modes = property->name.name == "pna_idle_timeout";
        if (expression == nullptr) {
            error(ErrorType::ERR_EXPECTED, "%1%: expected a Boolean", property);
        } else if (modes && !expression->is<IR::Member>()) {
            wrongIdleTimeout(expression, property);
        } else if (const auto *literal = expression->to<IR::BoolLiteral>()) {
            timeout = literal->value;
        } else if (auto *member = EnumInstance::resolve(expression, ctx->typeMap);
                   member && member->type->to<IR::Type_Enum>() &&
                   member->type->to<IR::Type_Enum>()->name.name == "PNA_IdleTimeout_t") {
            // The architecture's idle-timeout modes: any but NO_TIMEOUT needs
            // the target's timeout support.
            timeout = member->name.name != "NO_TIMEOUT";
        } else if (modes) {
            wrongIdleTimeout(expression, property);
        } else {
            error(ErrorType::ERR_EXPECTED, "%1%: must true/false", property);
        }
    }
    result->emplace("support_timeout", timeout);
}

template <Standard::Arch arch>
bool ControlConverter<arch>::convertMeters(const IR::P4Table *table, JsonObject *result) {
    const auto *property = tableProperty(table, "meters"_cs, "pna_direct_meter"_cs);
    if (property == nullptr) {
        result->emplace("direct_meters", static_cast<IJson *>(nullptr));
        return true;
    }
    const auto *expression = propertyExpression(property);
    if (expression == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected a meter", property);
        return true;
    }
    const auto *path = expression->to<IR::PathExpression>();
    if (path == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected a reference to a meter declaration",
              expression);
        return true;
    }
    const auto *decl = ctx->refMap->getDeclaration(path->path, true);
    const auto *type = ctx->typeMap->getType(expression, true);
    if (!isExternNamed(externType(type), "direct_meter"_cs, "DirectMeter"_cs)) {
        error(ErrorType::ERR_UNEXPECTED, "%1%: Unexpected type %2% for property", property, type);
        return false;
    }
    const auto *instance = decl->to<IR::Declaration_Instance>();
    if (instance == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected an instance", decl->getNode());
        return false;
    }
    auto &meters = ctx->structure->directMeterMap;
    meters.setTable(decl, table);
    // Actions are converted before controls, so every destination is known:
    // a meter whose colour no action takes has nowhere to write it, and
    // metering that nobody reads changes nothing.
    if (meters.getInfo(decl)->destinationField == nullptr) {
        // A "noWarn" of "unused" on the table, on the meter or around them
        // silences it.
        if (warning_enabled(ErrorType::WARN_UNUSED) && !silences(table, ErrorType::WARN_UNUSED) &&
            !silences(instance, ErrorType::WARN_UNUSED))
            warning(ErrorType::WARN_UNUSED,
                    "%1%: no action takes the colour of direct meter %2%; the meter is left out",
                    table, decl);
        result->emplace("direct_meters", static_cast<IJson *>(nullptr));
        return true;
    }
    auto *size = result->getAs<JsonValue>("max_size");
    meters.setSize(decl, size ? static_cast<unsigned>(size->getIntValue()) : 0);
    result->emplace("direct_meters", instance->controlPlaneName());
    meteredTables.push_back({table, result, decl});
    return true;
}

template <Standard::Arch arch>
JsonObject *ControlConverter<arch>::convertTable(const CFG::TableNode *node,
                                                 JsonArray *actionProfiles) {
    const auto *table = node->table;
    auto *conv = ctx->conv;
    LOG3("Processing " << table);
    // Tables, conditionals and action calls share one namespace in the file.
    ctx->claimName("tables"_cs, table->controlPlaneName(), table);
    auto *result = new JsonObject();
    result->emplace("name", table->controlPlaneName());
    result->emplace("id", nextId("tables"_cs));
    result->emplace_non_null("source_info"_cs, table->sourceInfoJsonObj());

    cstring tableMatchType = corelib.exactMatch.name;
    const auto *key = table->getKey();
    auto *keyArray = mkArrayField(result, "key"_cs);
    conv->simpleExpressionsOnly = true;
    unsigned lpmCount = 0;
    if (key != nullptr) {
        for (const auto *element : key->keyElements) {
            const auto *expression = element->expression;
            const auto *type = ctx->typeMap->getType(expression, true);
            if (!type->is<IR::Type_Bits>() && !type->is<IR::Type_Boolean>() &&
                !type->is<IR::Type_Error>())
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: unsupporded key type %2%. Supported key types are be bit<> or "
                      "boolean, or error.",
                      expression, type);
            cstring matchType = getKeyMatchType(element);
            if (matchType == MatchImplementation::selectorMatchTypeName) continue;
            if (matchType == corelib.lpmMatch.name && ++lpmCount > 1)
                error(ErrorType::ERR_UNSUPPORTED, "multiple LPM keys in table %1% not supported",
                      table);
            if (matchType == MatchImplementation::rangeMatchTypeName) {
                tableMatchType = matchType;
            } else if (matchType == corelib.ternaryMatch.name ||
                       matchType == MatchImplementation::optionalMatchTypeName) {
                if (tableMatchType != MatchImplementation::rangeMatchTypeName)
                    tableMatchType = corelib.ternaryMatch.name;
            } else if (matchType == corelib.lpmMatch.name &&
                       tableMatchType == corelib.exactMatch.name) {
                tableMatchType = matchType;
            }

            big_int mask = 0;
            const IR::Expression *target = expression;
            if (const auto *band = expression->to<IR::BAnd>()) {
                if (const auto *constant = band->right->to<IR::Constant>()) {
                    mask = constant->value;
                    target = band->left;
                } else if (const auto *constant = band->left->to<IR::Constant>()) {
                    mask = constant->value;
                    target = band->right;
                } else {
                    error(ErrorType::ERR_EXPECTED, "%1% must be a constant", expression);
                }
            } else if (const auto *slice = expression->to<IR::Slice>()) {
                mask = Util::maskFromSlice(slice->getH(), slice->getL());
                target = slice->e0;
            }

            auto *keyElement = new JsonObject();
            keyElement->emplace("match_type", matchType == MatchImplementation::optionalMatchTypeName
                                                  ? corelib.ternaryMatch.name
                                                  : matchType);
            if (const auto *nameAnnotation =
                    findAnnotation(element, IR::Annotation::nameAnnotation)) {
                const auto &exprs = nameAnnotation->getExpr();
                INTERNAL_CHECK(exprs.size() == 1, "%1%: expected 1 name", nameAnnotation);
                const auto *text = exprs.at(0)->to<IR::StringLiteral>();
                INTERNAL_CHECK(text != nullptr, "%1%: expected a string", nameAnnotation);
                keyElement->emplace("name", text->value);
            }
            auto *converted = conv->convert(target, true, true, false);
            IJson *value = nullptr;
            if (auto *object = converted ? converted->to<JsonObject>() : nullptr) {
                auto found = object->find("value");
                if (found != object->end()) value = found->second;
                // SimplifyKey normally moves a constant key into a variable; the NIC reads a
                // key only from a field, so a constant left in place cannot be written.
                auto kind = object->find("type");
                const auto *kindText =
                    kind != object->end() ? kind->second->to<JsonValue>() : nullptr;
                // Placed at the key as written: a named constant's value stands at its
                // declaration.
                if (kindText && (*kindText == "hexstr" || *kindText == "bool"))
                    Util::errorQuoting(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                                       "%1%%2%: a constant key element is not supported on this "
                                       "target",
                                       target, element->srcInfo,
                                       Util::writtenText(element->srcInfo));
            }
            keyElement->emplace("target", value);
            if (mask != 0) {
                // A signed key's mask (~8s0x0f) is written as the key's bits.
                const IR::Type *targetType = ctx->typeMap->getType(target, true);
                int width = ctx->typeMap->widthBits(targetType, target, false);
                if (mask < 0 && width > 0)
                    mask = Util::twosComplement(mask, static_cast<unsigned>(width));
                keyElement->emplace("mask", stringRepr(mask, bytesOf(targetType)));
            } else {
                keyElement->emplace("mask", static_cast<IJson *>(nullptr));
            }
            keyArray->append(keyElement);
        }
    }
    LOG3("table_match_type: " << tableMatchType);
    result->emplace("match_type", tableMatchType);
    conv->simpleExpressionsOnly = false;

    bool simple = handleTableImplementation(
        table, tableProperty(table, "implementation"_cs, "pna_implementation"_cs), key, result,
        actionProfiles);
    // A selector key feeds the table's action selector and is no key of the
    // table's own: without a selector it would be left out without a word.
    auto tableType = result->find("type"_cs);
    const auto *typeName =
        tableType != result->end() ? tableType->second->to<Util::JsonValue>() : nullptr;
    bool withSelector = typeName != nullptr && typeName->getString() == "indirect_ws";
    if (key != nullptr && !withSelector)
        for (const auto *element : key->keyElements)
            if (getKeyMatchType(element) == MatchImplementation::selectorMatchTypeName)
                errorAsWritten(ErrorType::ERR_EXPECTED,
                               "%1%%2%: a key of match kind selector needs an ActionSelector as "
                               "the table's implementation",
                               element->expression);

    result->emplace("max_size", tableSize(table));
    if (!convertCounters(table, result)) return result;
    convertTimeout(table, result);
    if (!convertMeters(table, result)) return result;

    auto *actionIds = mkArrayField(result, "action_ids"_cs);
    auto *actions = mkArrayField(result, "actions"_cs);
    ordered_map<cstring, cstring> actionNames;
    // The NIC tells a table's actions apart by their names.
    std::map<cstring, const IR::P4Action *> byJsonName;
    std::vector<std::pair<const IR::P4Action *, cstring>> reservedNamed;
    if (const auto *actionList = table->getActionList()) {
        for (const auto *element : actionList->actionList) {
            if (const auto *call = element->expression->to<IR::MethodCallExpression>();
                call && !call->arguments->empty())
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: actions in action list with arguments not supported", element);
            const auto *decl = ctx->refMap->getDeclaration(element->getPath(), true);
            const auto *action = decl->to<IR::P4Action>();
            INTERNAL_CHECK(action != nullptr, "%1%: should be an action name", element);
            auto found = ctx->structure->actionIds.find(action);
            INTERNAL_CHECK(found != ctx->structure->actionIds.end(), "Could not find id for %1%",
                           action);
            LOG3("look up id " << action << " " << found->second);
            cstring jsonName = actionJsonName(ctx->structure, action);
            if (jsonName == "__HIT__" || jsonName == "__MISS__")
                reservedNamed.push_back({action, jsonName});
            auto [named, fresh] = byJsonName.emplace(jsonName, action);
            if (!fresh && named->second != action) {
                // The program's own action is at fault, not the library's
                // NoAction that the front end listed after it.
                const IR::Node *at = action;
                const IR::Node *other = named->second;
                programNodeFirst(at, other);
                error(ErrorType::ERR_DUPLICATE, "%1%: conflicting control plane name: %2%", at,
                      other);
            }
            actionIds->append(new JsonValue(found->second));
            actions->append(jsonName);
            actionNames.emplace(action->name.name, jsonName);
        }
    }

    const CFG::Node *nextDestination = nullptr;
    const CFG::Node *defaultDestination = nullptr;
    bool hitMiss = false;
    for (const auto *edge : node->successors.edges) {
        if (edge->kind == CFG::EdgeKind::Unconditional) {
            nextDestination = edge->endpoint;
            LOG3("nextDestination " << edge->endpoint);
        } else if (edge->kind == CFG::EdgeKind::True || edge->kind == CFG::EdgeKind::False) {
            hitMiss = true;
            LOG3("hitmiss");
        } else if (edge->label == "default") {
            defaultDestination = edge->endpoint;
            LOG3("default " << edge->endpoint);
        }
    }
    // Keyed by action names, "next_tables" would hold a key the NIC reads
    // as a hit or a miss; keyed by hit and miss, the names do not show.
    if (!hitMiss) {
        for (const auto &[action, jsonName] : reservedNamed) {
            // Quote the name where the program wrote it: its own @name, or
            // the action's name when the front end gave the annotation. The
            // copy an inlined control brings has names of no place: the
            // action as written stands for them.
            const Util::IHasSourceInfo *at = &action->name;
            if (const auto *named = findAnnotation(action, IR::Annotation::nameAnnotation);
                named != nullptr && named->getExpr().size() == 1 &&
                named->getExpr(0)->srcInfo.isValid())
                at = named->getExpr(0);
            cstring written = at->getSourceInfo().isValid()
                                  ? cstring()
                                  : Util::writtenText(action->srcInfo);
            errorQuoting(ErrorType::ERR_INVALID,
                         "%1%%2%: an action of a table cannot be named %3% on this target, which "
                         "reserves that name for a table's successor on a %4%",
                         at, action->srcInfo, written, jsonName,
                         jsonName == "__HIT__" ? "hit" : "miss");
        }
    }
    IJson *defaultValue = nullptr;
    if (hitMiss) {
        result->emplace("base_default_next", static_cast<IJson *>(nullptr));
    } else {
        INTERNAL_CHECK(nextDestination != nullptr, "Could not find default destination for %1%",
                       node->invocation);
        result->emplace("base_default_next", nodeName(nextDestination));
        defaultValue = nodeName(defaultDestination ? defaultDestination : nextDestination);
    }
    auto *nextTables = new JsonObject();
    for (const auto *edge : node->successors.edges) {
        cstring label;
        if (edge->kind == CFG::EdgeKind::True) {
            label = "__HIT__"_cs;
        } else if (edge->kind == CFG::EdgeKind::False) {
            label = "__MISS__"_cs;
        } else if (edge->kind == CFG::EdgeKind::Label && edge->label != "default") {
            auto found = actionNames.find(edge->label);
            INTERNAL_CHECK(found != actionNames.end(), "%1%: not an action of %2%", edge->label,
                           table);
            label = found->second;
        } else {
            continue;
        }
        if (nextTables->find(label) == nextTables->end())
            nextTables->emplace(label, nodeName(edge->endpoint));
    }
    if (!hitMiss) {
        for (const auto &entry : actionNames)
            if (nextTables->find(entry.second) == nextTables->end())
                nextTables->emplace(entry.second, defaultValue);
    }
    result->emplace("next_tables", nextTables);

    if (const auto *property =
            tableProperty(table, IR::TableProperties::defaultActionPropertyName, cstring())) {
        if (!simple) {
            // The front end gives a table without a default action a NoAction
            // one at no position: leaving that out loses nothing the program
            // wrote. Entries are refused below.
            const auto *entries =
                tableProperty(table, IR::TableProperties::entriesPropertyName, cstring());
            if (property->srcInfo.isValid())
                warning(ErrorType::WARN_UNSUPPORTED,
                        "Target does not support default_action for %1% (due to action profiles)",
                        table);
            // The target takes entries on simple tables only: a table
            // without them would not do what the program says.
            if (entries != nullptr)
                error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                      "%1%: not supported on this target in a table with an action "
                      "profile or selector",
                      entries);
            return result;
        }
        const auto *expression = propertyExpression(property);
        if (expression == nullptr) {
            error(ErrorType::ERR_EXPECTED, "%1%: expected an action", property);
            return result;
        }
        const IR::P4Action *action = nullptr;
        const IR::Vector<IR::Argument> *arguments = nullptr;
        if (const auto *path = expression->to<IR::PathExpression>()) {
            const auto *decl = ctx->refMap->getDeclaration(path->path, true);
            action = decl->to<IR::P4Action>();
            INTERNAL_CHECK(action != nullptr, "%1%: should be an action name", expression);
        } else if (const auto *call = expression->to<IR::MethodCallExpression>()) {
            auto *instance = MethodInstance::resolve(call, ctx->refMap, ctx->typeMap);
            const auto *actionCall = instance ? instance->to<ActionCall>() : nullptr;
            INTERNAL_CHECK(actionCall != nullptr, "%1%: expected an action", expression);
            action = actionCall->action;
            arguments = call->arguments;
            refusedLeftOutDefault(action, call);
        } else {
            INTERNAL_BUG("%1%: unexpected expression", expression);
        }
        auto found = ctx->structure->actionIds.find(action);
        INTERNAL_CHECK(found != ctx->structure->actionIds.end(), "Could not find id for %1%",
                       action);
        auto *entry = new JsonObject();
        entry->emplace("action_id", found->second);
        entry->emplace("action_const", property->isConstant);
        auto *data = mkArrayField(entry, "action_data"_cs);
        if (arguments != nullptr) {
            for (size_t i = 0; i < arguments->size(); i++) {
                const auto *argument = arguments->at(i);
                if (refusedParameter(ctx->typeMap, action, i)) continue;
                const auto *constant = argument->expression->to<IR::Constant>();
                if (constant == nullptr) {
                    error(ErrorType::ERR_EXPECTED,
                          "%1%: argument must evaluate to a constant integer", argument);
                    return result;
                }
                data->append(actionDatum(ctx->typeMap, action, i, constant));
            }
        }
        entry->emplace("action_entry_const", property->isConstant);
        result->emplace("default_entry", entry);
    }

    convertTableEntries(table, result);
    return result;
}

namespace {

/// Whether the key value `k`, a constant, stands at a part of `written`,
/// the value as the entry writes it: the front end folds a cast, a
/// complement or a value under a full mask into a constant at its operand.
/// A value only put in brackets is not such a part.
bool foldedFromPart(const IR::Expression *k, const Util::SourceInfo &written) {
    if (!k->is<IR::Constant>() && !k->is<IR::BoolLiteral>()) return false;
    if (!Util::writtenWithin(k->srcInfo, written) || k->srcInfo.sameRange(written)) return false;
    cstring own = Util::writtenText(k->srcInfo);
    cstring whole = Util::writtenText(written);
    if (own.isNullOrEmpty() || whole.isNullOrEmpty()) return false;
    std::string_view text = whole.string_view();
    while (text.size() > 2 && text.front() == '(' && text.back() == ')') {
        text = text.substr(1, text.size() - 2);
        text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
        text.remove_suffix(text.size() - std::min(text.find_last_not_of(" \t") + 1, text.size()));
        if (text == own.string_view()) return false;
    }
    return true;
}

// The prefix length of an lpm mask, or -1 when its one bits are not a single
// run reaching bit `width` - 1.
int prefixLength(big_int mask, int width) {
    // A negative mask is no prefix (as for the P4Runtime entries), and
    // shifting it never ends.
    if (mask < 0) return -1;
    if (mask == 0) return 0;
    int zeros = 0, ones = 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        zeros++;
    }
    while (mask != 0) {
        if ((mask & 1) != 0) ones++;
        mask >>= 1;
    }
    return ones + zeros == width ? width - zeros : -1;
}

}  // namespace

template <Standard::Arch arch>
JsonObject *ControlConverter<arch>::keyValue(const IR::KeyElement *element,
                                             const IR::Expression *k) {
    const auto *type = ctx->typeMap->getType(element->expression, true);
    int width = keyWidth(type);
    unsigned bytes = bytesOf(type);
    // An error constant is matched by the code its field holds.
    if (const auto *member = k->to<IR::Member>())
        if (auto code = errorConstantCode(member, ctx->typeMap, ctx->structure))
            k = new IR::Constant(k->srcInfo, *code);
    big_int all = Util::mask(static_cast<unsigned>(width < 0 ? 0 : width));
    cstring matchType = getKeyMatchType(element);
    auto *result = new JsonObject();
    result->emplace("match_type", matchType == MatchImplementation::optionalMatchTypeName
                                      ? corelib.ternaryMatch.name
                                      : matchType);
    // The target looks a sliced key up in the whole field under the slice's
    // mask: entry values go to the slice's place in that field, and a prefix
    // counts the field's bits above the slice too.
    unsigned shift = 0;
    int above = 0;
    int fieldWidth = width;
    if (const auto *slice = element->expression->to<IR::Slice>()) {
        const auto *fieldType = ctx->typeMap->getType(slice->e0, true);
        shift = slice->getL();
        fieldWidth = fieldType->width_bits();
        above = fieldWidth - 1 - static_cast<int>(slice->getH());
        bytes = bytesOf(fieldType);
    }
    // A negative value of a signed key is written as its bits at the key's
    // width, the form in which the target holds the field.
    auto bitsOf = [&](const big_int &value) {
        return Util::twosComplement(value, static_cast<unsigned>(width < 0 ? 0 : width));
    };
    auto hex = [&](const big_int &value) {
        return new JsonValue(stringRepr(bitsOf(value) << shift, bytes));
    };
    // The target holds the field in whole bytes, the padding bits on top,
    // and counts a prefix from the top of those bytes; its loader refuses a
    // prefix longer than the field.
    int padding = static_cast<int>(bytes * 8) - fieldWidth;
    auto prefix = [&](int length) {
        int counted = length + above + padding;
        if (counted <= fieldWidth) {
            result->emplace("prefix_length", counted);
            return;
        }
        // For a slice the field's bits above it count too: say so, or the
        // numbers of the message do not add up.
        if (above > 0) {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                           "%1%%2%: a prefix of %3% bits does not fit this target's lpm key of "
                           "%4% bits: it holds the sliced field of %5% bits in %6% byte(s) and "
                           "counts the %7% padding bit(s) on top and the field's %8% bit(s) above "
                           "the slice in the prefix, so a prefix of at most %9% bits fits",
                           k, length, width, fieldWidth, bytes, padding, above,
                           std::max(fieldWidth - padding - above, 0));
            return;
        }
        errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2%: a prefix of %3% bits does not fit this target's lpm key of %4% "
                       "bits: it holds the field in %5% byte(s) and counts the %6% padding "
                       "bit(s) on top in the prefix, so a prefix of at most %7% bits fits",
                       k, length, width, bytes, padding,
                       std::max(fieldWidth - padding - above, 0));
    };
    const auto *constant = k->to<IR::Constant>();
    const auto *literal = k->to<IR::BoolLiteral>();
    const auto *mask = k->to<IR::Mask>();
    const IR::Constant *maskValue = mask ? mask->left->to<IR::Constant>() : nullptr;
    const IR::Constant *maskBits = mask ? mask->right->to<IR::Constant>() : nullptr;
    if (mask && !(maskValue && maskBits)) mask = nullptr;
    // A value under a mask is written as the bits the mask keeps: the bits
    // it drops match anything, and two entries that differ in those bits
    // only are seen to have one key.
    big_int maskedValue = mask ? bitsOf(maskValue->value) & bitsOf(maskBits->value) : big_int(0);
    bool isDefault = k->is<IR::DefaultExpression>();

    if (matchType == corelib.exactMatch.name) {
        if (constant) {
            result->emplace("key", hex(constant->value));
        } else if (literal) {
            result->emplace("key", hex(literal->value ? 1 : 0));
        } else {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                           "%1%%2%: unsupported exact key expression", k);
        }
    } else if (matchType == corelib.ternaryMatch.name) {
        if (mask) {
            result->emplace("key", hex(maskedValue));
            result->emplace("mask", hex(maskBits->value));
        } else if (constant) {
            result->emplace("key", hex(constant->value));
            result->emplace("mask", hex(all));
        } else if (literal) {
            result->emplace("key", hex(literal->value ? 1 : 0));
            result->emplace("mask", hex(all));
        } else if (isDefault) {
            result->emplace("key", hex(0));
            result->emplace("mask", hex(0));
        } else {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                           "%1%%2%: unsupported ternary key expression", k);
        }
    } else if (matchType == corelib.lpmMatch.name) {
        if (mask) {
            result->emplace("key", hex(maskedValue));
            int length = prefixLength(bitsOf(maskBits->value), width);
            if (length < 0)
                errorAsWritten(ErrorType::ERR_INVALID, "%1%%2%: invalid mask for LPM key", k);
            else if (length == 0)
                result->emplace("prefix_length", 0);
            else
                prefix(length);
        } else if (constant) {
            result->emplace("key", hex(constant->value));
            prefix(width);
        } else if (literal) {
            result->emplace("key", hex(literal->value ? 1 : 0));
            prefix(width);
        } else if (isDefault) {
            result->emplace("key", hex(0));
            result->emplace("prefix_length", 0);
        } else {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                           "%1%%2%: unsupported LPM key expression", k);
        }
    } else if (matchType == MatchImplementation::rangeMatchTypeName) {
        const auto *range = k->to<IR::Range>();
        const auto *low = range ? range->left->to<IR::Constant>() : nullptr;
        const auto *high = range ? range->right->to<IR::Constant>() : nullptr;
        if (low && high && low->value < 0 && high->value >= 0) {
            // The target compares the bits unsigned: such a range is two.
            errorAsWritten(
                ErrorType::ERR_UNSUPPORTED,
                "%1%%2%: a range of signed values across zero is not supported on this target", k);
        } else if (low && high &&
                   ((low->value >= 0 && high->value < 0) ||
                    bitsOf(low->value) > bitsOf(high->value))) {
            // The target refuses a range that matches nothing (a signed one
            // from 100 to -100 among them, which its bits would not say).
            errorAsWritten(ErrorType::ERR_INVALID,
                           "%1%%2%: the range is empty: its start is above its end", k);
        } else if (low && high) {
            result->emplace("start", hex(low->value));
            result->emplace("end", hex(high->value));
        } else if (constant) {
            result->emplace("start", hex(constant->value));
            result->emplace("end", hex(constant->value));
        } else if (literal) {
            result->emplace("start", hex(literal->value ? 1 : 0));
            result->emplace("end", hex(literal->value ? 1 : 0));
        } else if (isDefault) {
            result->emplace("start", hex(0));
            result->emplace("end", hex(all));
        } else {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                           "%1%%2%: unsupported range key expression", k);
        }
    } else if (matchType == MatchImplementation::optionalMatchTypeName) {
        if (constant) {
            result->emplace("key", hex(constant->value));
            result->emplace("mask", hex(all));
        } else if (literal) {
            result->emplace("key", hex(literal->value ? 1 : 0));
            result->emplace("mask", hex(all));
        } else if (isDefault) {
            result->emplace("key", hex(0));
            result->emplace("mask", hex(0));
        } else {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                           "%1%%2%: unsupported optional key expression", k);
        }
    } else if (matchType != MatchImplementation::selectorMatchTypeName) {
        // A selector key of a table without a selector is refused at the
        // key (and a table with one takes no entries): not again per entry.
        error(ErrorType::ERR_UNKNOWN, "unknown key match type '%2%' for key %1%", k, matchType);
    }
    return result;
}

template <Standard::Arch arch>
void ControlConverter<arch>::convertTableEntries(const IR::P4Table *table,
                                                 JsonObject *tableObject) {
    const auto *property =
        tableProperty(table, IR::TableProperties::entriesPropertyName, cstring());
    if (property == nullptr) return;
    const auto *list = property->value->to<IR::EntriesList>();
    if (list == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: must be a list of entries", property);
        return;
    }
    auto *entries = mkArrayField(tableObject, "entries"_cs);
    const auto *key = table->getKey();
    unsigned priority = 1;
    // The first entry of each key, and whether it gave its priority: the
    // target refuses two entries with one key.
    std::map<std::string, std::pair<const IR::Entry *, bool>> firstOfKey;
    for (const auto *entry : list->entries) {
        auto *object = new JsonObject();
        object->emplace_non_null("source_info"_cs, entry->sourceInfoJsonObj());
        auto *matchKey = mkArrayField(object, "match_key"_cs);
        size_t index = 0;
        const Util::SourceInfo &written =
            entry->keys->srcInfo.isValid() ? entry->keys->srcInfo : entry->srcInfo;
        const auto writtenValues = entry->keys->srcInfo.isValid()
                                       ? Util::writtenListElements(entry->keys->srcInfo,
                                                                   entry->keys->components.size())
                                       : std::vector<Util::SourceInfo>();
        for (const auto *k : entry->keys->components) {
            INTERNAL_CHECK(key != nullptr && index < key->keyElements.size(),
                           "%1%: more key values than key elements", entry);
            // A value that a named constant gave keeps the constant's place:
            // what is said of the entry's value is said at the entry.
            if (written.isValid() && k->srcInfo.isValid() &&
                (k->srcInfo.getStart() < written.getStart() ||
                 written.getEnd() < k->srcInfo.getEnd())) {
                auto *moved = k->clone();
                moved->srcInfo = written;
                k = moved->to<IR::Expression>();
            } else if (index < writtenValues.size() &&
                       foldedFromPart(k, writtenValues.at(index))) {
                auto *moved = k->clone();
                moved->srcInfo = writtenValues.at(index);
                k = moved->to<IR::Expression>();
            }
            matchKey->append(keyValue(key->keyElements.at(index++), k));
        }
        if (const auto *call = entry->action->to<IR::MethodCallExpression>()) {
            const auto *path = call->method->to<IR::PathExpression>();
            const auto *decl = path ? ctx->refMap->getDeclaration(path->path, true) : nullptr;
            const auto *action = decl ? decl->to<IR::P4Action>() : nullptr;
            INTERNAL_CHECK(action != nullptr, "%1%: should be an action name", call->method);
            auto found = ctx->structure->actionIds.find(action);
            INTERNAL_CHECK(found != ctx->structure->actionIds.end(), "Could not find id for %1%",
                           action);
            if (refusedLeftOutDefault(action, call)) continue;
            auto *actionEntry = new JsonObject();
            actionEntry->emplace("action_id", found->second);
            auto *data = mkArrayField(actionEntry, "action_data"_cs);
            for (size_t i = 0; i < call->arguments->size(); i++) {
                const auto *argument = call->arguments->at(i);
                if (refusedParameter(ctx->typeMap, action, i)) continue;
                if (const auto *constant = argument->expression->to<IR::Constant>())
                    data->append(actionDatum(ctx->typeMap, action, i, constant));
                else
                    error(ErrorType::ERR_EXPECTED,
                          "%1%: argument must evaluate to a constant integer", argument);
            }
            object->emplace("action_entry", actionEntry);
        } else {
            error(ErrorType::ERR_INVALID, "Invalid action '%1%' in entries list.", entry->action);
        }
        big_int value = priority;
        const auto *annotation = findAnnotation(entry, "priority"_cs);
        if (annotation != nullptr) {
            if (annotation->annotationKind() == 0) {
                // A body left as raw text: the program's error, not ours.
                error(ErrorType::ERR_INVALID, "Invalid priority value %1%; must be constant.",
                      annotation);
                continue;
            }
            const auto &exprs = annotation->getExpr();
            if (exprs.size() > 1) error(ErrorType::ERR_INVALID, "Invalid priority value %1%", annotation);
            if (!exprs.empty()) {
                if (const auto *constant = exprs.at(0)->to<IR::Constant>())
                    value = constant->value;
                else
                    error(ErrorType::ERR_INVALID, "Invalid priority value %1%; must be constant.",
                          annotation);
            }
        }
        object->emplace("priority", value);
        bool ranked = annotation != nullptr;
        auto [first, added] =
            firstOfKey.emplace(matchKey->toString().string(), std::make_pair(entry, ranked));
        if (!added) {
            if (ranked || first->second.second) {
                // Which of the two the program means to match is a matter
                // of their priorities, which this target may rank otherwise.
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%this entry has the key of an earlier one, and one of them gives a "
                      "priority: this target refuses two entries with one key%2%",
                      entry->srcInfo, first->second.first->srcInfo);
            } else {
                // The entry kept matches first: it comes earlier, or the
                // front end put it first by its priority though it is
                // written after.
                const IR::Entry *kept = first->second.first;
                bool writtenAfter = entry->priority != nullptr && kept->priority != nullptr &&
                                    entry->srcInfo.isValid() && kept->srcInfo.isValid() &&
                                    entry->srcInfo.getStart() < kept->srcInfo.getStart();
                warning(ErrorType::WARN_UNREACHABLE,
                        "%1%this entry never matches, as %3% has its key: it is left out, "
                        "since this target refuses two entries with one key%2%",
                        entry->srcInfo, kept->srcInfo,
                        writtenAfter ? "a later one of higher priority" : "an earlier one");
            }
            priority++;
            continue;
        }
        entries->append(object);
        priority++;
    }
}

template class SharedActionSelectorCheck<Standard::Arch::PNA>;
template class ControlConverter<Standard::Arch::PNA>;

}  // namespace P4::VESKA
