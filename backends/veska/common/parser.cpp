#include "backends/veska/common/parser.h"

#include <map>
#include <set>
#include <vector>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/checksumStart.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/extern.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4-14/fromv1.0/v1model.h"
#include "frontends/p4/checkCoreMethods.h"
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

const char *const checksumType = "InternetChecksum";

bool isChecksumMethod(const ExternMethod *em) {
    if (em->originalExternType->name.name != checksumType) return false;
    cstring m = em->method->name.name;
    return m == "clear" || m == "add" || m == "subtract" || m == "get_state" ||
           m == "set_state" || m == "get";
}

// The extern method a call resolves to when it is `get` (or, with
// `withState`, `get_state`) of an InternetChecksum.
const ExternMethod *checksumRead(const IR::Expression *e, ConversionContext *ctx,
                                 bool withState) {
    const auto *call = e->to<IR::MethodCallExpression>();
    if (call == nullptr) return nullptr;
    auto *instance = MethodInstance::resolve(call, ctx->refMap, ctx->typeMap);
    const auto *em = instance ? instance->to<ExternMethod>() : nullptr;
    if (em == nullptr || em->originalExternType->name.name != checksumType) return nullptr;
    cstring m = em->method->name.name;
    if (m == "get" || (withState && m == "get_state")) return em;
    return nullptr;
}

IJson *valueMember(IJson *json) {
    auto *object = json ? json->to<JsonObject>() : nullptr;
    if (object == nullptr) return nullptr;
    auto found = object->find("value");
    return found == object->end() ? nullptr : found->second;
}

JsonObject *transition(const char *type, IJson *value, IJson *mask, IJson *next) {
    auto *result = new JsonObject();
    result->emplace("type", type);
    result->emplace("value", value);
    result->emplace("mask", mask);
    result->emplace("next_state", next);
    return result;
}

/// Whether `json` holds, at any depth, an operand of the kind `kind`.
bool holdsOperand(const IJson *json, const char *kind) {
    if (const auto *array = json ? json->to<JsonArray>() : nullptr) {
        for (const auto *element : *array)
            if (holdsOperand(element, kind)) return true;
        return false;
    }
    const auto *object = json ? json->to<JsonObject>() : nullptr;
    if (object == nullptr) return false;
    if (object->contains("type"_cs)) {
        const auto *type = object->at("type"_cs)->to<JsonValue>();
        if (type != nullptr && *type == kind) return true;
    }
    for (const auto &member : *object)
        if (holdsOperand(member.second, kind)) return true;
    return false;
}

}  // namespace

ParserConverter::ParserConverter(ConversionContext *ctx, cstring name)
    : ctx(ctx), name(name), corelib(P4CoreLibrary::instance()) {
    setName("ParserConverter");
}

cstring ParserConverter::jsonAssignment(const IR::Type *type) {
    // "set" copies a value and keeps the destination's length; only the
    // "assign_VL" primitive copies a variable-length field with its length.
    if (type->is<IR::Type_Varbits>()) return "assign_VL"_cs;
    cstring composite = compositeAssignment(type);
    return composite.isNull() ? "set"_cs : composite;
}

/// The state a path names, placed where the path is when the name has no
/// place of its own (a program read from IR JSON keeps only the paths').
static IR::ID placedName(const IR::PathExpression *pe) {
    IR::ID id = pe->path->name;
    if (!id.srcInfo.isValid())
        id.srcInfo = pe->path->srcInfo.isValid() ? pe->path->srcInfo : pe->srcInfo;
    return id;
}

IJson *ParserConverter::stateName(IR::ID state) {
    if (state.name == IR::ParserState::accept) return new JsonValue();
    if (state.name == IR::ParserState::reject) {
        // The target has no reject state. A transition the compiler made
        // (a state written without one) has no place of its own: the state
        // stands for it.
        if (!state.srcInfo.isValid() && currentState != nullptr) {
            // A state split off by inlining has a made name: it is placed
            // at the state written.
            IR::ID at = currentState->name;
            if (!at.srcInfo.isValid()) at.srcInfo = currentState->srcInfo;
            warning(ErrorType::WARN_UNSUPPORTED,
                    "%1%: implicit transition to %2% not supported on this target", at,
                    state.name);
        }
        else
            warning(ErrorType::WARN_UNSUPPORTED,
                    "Explicit transition to %1% not supported on this target", state);
        return new JsonValue();
    }
    return new JsonValue(state.name);
}

IJson *ParserConverter::createDefaultTransition() {
    return transition("default", nullptr, nullptr, nullptr);
}

IJson *ParserConverter::convertPathExpression(const IR::PathExpression *pe) {
    return transition("default", nullptr, nullptr, stateName(placedName(pe)));
}

IJson *ParserConverter::convertSelectKey(const IR::SelectExpression *se) {
    INTERNAL_CHECK(se != nullptr, "Null select expression");
    return ctx->conv->convert(se->select, false, true, false);
}

void ParserConverter::convertSimpleKey(const IR::Expression *keySet, big_int &value,
                                       big_int &mask) {
    if (const auto *m = keySet->to<IR::Mask>()) {
        const auto *v = m->left->to<IR::Constant>();
        if (v == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: must evaluate to a compile-time constant", m->left);
            return;
        }
        const auto *k = m->right->to<IR::Constant>();
        if (k == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: must evaluate to a compile-time constant",
                  m->right);
            return;
        }
        value = v->value;
        mask = k->value;
    } else if (const auto *c = keySet->to<IR::Constant>()) {
        value = c->value;
        mask = -1;
    } else if (const auto *b = keySet->to<IR::BoolLiteral>()) {
        value = b->value ? 1 : 0;
        mask = -1;
    } else if (keySet->is<IR::DefaultExpression>()) {
        value = 0;
        mask = 0;
    } else if (keySet->is<IR::Range>()) {
        // Its bounds are constants: it stands here only when the mid end's
        // replacement of ranges by value/mask pairs was excluded.
        errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2%: a range in a select case is made value/mask pairs only by "
                       "DoReplaceSelectRange, which cannot be excluded here",
                       keySet);
        value = 0;
        mask = 0;
    } else {
        error(ErrorType::ERR_INVALID, "%1%: must evaluate to a compile-time constant", keySet);
        value = 0;
        mask = 0;
    }
}

namespace {

/// A struct value or a list nested in a select or in its label stands there
/// as written only when SimplifySelectList, which makes it its leaves, was
/// excluded: the key has no place for it. Refused where written.
bool refusedUnflattened(const IR::Expression *e) {
    if (!e->is<IR::StructExpression>() && !e->is<IR::ListExpression>()) return false;
    // Quoted as written: the compiler's form names the fields it filled in.
    errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                   "%1%%2%: a struct value or a nested list in a select is made its fields only "
                   "by SimplifySelectList, which cannot be excluded here",
                   e);
    return true;
}

/// `value` and `mask` as convertSimpleKey gives them, turned into the bits
/// of a key `width` wide, the form in which the target compares them: a
/// negative label or mask of a signed key in two's complement.
void toKeyBits(big_int &value, big_int &mask, int width) {
    value = Util::twosComplement(value, static_cast<unsigned>(width));
    if (mask != -1) mask = Util::twosComplement(mask, static_cast<unsigned>(width));
}

}  // namespace

unsigned ParserConverter::combine(const IR::Expression *keySet, const IR::ListExpression *select,
                                  big_int &value, big_int &mask, bool &isValueSet,
                                  cstring &valueSetName) {
    value = 0;
    mask = 0;
    isValueSet = false;
    if (keySet->is<IR::DefaultExpression>()) return 0;
    const auto *list = keySet->to<IR::ListExpression>();
    if (list == nullptr && refusedUnflattened(keySet)) return 0;
    if (list == nullptr) {
        if (const auto *pe = keySet->to<IR::PathExpression>()) {
            const auto *decl = ctx->refMap->getDeclaration(pe->path, true);
            const auto *vs = decl->to<IR::P4ValueSet>();
            INTERNAL_CHECK(vs != nullptr, "%1%: expected a value set", keySet);
            valueSetName = vs->controlPlaneName();
            isValueSet = true;
            const auto *type = ctx->typeMap->getTypeType(vs->elementType, true);
            return static_cast<unsigned>(type->width_bits() + 7) / 8;
        }
        INTERNAL_CHECK(select->components.size() == 1, "%1%: mismatched select/label", select);
        convertSimpleKey(keySet, value, mask);
        const auto *type = ctx->typeMap->getType(select->components.at(0), true);
        if (type->width_bits() >= 1) toKeyBits(value, mask, type->width_bits());
        return static_cast<unsigned>(type->width_bits() + 7) / 8;
    }
    INTERNAL_CHECK(list->components.size() == select->components.size(),
                   "%1%: mismatched select", select);
    bool allExact = true;
    unsigned bytes = 0;
    for (size_t i = 0; i < list->components.size(); i++) {
        const auto *element = select->components.at(i);
        const auto *component = list->components.at(i);
        if (refusedUnflattened(component)) return 0;
        int width = ctx->typeMap->getType(element, true)->width_bits();
        INTERNAL_CHECK(width >= 1, "%1%: unknown width", element);
        big_int v, m;
        if (const auto *pe = component->to<IR::PathExpression>()) {
            // A value set matches the whole key on the NIC, never one part of it.
            const auto *decl = ctx->refMap->getDeclaration(pe->path, false);
            if (decl != nullptr && decl->is<IR::P4ValueSet>()) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: a value set must be the whole label of a select case on this "
                      "target, not one element of a tuple",
                      component);
                return 0;
            }
        }
        convertSimpleKey(component, v, m);
        toKeyBits(v, m, width);
        bytes += static_cast<unsigned>(width + 7) / 8;
        unsigned shift = static_cast<unsigned>((width + 7) / 8 * 8);
        value = (value << shift) + v;
        if (m == -1)
            m = Util::mask(static_cast<unsigned>(width));
        else
            allExact = false;
        mask = (mask << shift) + m;
        LOG3("Shifting " << " into key " << v << " &&& " << m << " result is " << value
                         << " &&& " << mask);
    }
    if (allExact) mask = -1;
    return bytes;
}

std::vector<IJson *> ParserConverter::convertSelectExpression(const IR::SelectExpression *se) {
    std::vector<IJson *> result;
    bool nested = false;
    for (const auto *key : se->select->components) nested = refusedUnflattened(key) || nested;
    if (nested) return result;
    for (const auto *sc : se->selectCases) {
        big_int value, mask;
        bool isValueSet = false;
        cstring valueSetName;
        auto errors = errorCount();
        unsigned bytes = combine(sc->keyset, se->select, value, mask, isValueSet, valueSetName);
        // A refused label is no default: the cases after it get their own
        // reports.
        if (errorCount() > errors) continue;
        IJson *next = stateName(placedName(sc->state));
        if (isValueSet) {
            result.push_back(transition("parse_vset", new JsonValue(valueSetName), nullptr, next));
        } else if (mask != 0) {
            IJson *maskJson = mask == -1 ? nullptr : new JsonValue(stringRepr(mask, bytes));
            result.push_back(
                transition("hexstr", new JsonValue(stringRepr(value, bytes)), maskJson, next));
        } else {
            // The target takes the last default only when nothing else
            // matches: the cases after one that matches everything must
            // not follow it.
            result.push_back(transition("default", nullptr, nullptr, next));
            break;
        }
    }
    return result;
}

bool ParserConverter::pickedAtRunTime(const IR::Expression *header) {
    while (true) {
        if (const auto *member = header->to<IR::Member>()) {
            header = member->expr;
        } else if (const auto *element = header->to<IR::ArrayIndex>()) {
            if (!element->right->is<IR::Constant>()) return true;
            header = element->left;
        } else {
            return false;
        }
    }
}

JsonObject *ParserConverter::extractParameter(const IR::Expression *header) {
    const char *type = "regular";
    IJson *converted = nullptr;
    const auto *member = header->to<IR::Member>();
    const auto *baseType = member ? ctx->typeMap->getType(member->expr, true) : nullptr;
    if (member && baseType->is<IR::Type_Array>()) {
        INTERNAL_CHECK(member->member.name == IR::Type_Array::next, "%1%: unsupported", header);
        type = "stack";
        converted = ctx->conv->convert(member->expr, true, true, false);
    } else if (const auto *inner = member && baseType->is<IR::Type_HeaderUnion>()
                                       ? member->expr->to<IR::Member>()
                                       : nullptr;
               inner && ctx->typeMap->getType(inner->expr, true)->is<IR::Type_Array>()) {
        INTERNAL_CHECK(inner->member.name == IR::Type_Array::next, "%1%: unsupported", header);
        type = "union_stack";
        auto *stack = ctx->conv->convert(inner->expr, true, true, false);
        JsonArray *value;
        if (auto *array = stack->to<JsonArray>()) {
            value = array->clone();
        } else if (stack->is<JsonObject>()) {
            value = new JsonArray();
            value->append(valueMember(stack));
        } else {
            INTERNAL_BUG("unexpected");
        }
        value->append(member->member.name);
        auto *object = new JsonObject();
        object->emplace("value", value);
        converted = object;
    } else {
        converted = ctx->conv->convert(header, true, true, false);
    }
    auto *result = new JsonObject();
    result->emplace("type", type);
    result->emplace("value", valueMember(converted));
    return result;
}

const IR::MethodCallExpression *ParserConverter::rewriteChecksumRead(
    const IR::AssignmentStatement *s) {
    const IR::MethodCallExpression *call = nullptr;
    const IR::Expression *other = nullptr;
    if (checksumRead(s->right, ctx, true)) {
        call = s->right->to<IR::MethodCallExpression>();
    } else if (const auto *equ = s->right->to<IR::Equ>()) {
        // The call on the right, or else, when the right is no call, on the left.
        if (equ->right->is<IR::MethodCallExpression>()) {
            if (checksumRead(equ->right, ctx, false)) {
                call = equ->right->to<IR::MethodCallExpression>();
                other = equ->left;
            }
        } else if (checksumRead(equ->left, ctx, false)) {
            call = equ->left->to<IR::MethodCallExpression>();
            other = equ->right;
        }
    }
    if (call == nullptr) return nullptr;
    auto *arguments = new IR::Vector<IR::Argument>();
    arguments->push_back(new IR::Argument(s->left));
    if (other != nullptr) arguments->push_back(new IR::Argument(other));
    return new IR::MethodCallExpression(call->srcInfo, call->type, call->method,
                                        call->typeArguments, arguments);
}

JsonObject *ParserConverter::convertMethodCall(const IR::MethodCallStatement *s,
                                               const IR::MethodCallExpression *call,
                                               JsonObject *result, JsonArray *params) {
    const auto *mce = s->methodCall;
    auto *instance = MethodInstance::resolve(mce, ctx->refMap, ctx->typeMap);
    if (const auto *em = instance ? instance->to<ExternMethod>() : nullptr) {
        cstring method = em->method->name.name;
        if (method == corelib.packetIn.extract.name) {
            size_t count = mce->arguments->size();
            if (count != 1 && count != 2) {
                error(ErrorType::ERR_UNSUPPORTED_ON_TARGET, "%1%: unknown extract method", mce);
                return result;
            }
            result->emplace("op", count == 1 ? "extract" : "extract_VL");
            const auto *header = mce->arguments->at(0)->expression;
            const auto *type = ctx->typeMap->getType(header, true);
            if (!type->is<IR::Type_Header>()) {
                error(ErrorType::ERR_INVALID,
                      "%1%: extract only accepts arguments with header types, not %2%", header,
                      type);
                return result;
            }
            // The front end checks an extract in a generic parser against
            // no header type; here it has the one its instance binds.
            if (const char *fault = extractArgumentFault(ctx->typeMap, type, count)) {
                errorAsWritten(ErrorType::ERR_TYPE_ERROR, "%1%%2%: %3%", mce->arguments->at(0),
                               fault);
                return result;
            }
            warnUnalignedHeader(ctx, header, type->to<IR::Type_Header>());
            if (pickedAtRunTime(header)) {
                // The target extracts into a named instance or the next
                // element of a stack, never into one chosen by a value.
                errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                               "%1%%2%: extracting into a header stack element with an index "
                               "computed at run time is not supported on this target; extract "
                               "into the stack's \"next\" element",
                               header);
                return result;
            }
            params->append(extractParameter(header));
            if (count == 2) {
                // As for advance: the target reads variable-length fields by
                // whole bytes, and any other length ends parsing of every
                // packet with ParserInvalidArgument.
                const auto *bits = mce->arguments->at(1)->expression;
                if (const auto *constant = bits->to<IR::Constant>(); constant && constant->value % 8)
                    errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                                   "%1%%2%: this target extracts variable-length fields by whole "
                                   "bytes, not by %3% bits",
                                   mce, constant->value);
                auto *length = new JsonObject();
                length->emplace("type", "expression");
                length->emplace("value", ctx->conv->convert(bits, true, false, false));
                params->append(length);
            }
            return result;
        }
        if (method == corelib.packetIn.lookahead.name) return nullptr;
        if (method == corelib.packetIn.advance.name) {
            if (mce->arguments->size() != 1) {
                error(ErrorType::ERR_UNSUPPORTED, "%1%: expected 1 argument", mce);
                return result;
            }
            const auto *bits = mce->arguments->at(0)->expression;
            // The target advances by whole bytes: any other amount ends
            // parsing of every packet with ParserInvalidArgument.
            if (const auto *constant = bits->to<IR::Constant>(); constant && constant->value % 8)
                errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                               "%1%%2%: this target advances by whole bytes, not by %3% bits",
                               mce, constant->value);
            result->emplace("op", "advance");
            params->append(ctx->conv->convert(bits, true, false, false));
            return result;
        }
        if (isChecksumMethod(em)) {
            auto *json = ExternConverter::cvtExternObject(ctx, em, call, s, true);
            // A sum nobody takes is no operation of the state.
            if (json == nullptr) return nullptr;
            if (json->is<JsonObject>()) {
                result->emplace("op", "primitive");
                params->append(json);
            }
            return result;
        }
    } else if (const auto *ef = instance ? instance->to<ExternFunction>() : nullptr) {
        cstring function = ef->method->name.name;
        // The program's own overloads of these names with other argument
        // counts are functions like any other, refused below.
        size_t count = mce->arguments->size();
        if (function == IR::ParserState::verify && count == 2) {
            result->emplace("op", "verify");
            params->append(ctx->conv->convert(mce->arguments->at(0)->expression, true, false,
                                              false));
            params->append(ctx->conv->convert(mce->arguments->at(1)->expression, true, false,
                                              false));
            return result;
        }
        if ((function == "assert" || function == "assume") && count == 1) {
            result->emplace("op", "primitive");
            auto *inner = new JsonObject();
            auto *innerParams = mkParameters(inner);
            innerParams->append(ctx->conv->convert(mce->arguments->at(0)->expression, true,
                                                   true, true));
            inner->emplace("op", function);
            inner->emplace_non_null("source_info"_cs, mce->sourceInfoJsonObj());
            params->append(inner);
            return result;
        }
        if (function == P4V1::V1Model::instance.logMsg.name && (count == 1 || count == 2)) {
            result->emplace("op", "primitive");
            params->append(ExternConverter::cvtExternFunction(ctx, ef, mce, s, false));
            return result;
        }
    } else if (const auto *bim = instance ? instance->to<BuiltInMethod>() : nullptr) {
        result->emplace("op", "primitive");
        auto *inner = new JsonObject();
        auto *innerParams = mkParameters(inner);
        innerParams->append(ctx->conv->convert(bim->appliedTo, true, true, false));
        cstring method = bim->name.name;
        if (method == IR::Type_Header::setValid) {
            inner->emplace("op", "add_header");
        } else if (method == IR::Type_Header::setInvalid) {
            inner->emplace("op", "remove_header");
        } else if (method == IR::Type_Array::push_front || method == IR::Type_Array::pop_front) {
            INTERNAL_CHECK(mce->arguments->size() == 1, "Expected 1 argument for %1%", mce);
            innerParams->append(
                ctx->conv->convert(mce->arguments->at(0)->expression, true, true, false));
            inner->emplace("op", method == IR::Type_Array::push_front ? "push" : "pop");
        } else {
            INTERNAL_BUG("%1%: Unexpected built-in method", mce);
        }
        params->append(inner);
        return result;
    }
    // Quoted as written: the arguments are in temporaries by now.
    errorAsWritten(ErrorType::ERR_UNSUPPORTED, "%1%%2%: not supported in parser on this target", s);
    return result;
}

const IR::Expression *ParserConverter::validatedHeader(const IR::StatOrDecl *s) const {
    const auto *statement = s->to<IR::MethodCallStatement>();
    if (statement == nullptr) return nullptr;
    auto *instance = MethodInstance::resolve(statement->methodCall, ctx->refMap, ctx->typeMap);
    if (const auto *em = instance ? instance->to<ExternMethod>() : nullptr) {
        if (em->method->name.name == corelib.packetIn.extract.name &&
            !statement->methodCall->arguments->empty())
            return statement->methodCall->arguments->at(0)->expression;
    } else if (const auto *bim = instance ? instance->to<BuiltInMethod>() : nullptr) {
        if (bim->name.name == IR::Type_Header::setValid) return bim->appliedTo;
    }
    return nullptr;
}

std::vector<cstring> ParserConverter::unionMembersCopiedInto(const IR::StatOrDecl *s) const {
    const auto *assignment = s->to<IR::AssignmentStatement>();
    if (assignment == nullptr) return {};
    if (const auto *type =
            ctx->typeMap->getType(assignment->left, true)->to<IR::Type_HeaderUnion>()) {
        std::vector<cstring> names;
        for (const auto *field : type->fields) {
            // A union picked at run time: the member of any element.
            auto *member = new IR::Member(assignment->left, field->name);
            ctx->typeMap->setType(member, ctx->typeMap->getTypeType(field->type, true));
            auto everyElement = unionMemberInEveryElement(ctx, member);
            names.insert(names.end(), everyElement.begin(), everyElement.end());
            if (!everyElement.empty()) continue;
            if (cstring name = operandName(unionMemberOperand(ctx, assignment->left, field)))
                names.push_back(name);
        }
        return names;
    }
    if (const auto *stack = ctx->typeMap->getType(assignment->left, true)->to<IR::Type_Array>()) {
        // A union stack copied whole: any member of any element.
        const auto *unionType =
            ctx->typeMap->getTypeType(stack->elementType, true)->to<IR::Type_HeaderUnion>();
        if (unionType == nullptr || !stack->sizeKnown()) return {};
        std::vector<cstring> names;
        for (size_t i = 0; i < stack->getSize(); ++i) {
            auto *element =
                new IR::ArrayIndex(assignment->left, new IR::Constant(static_cast<int>(i)));
            ctx->typeMap->setType(element, unionType);
            for (const auto *field : unionType->fields)
                if (cstring name = operandName(unionMemberOperand(ctx, element, field)))
                    names.push_back(name);
        }
        return names;
    }
    if (!hasOtherUnionMembers(ctx, assignment->left)) return {};
    // At an element picked at run time: the member of any element.
    auto names = unionMemberInEveryElement(ctx, assignment->left);
    if (!names.empty()) return names;
    if (cstring name = operandName(ctx->conv->convert(assignment->left, true, true, false)))
        return {name};
    return {};
}

std::map<cstring, std::set<cstring>> ParserConverter::unionMembersValidOnEntry(
    const IR::P4Parser *parser) {
    // The members of unions that a state extracts or makes valid, and the
    // states that follow each state.
    std::map<cstring, std::set<cstring>> made;
    std::map<cstring, std::vector<cstring>> successors;
    for (const auto *state : parser->states) {
        for (const auto *component : state->components) {
            for (cstring name : unionMembersCopiedInto(component))
                made[state->name.name].insert(name);
            const auto *header = validatedHeader(component);
            if (header == nullptr) continue;
            for (cstring name : unionMemberInEveryElement(ctx, header))
                made[state->name.name].insert(name);
            if (!hasOtherUnionMembers(ctx, header)) continue;
            if (cstring name = operandName(ctx->conv->convert(header, true, true, false)))
                made[state->name.name].insert(name);
        }
        auto &next = successors[state->name.name];
        if (const auto *path = state->selectExpression
                                   ? state->selectExpression->to<IR::PathExpression>()
                                   : nullptr)
            next.push_back(path->path->name.name);
        else if (const auto *se = state->selectExpression
                                      ? state->selectExpression->to<IR::SelectExpression>()
                                      : nullptr)
            for (const auto *c : se->selectCases) next.push_back(c->state->path->name.name);
    }
    std::map<cstring, std::set<cstring>> entry;
    if (made.empty()) return entry;
    // Grows to a fixed point: the sets only gain names.
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto *state : parser->states) {
            std::set<cstring> out = entry[state->name.name];
            out.insert(made[state->name.name].begin(), made[state->name.name].end());
            for (cstring next : successors[state->name.name]) {
                auto &target = entry[next];
                size_t before = target.size();
                target.insert(out.begin(), out.end());
                changed = changed || target.size() != before;
            }
        }
    }
    return entry;
}

std::vector<IJson *> ParserConverter::removalsOfOtherMembers(const IR::StatOrDecl *s,
                                                             std::set<cstring> &valid) {
    // Extracting a member of a union, or making it valid or invalid, makes
    // the other members invalid in P4; the target's extract, add_header and
    // remove_header change the one header only.
    if (const auto *header = validatedHeader(s)) return removals(header, valid);
    // Making one member invalid makes the whole union invalid.
    const auto *header = invalidatedHeader(ctx, s);
    if (header == nullptr) return {};
    return removals(header, valid, false);
}

namespace {

IJson *removeHeader(IJson *header) {
    auto *removal = new JsonObject();
    auto *inner = new JsonObject();
    mkParameters(inner)->append(header);
    inner->emplace("op", "remove_header");
    mkParameters(removal)->append(inner);
    removal->emplace("op", "primitive");
    return removal;
}

}  // namespace

/// Collects the union stacks that the written expressions of a parser (the
/// left sides of assignments, the arguments of calls) name whole or through
/// an index.
class UnionStacksWritten : public Inspector {
    TypeMap *typeMap;
    std::set<std::string> &stacks;

    void target(const IR::Expression *e) {
        while (e != nullptr) {
            const auto *type = typeMap->getType(e, false);
            const auto *array = type ? type->to<IR::Type_Array>() : nullptr;
            if (array != nullptr) {
                const auto *element = typeMap->getTypeType(array->elementType, false);
                if (element != nullptr && element->is<IR::Type_HeaderUnion>())
                    stacks.insert(e->toString().string());
                return;
            }
            if (const auto *member = e->to<IR::Member>()) {
                // The next element is filled by the extract itself.
                if (member->member.name == IR::Type_Array::next) return;
                e = member->expr;
            } else if (const auto *index = e->to<IR::ArrayIndex>()) {
                e = index->left;
            } else {
                return;
            }
        }
    }

 public:
    UnionStacksWritten(TypeMap *typeMap, std::set<std::string> &stacks)
        : typeMap(typeMap), stacks(stacks) {}
    void postorder(const IR::AssignmentStatement *assignment) override {
        target(assignment->left);
    }
    void postorder(const IR::MethodCallExpression *call) override {
        if (const auto *member = call->method->to<IR::Member>()) {
            // A test of validity writes nothing.
            if (member->member.name == IR::Type_Header::isValid) return;
            target(member->expr);
        }
        for (const auto *argument : *call->arguments) target(argument->expression);
    }
};

std::vector<IJson *> ParserConverter::removalsInFilledElement(const IR::Expression *header,
                                                              const std::set<cstring> &valid) {
    // Which element the extract fills is known at run time only: the other
    // members are removed from the last filled element, by its index.
    std::vector<IJson *> result;
    const auto *member = header->to<IR::Member>();
    const auto *next = member ? member->expr->to<IR::Member>() : nullptr;
    if (next == nullptr || next->member.name != IR::Type_Array::next) return result;
    if (unionStacksWrittenOtherwise.count(next->expr->toString().string()) == 0) return result;
    const auto *stackType = ctx->typeMap->getType(next->expr, true)->to<IR::Type_Array>();
    if (stackType == nullptr || !stackType->sizeKnown()) return result;
    const auto *unionType =
        ctx->typeMap->getTypeType(stackType->elementType, true)->to<IR::Type_HeaderUnion>();
    if (unionType == nullptr) return result;
    const IR::Expression *element = nullptr;
    for (const auto *field : unionType->fields) {
        if (field->name == member->member) continue;
        bool mayBeValid = false;
        for (cstring name : unionMemberInEveryElement(ctx, new IR::Member(next, field->name)))
            mayBeValid = mayBeValid || valid.count(name) != 0;
        if (!mayBeValid) continue;
        if (element == nullptr) {
            auto *lastIndex = new IR::Member(next->expr, IR::ID(IR::Type_Array::lastIndex));
            ctx->typeMap->setType(lastIndex, IR::Type_Bits::get(32));
            element = new IR::ArrayIndex(next->expr, lastIndex);
            ctx->typeMap->setType(element, unionType);
        }
        auto *other = new IR::Member(element, field->name);
        ctx->typeMap->setType(other, ctx->typeMap->getTypeType(field->type, true));
        result.push_back(removeHeader(ctx->conv->convert(other, true, true, false)));
    }
    return result;
}

std::vector<IJson *> ParserConverter::removals(const IR::Expression *header,
                                               std::set<cstring> &valid, bool headerValid) {
    // Only a member that may be valid here is removed.
    std::vector<IJson *> result;
    if (headerValid) result = removalsInFilledElement(header, valid);
    // Which element it is is known at run time only: the member may now be
    // valid in any of them.
    for (cstring name : unionMemberInEveryElement(ctx, header)) valid.insert(name);
    // The header's own name, updated last: kept when it is now valid.
    auto update = [&]() {
        cstring name = operandName(ctx->conv->convert(header, true, true, false));
        if (!name) return;
        if (headerValid)
            valid.insert(name);
        else
            valid.erase(name);
    };
    if (!hasOtherUnionMembers(ctx, header)) {
        if (!headerValid) update();
        return result;
    }
    // None of the other members can be removed while nothing is valid: the
    // common case of a parser extracting one member of a large union.
    if (valid.empty()) {
        update();
        return result;
    }
    auto others = otherUnionMembers(ctx, header);
    // In the order otherUnionMembers gives them: the union's fields but the
    // header's own.
    const auto *member = header->to<IR::Member>();
    const auto *unionType = ctx->typeMap->getType(member->expr, true)->to<IR::Type_HeaderUnion>();
    size_t at = 0;
    for (const auto *field : unionType->fields) {
        if (field->name == member->member) continue;
        auto *other = others.at(at++);
        // At an element picked at run time the member is an expression: it
        // may be valid when it may be in some element, and its names stay in
        // the record, as the other elements keep theirs.
        auto *otherMember = new IR::Member(member->expr, field->name);
        ctx->typeMap->setType(otherMember, ctx->typeMap->getTypeType(field->type, true));
        auto everyElement = unionMemberInEveryElement(ctx, otherMember);
        if (!everyElement.empty()) {
            bool mayBeValid = false;
            for (cstring name : everyElement) mayBeValid = mayBeValid || valid.count(name) != 0;
            if (mayBeValid) result.push_back(removeHeader(other));
            continue;
        }
        if (valid.count(operandName(other)) == 0) continue;
        result.push_back(removeHeader(other));
        valid.erase(operandName(other));
    }
    update();
    return result;
}

IJson *ParserConverter::stackReset(const std::vector<const IR::StatOrDecl *> &components,
                                   size_t at, size_t &count) {
    // The stack element (or union member of one) made invalid by a
    // statement the compiler wrote, or null. Such a statement has no
    // position or stands at the stack's name, where the program's own call
    // spans the call; those keep the stack's fill index, as in P4.
    auto elementOf = [](const IR::Expression *header) {
        if (const auto *member = header->to<IR::Member>()) header = member->expr;
        return header->to<IR::ArrayIndex>();
    };
    auto invalidated = [&](const IR::StatOrDecl *s) -> const IR::Expression * {
        const auto *header = invalidatedHeader(ctx, s);
        const auto *element = header ? elementOf(header) : nullptr;
        if (element == nullptr) return nullptr;
        if (s->srcInfo.isValid() && !s->srcInfo.sameRange(element->left->srcInfo))
            return nullptr;
        return header;
    };
    const auto *first = invalidated(components[at]);
    if (first == nullptr) return nullptr;
    const IR::Expression *stack = elementOf(first)->left;
    const auto *type = ctx->typeMap->getType(stack, true)->to<IR::Type_Array>();
    if (type == nullptr || !type->sizeKnown()) return nullptr;
    const auto *elementType = ctx->typeMap->getTypeType(type->elementType, true);
    const auto *unionType = elementType->to<IR::Type_HeaderUnion>();
    if (unionType == nullptr && !elementType->is<IR::Type_Header>()) return nullptr;
    // In P4 a new stack has no element filled; the target's index moves
    // only by extract, push and pop, and a pop of the whole stack makes
    // every element invalid and brings it back to the front.
    size_t next = at;
    auto isElement = [&](const IR::Expression *e, size_t index) {
        const auto *ai = e ? e->to<IR::ArrayIndex>() : nullptr;
        const auto *k = ai ? ai->right->to<IR::Constant>() : nullptr;
        return k != nullptr && k->value == index && ai->left->equiv(*stack);
    };
    for (size_t index = 0; index < type->getSize(); ++index) {
        if (unionType == nullptr) {
            if (next >= components.size() || !isElement(invalidated(components[next]), index))
                return nullptr;
            ++next;
            continue;
        }
        for (const auto *field : unionType->fields) {
            const auto *header =
                next < components.size() ? invalidated(components[next]) : nullptr;
            const auto *member = header ? header->to<IR::Member>() : nullptr;
            if (member == nullptr || member->member != field->name ||
                !isElement(member->expr, index))
                return nullptr;
            ++next;
        }
    }
    count = next - at;
    auto *result = new JsonObject();
    auto *inner = new JsonObject();
    auto *innerParams = mkParameters(inner);
    innerParams->append(ctx->conv->convert(stack, true, true, false));
    auto *size = new JsonObject();
    size->emplace("type", "hexstr");
    size->emplace("value", stringRepr(type->getSize()));
    innerParams->append(size);
    inner->emplace("op", "pop");
    mkParameters(result)->append(inner);
    result->emplace("op", "primitive");
    return result;
}

bool ParserConverter::computesSelectKey(const IR::StatOrDecl *s) const {
    // The temporary a computed key moves into stands where the key is.
    const auto *assign = s->to<IR::AssignmentStatement>();
    const auto *temporary = assign ? assign->left->to<IR::PathExpression>() : nullptr;
    const auto *select = currentState && currentState->selectExpression
                             ? currentState->selectExpression->to<IR::SelectExpression>()
                             : nullptr;
    if (temporary == nullptr || select == nullptr || !assign->srcInfo.isValid()) return false;
    for (const auto *key : select->select->components) {
        const auto *path = key->to<IR::PathExpression>();
        if (path != nullptr && path->path->name.name == temporary->path->name.name &&
            path->srcInfo.sameRange(assign->srcInfo))
            return true;
    }
    return false;
}

IJson *ParserConverter::convertParserStatement(const IR::StatOrDecl *s) {
    auto *converted = convertStatement(s);
    // The target names a field of the last element of a union stack in a
    // select key only, as it is; an operation has no way to read it.
    if (holdsOperand(converted, "union_stack_field")) {
        if (computesSelectKey(s)) {
            errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                           "%1%%2%: a field of the last element of a header union stack can be "
                           "a select key on this target only as it is: the target reads it in "
                           "no operation, so a key cannot slice it, cast it or compute with it",
                           s);
        } else {
            // Quoted whole: an assignment's own position is its "=".
            Util::SourceInfo written = writtenRange(s);
            errorQuoting(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                         "%1%%2%: a field of the last element of a header union stack can only "
                         "be a select key on this target",
                         s, written, Util::writtenText(written));
        }
    }
    return converted;
}

IJson *ParserConverter::convertStatement(const IR::StatOrDecl *s) {
    auto *result = new JsonObject();
    auto *params = mkArrayField(result, "parameters"_cs);
    if (const auto *assign = s->to<IR::AssignmentStatement>()) {
        if (const auto *rewritten = rewriteChecksumRead(assign)) {
            const auto *original = assign->right->to<IR::MethodCallExpression>();
            if (original == nullptr) {
                // The call stands inside a comparison.
                const auto *equ = assign->right->to<IR::Equ>();
                original = equ->right->to<IR::MethodCallExpression>();
                if (original == nullptr) original = equ->left->to<IR::MethodCallExpression>();
            }
            return convertMethodCall(new IR::MethodCallStatement(original->srcInfo, original),
                                     rewritten, result, params);
        }
        const auto *type = ctx->typeMap->getType(assign->left, true);
        cstring op = jsonAssignment(type);
        // "set" writes a named field only. A field of a stack element
        // picked at run time is an expression, which the "assign" primitive
        // writes, in the wrapped form of an operand (as in actions).
        if (ExpressionConverter::isRuntimeTarget(assign->left) && op == "set") op = "assign"_cs;
        auto *destination = ctx->conv->convertWriteTarget(assign->left);
        auto *source =
            ctx->conv->convert(assign->right, true, true, type->is<IR::Type_Boolean>());
        if (op == "assign_VL" && refusesVarbitCopy(assign, destination, source)) return result;
        params->append(destination);
        params->append(source);
        result->emplace("op", op);
        if (op == "set") return result;
        auto *wrapper = mkPrimitive("primitive"_cs);
        mkParameters(wrapper)->append(result);
        return wrapper;
    }
    if (const auto *call = s->to<IR::MethodCallStatement>())
        return convertMethodCall(call, call->methodCall, result, params);
    if (const auto *ifs = s->to<IR::IfStatement>()) {
        // Left when the mid end's pass that makes it states is excluded. One
        // the compiler made (from a "?:") has no place: its state stands for it.
        const IR::Node *at = ifs->condition->srcInfo.isValid() || currentState == nullptr
                                 ? static_cast<const IR::Node *>(ifs->condition)
                                 : currentState;
        errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2%: a condition in a parser state is made states of its own only by "
                       "P4::RemoveParserIfs, which cannot be excluded here",
                       at);
        return result;
    }
    // Quoted as written: the arguments are in temporaries by now.
    errorAsWritten(ErrorType::ERR_UNSUPPORTED, "%1%%2%: not supported in parser on this target", s);
    return result;
}

void ParserConverter::addValueSets(const IR::P4Parser *parser) {
    for (const auto *local : parser->parserLocals) {
        const auto *vs = local->to<IR::P4ValueSet>();
        if (vs == nullptr) continue;
        const auto *type = ctx->typeMap->getTypeType(vs->elementType, true);
        if (const auto *st = type->to<IR::Type_Struct>()) {
            for (const auto *field : st->fields) {
                const auto *match = findAnnotation(field, IR::Annotation::matchAnnotation);
                if (match == nullptr) continue;
                const auto *path = match->getExpr(0)->to<IR::PathExpression>();
                INTERNAL_CHECK(path != nullptr, "%1%: expected a match kind", match);
                const auto *decl = ctx->refMap->getDeclaration(path->path, false);
                INTERNAL_CHECK(decl && decl->is<IR::Declaration_ID>(),
                               "No declaration for match type '%1%'", path);
                if (decl->getName().name != corelib.exactMatch.name)
                    warning(ErrorType::WARN_UNSUPPORTED,
                            "This backend only supports exact matches in value_sets but the "
                            "match on '%1%' is not exact; the annotation will be ignored",
                            field);
            }
        }
        const auto *size = vs->size->to<IR::Constant>();
        INTERNAL_CHECK(size != nullptr, "%1%: value set size must be a constant", vs->size);
        // The P4Runtime files refuse it with the same words.
        if (size->value < 0) {
            error(ErrorType::ERR_INVALID, "@size should be a positive integer for declaration %1%",
                  vs);
            continue;
        }
        ctx->claimName("parse_vsets"_cs, vs->controlPlaneName(), vs);
        ctx->json->add_parse_vset(vs->controlPlaneName(), type->width_bits(), size->value);
    }
}

std::optional<unsigned> ParserConverter::noMatchCode() const {
    for (const auto &entry : ctx->structure->errorCodes)
        if (entry.first->getName().name == "NoMatch") return entry.second;
    return std::nullopt;
}

cstring ParserConverter::freshStateName(const IR::P4Parser *parser, cstring base) {
    cstring candidate = base;
    for (unsigned n = 0; parser->states.getDeclaration(candidate) != nullptr; ++n)
        candidate = cstring(base.string() + "_" + std::to_string(n));
    return candidate;
}

bool ParserConverter::coversEveryValue(const IR::SelectExpression *se) const {
    if (se->select->components.size() != 1) return false;
    const IR::Type *type = ctx->typeMap->getType(se->select->components.at(0), true);
    int width = 0;
    if (type->is<IR::Type_Boolean>())
        width = 1;
    else if (const auto *bits = type->to<IR::Type_Bits>(); bits != nullptr && !bits->isSigned)
        width = bits->width_bits();
    if (width <= 0 || width > 16) return false;
    std::set<big_int> values;
    for (const auto *sc : se->selectCases) {
        const IR::Expression *keyset = sc->keyset;
        const auto *list = keyset->to<IR::ListExpression>();
        if (list != nullptr && list->components.size() == 1) keyset = list->components.at(0);
        if (const auto *constant = keyset->to<IR::Constant>())
            values.insert(constant->value);
        else if (const auto *literal = keyset->to<IR::BoolLiteral>())
            values.insert(literal->value ? 1 : 0);
        else
            return false;
    }
    return values.size() == (size_t(1) << width);
}

bool ParserConverter::preorder(const IR::P4Parser *parser) {
    unsigned parserId = ctx->json->add_parser(name);
    addValueSets(parser);
    // A select that no case matches rejects the packet with NoMatch; the NIC
    // would end parsing without an error, so a select whose cases may all
    // miss goes on to a state of its own that raises it.
    std::optional<unsigned> noMatch = noMatchCode();
    cstring noMatchState;
    auto validOnEntry = unionMembersValidOnEntry(parser);
    unionStacksWrittenOtherwise.clear();
    UnionStacksWritten written(ctx->typeMap, unionStacksWrittenOtherwise);
    parser->states.apply(written);
    for (const auto *state : parser->states) {
        if (state->name.name == IR::ParserState::accept ||
            state->name.name == IR::ParserState::reject)
            continue;
        unsigned stateId = ctx->json->add_parser_state(parserId, state->name.name);
        currentState = state;
        std::set<cstring> valid = validOnEntry[state->name.name];
        std::vector<const IR::StatOrDecl *> components(state->components.begin(),
                                                       state->components.end());
        for (size_t at = 0; at < components.size(); ++at) {
            const auto *component = components[at];
            size_t count = 0;
            if (auto *reset = stackReset(components, at, count)) {
                ctx->json->add_parser_op(stateId, reset);
                at += count - 1;
                continue;
            }
            auto *op = convertParserStatement(component);
            if (op == nullptr) continue;
            ctx->json->add_parser_op(stateId, op);
            // After the extract: one that runs past the packet's end stops
            // the parser with the other member still valid.
            for (auto *removal : removalsOfOtherMembers(component, valid))
                ctx->json->add_parser_op(stateId, removal);
            // A header copied into a member leaves the others invalid, also
            // in a run of member copies between two unions (a whole union's
            // copy stays one union copy).
            if (const auto *assign = component->to<IR::AssignmentStatement>();
                assign != nullptr &&
                ctx->typeMap->getType(assign->left, true)->is<IR::Type_Header>())
                for (auto *removal : removals(assign->left, valid))
                    ctx->json->add_parser_op(stateId, removal);
            for (cstring name : unionMembersCopiedInto(component)) valid.insert(name);
        }
        const auto *select = state->selectExpression;
        if (select == nullptr) {
            // A state without a transition rejects; only a program read from
            // IR JSON still has one here.
            ctx->json->add_parser_transition(
                stateId, transition("default", nullptr, nullptr,
                                    stateName(IR::ID(IR::ParserState::reject))));
        } else if (const auto *se = select->to<IR::SelectExpression>()) {
            bool hasDefault = false;
            for (auto *t : convertSelectExpression(se)) {
                hasDefault = hasDefault || *t->to<JsonObject>()->at("type"_cs)->to<JsonValue>() ==
                                               "default";
                ctx->json->add_parser_transition(stateId, t);
            }
            if (!hasDefault && noMatch && !coversEveryValue(se)) {
                if (noMatchState.isNull()) noMatchState = freshStateName(parser, "noMatch"_cs);
                ctx->json->add_parser_transition(
                    stateId, transition("default", nullptr, nullptr, new JsonValue(noMatchState)));
            }
            auto *key = convertSelectKey(se);
            auto *keys = key ? key->to<JsonArray>() : nullptr;
            if (keys == nullptr) {
                keys = new JsonArray();
                keys->append(key);
            }
            ctx->json->add_parser_transition_key(stateId, keys);
        } else if (const auto *pe = select->to<IR::PathExpression>()) {
            ctx->json->add_parser_transition(stateId, convertPathExpression(pe));
        } else {
            INTERNAL_BUG("%1%: unexpected selectExpression", select);
        }
    }
    currentState = nullptr;
    clearParserChecksums(ctx, parser, ctx->json->parsers_by_id.at(parserId),
                         freshStateName(parser, IR::ParserState::start));
    if (!noMatchState.isNull()) {
        unsigned stateId = ctx->json->add_parser_state(parserId, noMatchState);
        auto *verify = new JsonObject();
        auto *params = mkParameters(verify);
        auto *never = new JsonObject();
        never->emplace("type", "bool");
        never->emplace("value", new JsonValue(false));
        params->append(never);
        auto *code = new JsonObject();
        code->emplace("type", "hexstr");
        code->emplace("value", new JsonValue(stringRepr(*noMatch, 0)));
        params->append(code);
        verify->emplace("op", "verify");
        ctx->json->add_parser_op(stateId, verify);
        ctx->json->add_parser_transition(stateId, createDefaultTransition());
    }
    // The parser has no tables: an action profile declared in it is none of
    // a pipeline's.
    auto *pipelineProfiles = ctx->actionProfiles;
    ctx->actionProfiles = nullptr;
    for (const auto *local : parser->parserLocals) {
        const auto *instance = local->to<IR::Declaration_Instance>();
        if (instance == nullptr) continue;
        const auto *block = instanceBlock(ctx->structure, instance);
        if (const auto *eb = block->to<IR::ExternBlock>())
            ExternConverter::cvtExternInstance(ctx, instance, eb, true);
    }
    ctx->actionProfiles = pipelineProfiles;
    return false;
}

}  // namespace P4::VESKA
