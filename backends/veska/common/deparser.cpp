#include "backends/veska/common/deparser.h"

#include <set>
#include <vector>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/checksumStart.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/extern.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4::VESKA {

namespace {

/// The range of `s` as written and its text on one line, empty when it has
/// none: an assignment's own position is its "=", an if's its keyword.
cstring writtenStatement(const IR::StatOrDecl *s, Util::SourceInfo *range) {
    Util::SourceInfo written = s->srcInfo;
    cstring text = Util::writtenText(written);
    if (const auto *assign = s->to<IR::AssignmentStatement>()) {
        const auto &left = assign->left->srcInfo, &right = assign->right->srcInfo;
        if (written.isValid() && left.isValid() && right.isValid() &&
            left.getEnd() <= written.getStart() && written.getEnd() <= right.getStart()) {
            written = left + written + right;
            text = Util::writtenText(written);
        } else if (auto around = Util::writtenAssignmentAround(written); around.isValid()) {
            // The compiler rewrote a side (a slice's read-modify-write):
            // its own place, the "=", stands in the assignment as written.
            written = around;
            text = Util::writtenText(written);
        }
    } else if (const auto *ifs = s->to<IR::IfStatement>()) {
        cstring condition = Util::writtenText(ifs->condition->srcInfo);
        if (!text.isNullOrEmpty() && !condition.isNullOrEmpty())
            text = cstring(text.string() + " (" + condition.string() + ")");
    }
    *range = written;
    return text;
}

/// The variables that `statement` (a branch the front end made of a
/// conditional expression) assigns whole.
std::vector<cstring> assignedNames(const IR::Statement *statement) {
    std::vector<cstring> names;
    if (statement == nullptr) return names;
    std::vector<const IR::Statement *> pending{statement};
    while (!pending.empty()) {
        const auto *s = pending.back();
        pending.pop_back();
        if (const auto *block = s->to<IR::BlockStatement>()) {
            for (const auto *component : block->components)
                if (const auto *inner = component->to<IR::Statement>()) pending.push_back(inner);
        } else if (const auto *assign = s->to<IR::AssignmentStatement>()) {
            if (const auto *path = assign->left->to<IR::PathExpression>())
                names.push_back(path->path->name.name);
        } else if (const auto *ifs = s->to<IR::IfStatement>()) {
            pending.push_back(ifs->ifTrue);
            if (ifs->ifFalse != nullptr) pending.push_back(ifs->ifFalse);
        }
    }
    return names;
}

}  // namespace

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;

DeparserConverter::DeparserConverter(ConversionContext *ctx, cstring name)
    : ctx(ctx), name(name), corelib(P4CoreLibrary::instance()) {
    setName("DeparserConverter");
}

bool DeparserConverter::preorder(const IR::P4Control *control) {
    ctx->json->deparsers->append(convertDeparser(control));
    // The deparser has no tables: an action profile declared in it is none
    // of the last pipeline's.
    auto *pipelineProfiles = ctx->actionProfiles;
    ctx->actionProfiles = nullptr;
    convertLocalInstances(ctx, control->controlLocals, true, false);
    ctx->actionProfiles = pipelineProfiles;
    return false;
}

JsonObject *DeparserConverter::convertDeparser(const IR::P4Control *control) {
    auto *result = new JsonObject();
    result->emplace("name", name);
    result->emplace("id", nextId("deparser"_cs));
    result->emplace_non_null("source_info"_cs, control->sourceInfoJsonObj());
    auto *order = mkArrayField(result, "order"_cs);
    auto *primitives = mkArrayField(result, "primitives"_cs);
    emitted.clear();
    locals.clear();
    for (const auto *local : control->controlLocals)
        if (local->is<IR::Declaration_Variable>()) locals.insert(local->name.name);
    convertDeparserBody(control->body->components, order, primitives);
    clearDeparserChecksums(ctx, control, primitives);
    return result;
}

bool DeparserConverter::convertCall(const IR::MethodCallStatement *s,
                                    const IR::MethodCallExpression *call, JsonArray *order,
                                    JsonArray *primitives) {
    auto *conv = ctx->conv;
    auto *instance = MethodInstance::resolve(s->methodCall, ctx->refMap, ctx->typeMap);
    if (const auto *em = instance ? instance->to<ExternMethod>() : nullptr) {
        cstring type = em->originalExternType->name.name;
        cstring method = em->method->name.name;
        if (type == corelib.packetOut.name) {
            if (method != corelib.packetOut.emit.name) return true;
            INTERNAL_CHECK(call->arguments->size() == 1, "Expected exactly 1 argument for %1%",
                           call);
            const auto *header = call->arguments->at(0)->expression;
            const auto *headerType = ctx->typeMap->getType(header, true);
            if (!headerType->is<IR::Type_Header>()) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: emit only supports header arguments, not %2%", header, headerType);
                return true;
            }
            warnUnalignedHeader(ctx, header, headerType->to<IR::Type_Header>());
            // The target's deparser emits headers it names.
            if (ExpressionConverter::isRuntimeTarget(header)) {
                errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                               "%1%%2%: emitting a header stack element picked at run time is "
                               "not supported on this target",
                               header);
                return true;
            }
            auto *json = conv->convert(header, true, true, false);
            IJson *value = nullptr;
            if (auto *object = json ? json->to<JsonObject>() : nullptr) {
                auto found = object->find("value");
                if (found != object->end()) value = found->second;
            }
            order->append(value);
            if (cstring emittedName = operandName(json)) emitted.insert(emittedName);
            return true;
        }
        if (type == "InternetChecksum" &&
            (method == "clear" || method == "add" || method == "subtract" ||
             method == "get_state" || method == "set_state" || method == "get")) {
            conv->simpleExpressionsOnly = false;
            auto *json = ExternConverter::cvtExternObject(ctx, em, call, s, true);
            if (json != nullptr) primitives->append(json);
            conv->simpleExpressionsOnly = true;
            return true;
        }
        return false;
    }
    if (const auto *bim = instance ? instance->to<BuiltInMethod>() : nullptr) {
        // A header declared in the deparser starts each packet invalid, and
        // nothing a deparser runs here makes it valid: resetting it (as its
        // declaration does) changes nothing.
        if (bim->name.name != IR::Type_Header::setInvalid) return false;
        const IR::Expression *root = bim->appliedTo;
        while (true) {
            if (const auto *member = root->to<IR::Member>()) {
                root = member->expr;
            } else if (const auto *element = root->to<IR::ArrayIndex>()) {
                root = element->left;
            } else {
                break;
            }
        }
        const auto *path = root->to<IR::PathExpression>();
        return path != nullptr && locals.count(path->path->name.name) != 0;
    }
    if (const auto *ef = instance ? instance->to<ExternFunction>() : nullptr) {
        conv->simpleExpressionsOnly = false;
        auto *json = ExternConverter::cvtExternFunction(ctx, ef, call, s, true);
        conv->simpleExpressionsOnly = true;
        if (json != nullptr) primitives->append(json);
        return true;
    }
    return false;
}

bool DeparserConverter::writesEmittedHeader(const IR::Expression *target,
                                            const IR::StatOrDecl *statement) {
    // The target emits the headers after all the deparser's other work, so
    // a header emitted before a write would go out with the written value.
    for (const auto *e = target; e != nullptr;) {
        if (const auto *slice = e->to<IR::AbstractSlice>()) {
            e = slice->e0;
            continue;
        }
        const auto *member = e->to<IR::Member>();
        if (member == nullptr) return false;
        if ((ExpressionConverter::isRuntimeTarget(member->expr) ||
             ctx->typeMap->getType(member->expr, true)->is<IR::Type_Header>()) &&
            !emittedAlready(member->expr))
            return false;
        if (ctx->typeMap->getType(member->expr, true)->is<IR::Type_Header>()) {
            // Quoted as written: flattening renames headers inside structs.
            cstring written = Util::writtenText(member->expr->srcInfo);
            if (written.isNullOrEmpty()) written = member->expr->toString();
            Util::SourceInfo range;
            cstring text = writtenStatement(statement, &range);
            errorQuoting(ErrorType::ERR_UNSUPPORTED,
                         "%1%%2%: writes %3% after the deparser has emitted it; this target "
                         "emits every header after the deparser's other statements",
                         statement, range, text, written);
            return true;
        }
        e = member->expr;
    }
    return false;
}

bool DeparserConverter::emittedAlready(const IR::Expression *header) {
    // An element picked at run time may be any element of its stack: one
    // emitted already is enough.
    if (ExpressionConverter::isRuntimeTarget(header)) {
        const auto *element = header->to<IR::ArrayIndex>();
        if (element == nullptr) return false;
        cstring stack = operandName(ctx->conv->convert(element->left, true, true, false));
        if (!stack) return false;
        std::string prefix = stack.string() + "[";
        for (cstring name : emitted)
            if (name.startsWith(prefix)) return true;
        return false;
    }
    cstring name = operandName(ctx->conv->convert(header, true, true, false));
    return name && emitted.count(name);
}

bool DeparserConverter::refusesSplitInitialiser(const IR::StatOrDecl *s) {
    // The steps of `h = { ... }` stand where its destination is written:
    // the "setValid" at `h` itself, each field's write at `h` too.
    const IR::Expression *header = nullptr;
    Util::SourceInfo at;
    if (const auto *call = s->to<IR::MethodCallStatement>()) {
        const auto *method = call->methodCall->method->to<IR::Member>();
        if (method == nullptr || method->member.name != IR::Type_Header::setValid ||
            !call->methodCall->arguments->empty() ||
            !ctx->typeMap->getType(method->expr, true)->is<IR::Type_Header>() ||
            !call->srcInfo.sameRange(method->expr->srcInfo))
            return false;
        header = method->expr;
        at = header->srcInfo;
    } else if (const auto *assign = s->to<IR::AssignmentStatement>()) {
        const auto *field = assign->left->to<IR::Member>();
        if (field == nullptr || !field->srcInfo.isValid() ||
            !field->srcInfo.sameRange(field->expr->srcInfo))
            return false;
        at = field->srcInfo;
    } else {
        return false;
    }
    Util::SourceInfo whole = Util::writtenAssignment(at);
    cstring text = Util::writtenText(whole);
    if (text.isNullOrEmpty()) return false;
    Util::SourcePosition start = whole.getStart();
    std::pair<unsigned, unsigned> key(start.getLineNumber(), start.getColumnNumber());
    // A field's write is a step of one reported at its "setValid".
    if (header == nullptr) return refusedAt.count(key) != 0;
    if (!refusedAt.insert(key).second) return true;
    if (emittedAlready(header)) {
        cstring written = Util::writtenText(header->srcInfo);
        if (written.isNullOrEmpty()) written = header->toString();
        errorQuoting(ErrorType::ERR_UNSUPPORTED,
                     "%1%%2%: writes %3% after the deparser has emitted it; this target emits "
                     "every header after the deparser's other statements",
                     s, whole, text, written);
    } else {
        errorQuoting(ErrorType::ERR_UNSUPPORTED,
                     "%1%%2%: not supported within a deparser on this target", s, whole, text);
    }
    return true;
}

void DeparserConverter::convertDeparserBody(const IR::IndexedVector<IR::StatOrDecl> &body,
                                            JsonArray *order, JsonArray *primitives) {
    auto *conv = ctx->conv;
    // Restored on the way out: a caller's own setting survives the deparser.
    bool found = conv->simpleExpressionsOnly;
    conv->simpleExpressionsOnly = true;
    // The temporaries of conditional expressions already reported: the
    // assignment that reads one follows from that error.
    std::set<cstring> reportedTemporaries;
    for (const auto *s : body) {
        if (const auto *block = s->to<IR::BlockStatement>()) {
            convertDeparserBody(block->components, order, primitives);
            continue;
        }
        if (s->is<IR::ReturnStatement>() || s->is<IR::ExitStatement>()) break;
        if (s->is<IR::EmptyStatement>()) continue;
        if (refusesSplitInitialiser(s)) continue;
        if (const auto *assign = s->to<IR::AssignmentStatement>()) {
            if (const auto *call = assign->right->to<IR::MethodCallExpression>()) {
                auto *instance = MethodInstance::resolve(call, ctx->refMap, ctx->typeMap);
                const auto *em = instance ? instance->to<ExternMethod>() : nullptr;
                if (em && em->originalExternType->name.name == "InternetChecksum" &&
                    (em->method->name.name == "get" || em->method->name.name == "get_state")) {
                    if (writesEmittedHeader(assign->left, s)) continue;
                    auto *arguments = new IR::Vector<IR::Argument>();
                    arguments->push_back(new IR::Argument(assign->left));
                    auto *rewritten = new IR::MethodCallExpression(
                        call->srcInfo, call->type, call->method, call->typeArguments, arguments);
                    if (convertCall(new IR::MethodCallStatement(call->srcInfo, call), rewritten,
                                    order, primitives))
                        continue;
                }
            } else if (const auto *path = assign->right->to<IR::PathExpression>();
                       path && reportedTemporaries.count(path->path->name.name)) {
                continue;
            } else if (assign->right->is<IR::Constant>() || assign->right->is<IR::BoolLiteral>()) {
                if (writesEmittedHeader(assign->left, s)) continue;
                conv->simpleExpressionsOnly = false;
                auto *primitive = new JsonObject();
                auto *params = mkParameters(primitive);
                // "assign" writes a field of an element picked at run time
                // as an expression, as in actions.
                params->append(conv->convertWriteTarget(assign->left));
                bool isBool = ctx->typeMap->getType(assign->left, true)->is<IR::Type_Boolean>();
                params->append(conv->convert(assign->right, true, true, isBool));
                primitive->emplace("op", "assign");
                primitives->append(primitive);
                conv->simpleExpressionsOnly = true;
                continue;
            }
        } else if (const auto *call = s->to<IR::MethodCallStatement>()) {
            if (convertCall(call, call->methodCall, order, primitives)) continue;
        }
        const auto *ifs = s->to<IR::IfStatement>();
        if (ifs != nullptr && !ifs->srcInfo.isValid() && ifs->condition->srcInfo.isValid()) {
            // The front end made this `if` of a `?:`: point at its condition.
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%a conditional expression is not supported within a deparser on this "
                  "target",
                  ifs->condition->srcInfo);
            for (const auto *branch : {ifs->ifTrue, ifs->ifFalse})
                for (cstring temporary : assignedNames(branch))
                    reportedTemporaries.insert(temporary);
            continue;
        }
        // Quoted as written where it fits a line: the compiler's form shows
        // its own copies and rewrites.
        Util::SourceInfo written;
        cstring text = writtenStatement(s, &written);
        if (const auto *assign = s->to<IR::AssignmentStatement>();
            assign != nullptr && text.isNullOrEmpty() && !s->srcInfo.isValid() &&
            refusedAt.empty() && assign->right->srcInfo.isValid()) {
            // The compiler's copy of a value written in the program (into
            // a temporary of its own): the value stands for it.
            written = assign->right->srcInfo;
            text = Util::writtenText(written);
        }
        bool report = text.isNullOrEmpty();
        if (!report) {
            Util::SourcePosition start = written.getStart();
            report = refusedAt.emplace(start.getLineNumber(), start.getColumnNumber()).second;
            for (const auto &range : refusedRanges)
                if (Util::writtenWithin(written, range) || Util::writtenWithin(range, written))
                    report = false;
            if (report) refusedRanges.push_back(written);
        } else if (!s->srcInfo.isValid() && !refusedAt.empty()) {
            // A statement the compiler made, with no place of its own (the
            // copy of a header literal into its temporary, field by field),
            // follows one refused already: it would name that temporary.
            report = false;
        }
        if (report)
            errorQuoting(ErrorType::ERR_UNSUPPORTED,
                         "%1%%2%: not supported within a deparser on this target", s, written,
                         text);
    }
    conv->simpleExpressionsOnly = found;
}

}  // namespace P4::VESKA
