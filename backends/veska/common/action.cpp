#include "backends/veska/common/action.h"

#include <set>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/extern.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4::VESKA {

using Util::JsonArray;
using Util::JsonObject;

namespace {

// Every declaration some path of the walked tree refers to.
class ReferencedDeclarations : public Inspector {
    const ReferenceMap *refMap;

 public:
    std::set<const IR::IDeclaration *> referenced;
    explicit ReferencedDeclarations(const ReferenceMap *refMap) : refMap(refMap) {}
    void postorder(const IR::PathExpression *path) override {
        if (const auto *decl = refMap->getDeclaration(path->path, false)) referenced.insert(decl);
    }
};

std::vector<const IR::StatOrDecl *> listOf(const IR::IndexedVector<IR::StatOrDecl> &components) {
    return std::vector<const IR::StatOrDecl *>(components.begin(), components.end());
}

JsonObject *position(unsigned where) {
    auto *result = new JsonObject();
    result->emplace("type", "hexstr");
    result->emplace("value", stringRepr(where, 0));
    return result;
}

}  // namespace

ActionConverter::ActionConverter(ConversionContext *ctx, bool emitExterns)
    : ctx(ctx), emitExterns(emitExterns) {
    setName("ConvertActions");
}

bool ActionConverter::takesParameterOf(const IR::Type *type) {
    return type->is<IR::Type_Bits>() || type->is<IR::Type_Enum>();
}

cstring ActionConverter::jsonAssignment(const IR::Type *type) {
    if (type->is<IR::Type_Varbits>()) return "assign_VL"_cs;
    cstring composite = compositeAssignment(type);
    return composite.isNull() ? "assign"_cs : composite;
}

void ActionConverter::postorder(const IR::P4Action *action) {
    cstring name = actionJsonName(ctx->structure, action);
    auto *params = new JsonArray();
    unsigned errors = errorCount();
    convertActionParams(action, params);
    auto *body = new JsonArray();
    // A refused parameter has no form in the body either: its reads would
    // only repeat the error, or fail on the value the parameter lacks.
    colourTakenAt = -1;
    if (errorCount() == errors) convertActionBodyTop(listOf(action->body->components), body);
    unsigned id = ctx->json->add_action(name, params, body);
    if (colourTakenAt >= 0) ctx->colourTakenAt.emplace(id, static_cast<unsigned>(colourTakenAt));
    LOG3("add action with id " << id << " name " << name << " " << action);
    ctx->structure->actionIds.emplace(action, id);
}

void ActionConverter::noteParameterUses(const IR::P4Action *action) {
    ReferencedDeclarations uses(ctx->refMap);
    action->body->apply(uses);
    for (const auto *p : action->parameters->parameters)
        if (uses.referenced.count(p) && p->srcInfo.isValid())
            usedParameters.insert(p->srcInfo.getStart());
}

void ActionConverter::convertActionParams(const IR::P4Action *action, JsonArray *params) {
    ReferencedDeclarations uses(ctx->refMap);
    action->body->apply(uses);
    for (const auto *p : action->parameters->parameters) {
        bool usedByCopy = p->srcInfo.isValid() && usedParameters.count(p->srcInfo.getStart());
        // A parameter written @noWarn("unused") was heeded by the front
        // end, and is by this second look; one the front end warned about,
        // or silenced by an annotation around it, is not warned about again.
        // The mid end folds every read of a bit<0> parameter into its one
        // value, 0: what the body reads of it no longer shows here.
        const auto *bits = ctx->typeMap->getType(p, true)->to<IR::Type_Bits>();
        bool noBits = bits != nullptr && bits->width_bits() == 0;
        if (!uses.referenced.count(p) && !usedByCopy && !noBits &&
            !silences(p, ErrorType::WARN_UNUSED) &&
            !BaseCompileContext::get().errorReporter().warnedAt(ErrorType::WARN_UNUSED,
                                                                 p->srcInfo))
            warn(ErrorType::WARN_UNUSED, "Unused action parameter %1%", p);
        auto *entry = new JsonObject();
        entry->emplace("name", p->externalName());
        const auto *type = ctx->typeMap->getType(p, true);
        if (!takesParameterOf(type))
            error(ErrorType::ERR_INVALID,
                  "%1%: action parameters must be bit<> or int<> on this target", p);
        // The width of what a new type stands for (the mid end has normally
        // removed new types by now).
        const IR::Type *widthType = type;
        while (const auto *newtype = widthType->to<IR::Type_Newtype>())
            widthType = ctx->typeMap->getTypeType(newtype->type, true);
        // An error or a match kind has no width to ask (reported above).
        if (!widthType->is<IR::Type_Bits>() && !widthType->is<IR::Type_Boolean>() &&
            !widthType->is<IR::Type_Enum>() && !widthType->is<IR::Type_SerEnum>())
            continue;
        entry->emplace("bitwidth", widthType->width_bits());
        params->append(entry);
    }
}

void ActionConverter::convertActionBodyTop(const std::vector<const IR::StatOrDecl *> &body,
                                           JsonArray *result) {
    JumpLabelInfo labels;
    convertActionBody(body, result, false, &labels);
    labels.labelPositions[labels.endOfActionLabel] = result->size();
    for (const auto &jump : labels.jumpTargets) {
        unsigned index = jump.first;
        auto *params = labels.jumpParameters.at(index);
        params->append(position(labels.labelPositions.at(jump.second)));
        INTERNAL_CHECK(index < result->size(), "jump %1% outside the action", index);
        result->at(index)->to<JsonObject>()->emplace("parameters", params);
    }
}

void ActionConverter::emitJump(const IR::Statement *s, JsonArray *result, JumpLabelInfo *labels,
                               unsigned label) {
    unsigned index = result->size();
    auto *params = new JsonArray();
    auto *jump = mkPrimitive("_jump"_cs, result);
    labels->jumpTargets[index] = label;
    labels->jumpParameters[index] = params;
    jump->emplace_non_null("source_info"_cs, s->sourceInfoJsonObj());
}

void ActionConverter::convertIf(const IR::IfStatement *s, JsonArray *result,
                                JumpLabelInfo *labels) {
    unsigned endLabel = labels->nextLabel;
    unsigned elseLabel = endLabel;
    if (s->ifFalse != nullptr) {
        elseLabel = endLabel + 1;
        labels->nextLabel += 2;
    } else {
        labels->nextLabel += 1;
    }
    unsigned index = result->size();
    auto *params = new JsonArray();
    params->append(ctx->conv->convert(s->condition, true, true, true));
    auto *jump = mkPrimitive("_jump_if_zero"_cs, result);
    labels->jumpTargets[index] = elseLabel;
    labels->jumpParameters[index] = params;
    jump->emplace_non_null("source_info"_cs, s->sourceInfoJsonObj());
    convertActionBody({s->ifTrue}, result, true, labels);
    if (s->ifFalse != nullptr) {
        emitJump(s, result, labels, endLabel);
        labels->labelPositions[elseLabel] = result->size();
        convertActionBody({s->ifFalse}, result, true, labels);
    }
    labels->labelPositions[endLabel] = result->size();
}

const IR::MethodCallExpression *ActionConverter::rewriteExternResult(
    const IR::AssignmentStatement *s) {
    const auto *call = s->right->to<IR::MethodCallExpression>();
    if (call == nullptr) return nullptr;
    auto *instance = MethodInstance::resolve(call, ctx->refMap, ctx->typeMap);
    const auto *em = instance ? instance->to<ExternMethod>() : nullptr;
    if (em == nullptr) return nullptr;
    cstring type = em->originalExternType->name.name;
    cstring method = em->method->name.name;
    auto *arguments = new IR::Vector<IR::Argument>();
    arguments->push_back(new IR::Argument(s->left));
    if ((type == "Random" && method == "read") || (type == "Checksum" && method == "get") ||
        (type == "InternetChecksum" && (method == "get" || method == "get_state"))) {
        // Its only argument is the destination.
    } else if (type == "Register" || method == "read" ||
               ((type == "Meter" || type == "DirectMeter") && method == "execute")) {
        // The destination, then every argument of the call: a colour-aware
        // execute keeps its colour.
        for (const auto *argument : *call->arguments) arguments->push_back(argument);
    } else if ((type == "Hash" || method == "get_hash") &&
               (call->arguments->size() == 1 || call->arguments->size() == 3)) {
        // Another count is a method of the program's own extern, whose
        // result the target cannot take.
        for (const auto *argument : *call->arguments) arguments->push_back(argument);
    } else {
        return nullptr;
    }
    auto *rewritten = new IR::MethodCallExpression(call->srcInfo, call->type, call->method,
                                                   call->typeArguments, arguments);
    if (const auto *type = ctx->typeMap->getType(call, false)) ctx->typeMap->setType(rewritten, type);
    return rewritten;
}

bool ActionConverter::takesDirectMeterColour(const IR::MethodCallExpression *call) const {
    auto *instance = MethodInstance::resolve(call, ctx->refMap, ctx->typeMap);
    const auto *method = instance ? instance->to<ExternMethod>() : nullptr;
    return method != nullptr && method->originalExternType->name.name == "DirectMeter" &&
           method->method->name.name == "execute";
}

void ActionConverter::removeOtherMembers(const IR::Expression *header, const IR::Statement *s,
                                         JsonArray *result, const std::set<cstring> *skip) {
    // P4 makes the other members of a union invalid; the target's
    // add_header, assign_header and remove_header change the one header
    // only.
    for (auto *other : otherUnionMembers(ctx, header, skip)) {
        auto *params = new JsonArray();
        params->append(other);
        auto *primitive = mkPrimitive("remove_header"_cs, result);
        primitive->emplace("parameters", params);
        primitive->emplace_non_null("source_info"_cs, s->sourceInfoJsonObj());
    }
}

std::set<cstring> ActionConverter::invalidatedAlongside(
    const std::vector<const IR::StatOrDecl *> &body, size_t at) const {
    auto invalidated = [&](const IR::StatOrDecl *s) -> const IR::Member * {
        const auto *header = invalidatedHeader(ctx, s);
        const auto *member = header ? header->to<IR::Member>() : nullptr;
        if (member == nullptr ||
            !ctx->typeMap->getType(member->expr, true)->is<IR::Type_HeaderUnion>())
            return nullptr;
        return member;
    };
    std::set<cstring> names;
    const auto *self = invalidated(body[at]);
    if (self == nullptr) return names;
    auto add = [&](size_t i) {
        const auto *member = invalidated(body[i]);
        if (member == nullptr || !member->expr->equiv(*self->expr)) return false;
        names.insert(member->member.name);
        return true;
    };
    for (size_t i = at; i-- > 0 && add(i);) {
    }
    for (size_t i = at + 1; i < body.size() && add(i); ++i) {
    }
    return names;
}

void ActionConverter::guardCounterIndex(const ExternMethod *em,
                                        const IR::MethodCallExpression *call,
                                        const IR::Statement *s, JsonArray *result) {
    // The target does not check a counter's index: past the last cell it
    // writes outside the counter. Where the index's type reaches past the
    // last cell, the count is jumped over for such an index, which leaves the
    // counter unchanged.
    if (em->originalExternType->name.name != "Counter" || em->method->name.name != "count")
        return;
    const auto *instance = em->object ? em->object->to<IR::Declaration_Instance>() : nullptr;
    if (instance == nullptr || instance->arguments->empty() || call->arguments->empty()) return;
    const auto *size = instance->arguments->at(0)->expression->to<IR::Constant>();
    const auto *index = call->arguments->back()->expression;
    if (size == nullptr || index->is<IR::Constant>() || index->is<IR::BoolLiteral>()) return;
    const IR::Type *indexType = ctx->typeMap->getType(index, true);
    const IR::Expression *inRange = nullptr;
    if (indexType->is<IR::Type_Boolean>()) {
        // true is cell 1, past a counter of one cell.
        if (size->value >= 2) return;
        inRange = new IR::LNot(index->srcInfo, IR::Type_Boolean::get(), index);
    } else {
        const auto *bits = indexType->to<IR::Type_Bits>();
        if (bits == nullptr || bits->size <= 0) return;
        // A signed index is compared as its bits, where a negative one is
        // above every cell.
        const auto *type = IR::Type_Bits::get(bits->size);
        big_int cells = size->value;
        if (bits->isSigned) {
            big_int nonNegative = big_int(1) << (bits->size - 1);
            if (cells > nonNegative) cells = nonNegative;
        } else if ((big_int(1) << bits->size) <= cells) {
            return;
        }
        const IR::Expression *asBits = index;
        if (bits->isSigned) {
            asBits = new IR::Cast(index->srcInfo, type, index);
            ctx->typeMap->setType(asBits, type);
        }
        auto *bound = new IR::Constant(type, cells);
        ctx->typeMap->setType(bound, type);
        inRange = new IR::Lss(index->srcInfo, IR::Type_Boolean::get(), asBits, bound);
    }
    ctx->typeMap->setType(inRange, IR::Type_Boolean::get());
    auto *params = new JsonArray();
    params->append(ctx->conv->convert(inRange, true, true, true));
    // Past the count, which comes next.
    params->append(position(static_cast<unsigned>(result->size()) + 2));
    auto *jump = mkPrimitive("_jump_if_zero"_cs, result);
    jump->emplace("parameters", params);
    jump->emplace_non_null("source_info"_cs, s->sourceInfoJsonObj());
}

void ActionConverter::convertCall(const IR::MethodCallStatement *s,
                                  const IR::MethodCallExpression *call, JsonArray *result,
                                  const std::set<cstring> &alongside) {
    LOG3("Visit " << s);
    auto *instance = MethodInstance::resolve(s->methodCall, ctx->refMap, ctx->typeMap);
    // Only the front end's action inlining removes these, and "-O0" leaves
    // it out: a valid program, which the target cannot run. The callee's
    // name carries the position, so that an action converted for several
    // instances of its control is reported once.
    if (instance != nullptr && instance->is<ActionCall>()) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: calling an action from another action is not supported without "
              "optimisation (\"-O0\" does not inline actions)",
              s->methodCall->method);
        return;
    }
    if (const auto *builtin = instance ? instance->to<BuiltInMethod>() : nullptr) {
        auto *params = new JsonArray();
        params->append(ctx->conv->convert(builtin->appliedTo, true, true, false));
        cstring name = builtin->name.name;
        cstring op;
        if (name == IR::Type_Header::setValid) {
            removeOtherMembers(builtin->appliedTo, s, result);
            op = "add_header"_cs;
        } else if (name == IR::Type_Header::setInvalid) {
            // One member made invalid leaves the whole union invalid.
            removeOtherMembers(builtin->appliedTo, s, result, &alongside);
            op = "remove_header"_cs;
        } else if (name == IR::Type_Array::push_front || name == IR::Type_Array::pop_front) {
            INTERNAL_CHECK(s->methodCall->arguments->size() == 1, "Expected 1 argument for %1%",
                           s->methodCall);
            const auto *argument = s->methodCall->arguments->at(0);
            const auto *count = argument->expression;
            // The target moves the elements by the count as a number of
            // places: a negative one is no count it can take. A named
            // constant's value stands at its declaration: reported at the
            // argument that names it.
            if (const auto *constant = count->to<IR::Constant>(); constant && constant->value < 0)
                Util::errorAtConstant(
                    ErrorType::ERR_INVALID, "%1%%2%: the count of %3% must not be negative%4%",
                    constant,
                    Util::writtenConstantName(constant->srcInfo, argument->srcInfo,
                                              argument->srcInfo),
                    name);
            params->append(ctx->conv->convert(count, true, true, false));
            op = name == IR::Type_Array::push_front ? "push"_cs : "pop"_cs;
        } else {
            INTERNAL_BUG("%1%: Unexpected built-in method", s);
        }
        auto *primitive = mkPrimitive(op, result);
        primitive->emplace("parameters", params);
        primitive->emplace_non_null("source_info"_cs, s->sourceInfoJsonObj());
        return;
    }
    if (const auto *em = instance ? instance->to<ExternMethod>() : nullptr) {
        LOG3("P4V1:: convert " << s);
        if (auto *json = ExternConverter::cvtExternObject(ctx, em, call, s, emitExterns)) {
            guardCounterIndex(em, call, s, result);
            result->append(json);
        }
        return;
    }
    if (const auto *ef = instance ? instance->to<ExternFunction>() : nullptr) {
        if (auto *json =
                ExternConverter::cvtExternFunction(ctx, ef, s->methodCall, s, emitExterns))
            result->append(json);
        return;
    }
    error(ErrorType::ERR_UNSUPPORTED, "%1% not yet supported on this target", s);
}

bool ActionConverter::convertActionBody(const std::vector<const IR::StatOrDecl *> &body,
                                        JsonArray *result, bool inConditional,
                                        JumpLabelInfo *labels) {
    for (size_t at = 0; at < body.size(); ++at) {
        const auto *s = body[at];
        if (const auto *assign = s->to<IR::AssignmentStatement>()) {
            if (const auto *rewritten = rewriteExternResult(assign)) {
                const auto *original = assign->right->to<IR::MethodCallExpression>();
                if (!inConditional && colourTakenAt < 0 && takesDirectMeterColour(original))
                    colourTakenAt = static_cast<int>(result->size());
                convertCall(new IR::MethodCallStatement(original->srcInfo, original), rewritten,
                            result);
                continue;
            }
        }
        const auto *statement = s->to<IR::Statement>();
        if (statement == nullptr) continue;
        if (const auto *block = statement->to<IR::BlockStatement>()) {
            // A return or exit in a nested block ends the whole body.
            if (convertActionBody(listOf(block->components), result, inConditional, labels))
                return true;
        } else if (statement->is<IR::ReturnStatement>()) {
            if (!inConditional) return true;
            emitJump(statement, result, labels, labels->endOfActionLabel);
        } else if (statement->is<IR::ExitStatement>()) {
            auto *primitive = mkPrimitive("exit"_cs, result);
            mkParameters(primitive);
            primitive->emplace_non_null("source_info"_cs, statement->sourceInfoJsonObj());
            if (!inConditional) return true;
            emitJump(statement, result, labels, labels->endOfActionLabel);
        } else if (const auto *assign = statement->to<IR::AssignmentStatement>()) {
            const auto *type = ctx->typeMap->getType(assign->left, true);
            if (assign->right->is<IR::Mux>() && !compositeAssignment(type).isNull()) {
                // A selection between whole headers, as predication makes
                // of a struct copied under a condition: a copy primitive
                // takes a header, and the validity cannot be chosen.
                error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                      "%1%: Conditional execution in actions unsupported on this target",
                      assign);
                continue;
            }
            if (type->is<IR::Type_Struct>() && !assign->right->is<IR::StructExpression>() &&
                !assign->right->is<IR::ListExpression>() &&
                (ctx->conv->enclosingParamReference(assign->left) != nullptr ||
                 ctx->conv->enclosingParamReference(assign->right) != nullptr)) {
                // A struct parameter of the block has no instance of its
                // own to copy as a whole: the copy goes field by field.
                const auto *left = convertToList(assign->left, ctx->typeMap);
                const auto *right = convertToList(assign->right, ctx->typeMap);
                std::vector<const IR::StatOrDecl *> copies;
                for (size_t i = 0; i < left->components.size(); ++i)
                    copies.push_back(new IR::AssignmentStatement(
                        assign->srcInfo, left->components[i], right->components[i]));
                convertActionBody(copies, result, inConditional, labels);
                continue;
            }
            cstring op = jsonAssignment(type);
            bool isBool = type->is<IR::Type_Boolean>();
            auto *destination = ctx->conv->convertWriteTarget(assign->left);
            auto *source = ctx->conv->convert(assign->right, true, true, isBool);
            if (op == "assign_VL" && refusesVarbitCopy(assign, destination, source)) continue;
            if (!compositeAssignment(type).isNull() && source != nullptr &&
                source->is<JsonArray>()) {
                // A constant header left whole (a block annotated
                // disable_optimization keeps its name): the copy primitives
                // take an instance, not a value.
                errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                               "%1%%2%: assigning a whole constant header in a block annotated "
                               "@disable_optimization is not supported on this target; assign "
                               "its fields",
                               assign->left);
                continue;
            }
            auto *primitive = mkPrimitive(op, result);
            auto *params = mkParameters(primitive);
            primitive->emplace_non_null("source_info"_cs, assign->sourceInfoJsonObj());
            params->append(destination);
            params->append(source);
            // After the copy, which may read one of the others. Every copy
            // into a member follows the member's rule, also one of a run of
            // member copies between two unions: a whole union's copy stays
            // one union copy.
            if (type->is<IR::Type_Header>()) removeOtherMembers(assign->left, assign, result);
        } else if (statement->is<IR::EmptyStatement>()) {
            continue;
        } else if (const auto *call = statement->to<IR::MethodCallStatement>()) {
            convertCall(call, call->methodCall, result, invalidatedAlongside(body, at));
        } else if (const auto *ifs = statement->to<IR::IfStatement>()) {
            convertIf(ifs, result, labels);
        } else {
            error(ErrorType::ERR_UNSUPPORTED, "%1% not yet supported on this target", statement);
        }
    }
    return false;
}

}  // namespace P4::VESKA
