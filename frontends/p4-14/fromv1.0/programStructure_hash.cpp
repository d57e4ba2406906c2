// Hash algorithms, field lists, field-list calculations and the two checksum
// controls built from the program's calculated fields.

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/logAs.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::P4V1 {

// Looks the P4_14 name up in a fixed table and returns a member expression on the architecture's
// algorithm type. The result is never null: an unknown name only earns a warning and is passed on
// under its own spelling. Two names may share a member, so csum16_udp comes back as the csum16
// member and a caller that cares must look at the original name.
const IR::Expression *ProgramStructure::convertHashAlgorithm(Util::SourceInfo srcInfo,
                                                             IR::ID algorithm) {
    const auto &model = v1model.algorithm;
    // csum16_udp differs from csum16 only in how a zero result is sent,
    // which the update control records as an annotation.
    const std::pair<const char *, const Model::Elem *> known[] = {
        {"crc32", &model.crc32},         {"crc32_custom", &model.crc32_custom},
        {"crc16", &model.crc16},         {"crc16_custom", &model.crc16_custom},
        {"random", &model.random},       {"identity", &model.identity},
        {"csum16", &model.csum16},       {"csum16_udp", &model.csum16},
        {"xor16", &model.xor16},
    };
    // Starts as the name given, so a failed lookup still leaves a usable member name with the
    // position it had in the source.
    IR::ID member = algorithm;
    bool found = false;
    for (const auto &[name, elem] : known) {
        if (algorithm.name == name) {
            member = IR::ID(elem->name);
            found = true;
            break;
        }
    }
    if (!found) warning(ErrorType::WARN_UNSUPPORTED, "%1%: unexpected algorithm", algorithm);
    auto *type = new IR::TypeNameExpression(new IR::Type_Name(new IR::Path(IR::ID(model.name))));
    // A list of names may have no position of its own: the name has one.
    return new IR::Member(srcInfo.isValid() ? srcInfo : algorithm.srcInfo, type, member);
}

// Returns null for an absent or empty list without reporting anything, so the caller must test the
// result and raise its own error. With several names only the first is converted; the rest are
// dropped after a warning.
const IR::Expression *ProgramStructure::convertHashAlgorithms(const IR::NameList *algorithms) {
    if (algorithms == nullptr || algorithms->names.empty()) return nullptr;
    if (algorithms->names.size() > 1)
        warning(ErrorType::WARN_UNSUPPORTED,
                "%s: Multiple algorithms in a field list not supported in P4_16 -- using only "
                "the first",
                algorithms->names.at(0).srcInfo);
    return convertHashAlgorithm(algorithms->srcInfo, algorithms->names.at(0));
}

// Accepts either form in which a calculation can be named, a path or a global reference, and looks
// it up by name. Any other expression gives null, with no message from here.
const IR::FieldListCalculation *ProgramStructure::getFieldListCalculation(
    const IR::Expression *expression) {
    cstring name;
    if (const auto *path = expression->to<IR::PathExpression>())
        name = path->path->name.name;
    else if (const auto *ref = expression->to<IR::GlobalRef>())
        name = ref->toString();
    else
        return nullptr;
    return fieldListCalculations.get(name);
}

// The vector holds either exactly one list or none. None means that an error has already been
// reported, so callers can skip quietly and otherwise take the front element. Several inputs are
// joined in the order they are named: inputs a = {x, y} and b = {z} give the one list {x, y, z}.
std::vector<const IR::FieldList *> ProgramStructure::getFieldLists(
    const IR::FieldListCalculation *flc) {
    const auto *input = flc->input;
    if (input == nullptr || input->names.empty()) {
        error(ErrorType::ERR_UNSUPPORTED, "%1%: field_list_calculation with zero inputs", flc);
        return {};
    }
    auto find = [this](const IR::ID &name) {
        const auto *list = fieldLists.get(name.name);
        if (list == nullptr)
            error(ErrorType::ERR_NOT_FOUND, "Could not find field_list %1%", &name);
        return list;
    };
    if (input->names.size() == 1) {
        const auto *list = find(input->names.at(0));
        if (list == nullptr) return {};
        // This is the declared list itself and not a copy, so callers must treat it as read-only.
        return {list};
    }
    // A list of its own, without name, so that no declared list changes.
    auto *merged = new IR::FieldList();
    for (const auto &name : input->names) {
        const auto *list = find(name);
        // One missing name drops the whole merge, since a checksum over only some of its inputs
        // would be computed over different data.
        if (list == nullptr) return {};
        for (const auto *field : list->fields) merged->fields.push_back(field);
        // The payload is a flag of the whole list, so a single input that has it is enough to give
        // it to the merged list.
        if (list->payload) merged->payload = true;
        for (const auto *annotation : list->annotations) merged->annotations.push_back(annotation);
    }
    return {merged};
}

// Naming a list puts all of it in place, its payload too. A list that
// names itself is reported elsewhere; here it only must not loop.
bool ProgramStructure::takesPayload(const IR::FieldList *list) const {
    // Entries are never taken out again, so each list is walked at most once, whether it is met in
    // a cycle or twice by separate routes. Answering false on the second meeting is correct: had
    // the first walk found a payload, true would already have gone up to the caller.
    std::set<const IR::FieldList *> open;
    // A std::function, because the lambda has to call itself by name.
    std::function<bool(const IR::FieldList *)> takes = [&](const IR::FieldList *current) {
        if (current->payload) return true;
        if (!open.insert(current).second) return false;
        for (const auto *field : current->fields) {
            const auto *path = field->to<IR::PathExpression>();
            if (path == nullptr) continue;
            const auto *inner = fieldLists.get(path->path->name.name);
            // A path that names no field list gives null here and adds nothing to the answer.
            if (inner != nullptr && takes(inner)) return true;
        }
        return false;
    };
    return takes(list);
}

namespace {

// The type that `field`, a field of a header, has in the converted header
// type; `fallback` when there is none.
const IR::Type *convertedType(const std::map<cstring, const IR::Type *> &finalHeaderType,
                              const IR::Expression *field, const IR::Type *fallback) {
    // Every step below that does not apply ends in the fallback, so the caller can use the result
    // without a test of its own.
    const auto *member = field->to<IR::Member>();
    if (member == nullptr || member->expr->type == nullptr) return fallback;
    const auto *header = member->expr->type->to<IR::Type_StructLike>();
    if (header == nullptr) return fallback;
    // The map is searched by the header type's external name, so the key must be formed the same
    // way where entries are added.
    auto it = finalHeaderType.find(header->externalName());
    if (it == finalHeaderType.end()) return fallback;
    const auto *converted = it->second->to<IR::Type_StructLike>();
    const auto *declared =
        converted ? converted->fields.getDeclaration<IR::StructField>(member->member.name)
                  : nullptr;
    return declared ? declared->type : fallback;
}

}  // namespace

// Builds a struct type with one member for each entry of the named list, in list order. It returns
// null after reporting an error, and a half-built type is never handed out. The new type is only
// returned, not added to the declarations here.
const IR::Type_Struct *ProgramStructure::createFieldListType(const IR::Expression *expression) {
    const auto *path = expression->to<IR::PathExpression>();
    if (path == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected a field list",
              namedInMessage(expression));
        return nullptr;
    }
    cstring listName = path->path->name.name;
    const auto *list = fieldLists.get(listName);
    if (list == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: Expected a field list", expression);
        return nullptr;
    }
    // The struct itself gets a name made unique, which may differ from the list's, so the
    // annotation records the name the program used.
    auto annotations = IR::Annotations::maybeAddNameAnnotation({}, listName);
    auto *type = new IR::Type_Struct(expression->srcInfo, IR::ID(makeUniqueName(listName)),
                                     annotations, IR::IndexedVector<IR::StructField>());
    std::set<cstring> used;
    // Shared by all names in the list, not restarted for each one: fields x, x, y, y become x,
    // x_0, y, y_1.
    int counter = 0;
    for (const auto *field : list->fields) {
        cstring base;
        if (const auto *fieldPath = field->to<IR::PathExpression>()) {
            // A list inside the list has no single type a struct field
            // could take; valid P4_14, so the user's to hear about.
            if (fieldLists.get(fieldPath->path->name.name) != nullptr) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: field list inside the field list of a digest", field);
                return nullptr;
            }
            base = fieldPath->path->name.name;
        } else if (const auto *member = field->to<IR::Member>()) {
            // Only the last part of the name is kept, so fields of the same name from two headers
            // collide here and are told apart below.
            base = member->member.name;
        } else if (const auto *ref = field->to<IR::ConcreteHeaderRef>()) {
            base = ref->ref->name.name;
        } else if (field->is<IR::HeaderStackItemRef>()) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: header stack element in the field list of a digest", field);
            return nullptr;
        } else {
            // A constant, say: a digest's struct has no member for it.
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: only fields and headers can be in the field list of a digest", field);
            return nullptr;
        }
        cstring name = base;
        // A loop and not a single test, because a suffixed name can itself be taken: for fields
        // x_0, x, x the last one tries x, then x_0, and settles on x_1. Each try starts from the
        // base, so suffixes do not pile up.
        while (used.count(name) != 0)
            name = cstring(base.string() + "_" + std::to_string(counter++));
        used.insert(name);
        // Types must have been inferred before this runs. A missing one is an internal failure,
        // unlike the unknown type below, which is reported to the user.
        INTERNAL_CHECK(field->type != nullptr, "Null type");
        const auto *fieldType = field->type->getP4Type();
        INTERNAL_CHECK(fieldType != nullptr, "Null type");
        // A whole stack is typed by its elements' header.
        if (const auto *ref = field->to<IR::ConcreteHeaderRef>())
            if (const auto *stack = ref->ref->to<IR::HeaderStack>())
                fieldType = new IR::Type_Array(fieldType->srcInfo, fieldType,
                                               new IR::Constant(stack->size));
        // A variable-length field has its size only in the converted header.
        if (fieldType->is<IR::Type_Varbits>())
            fieldType = convertedType(finalHeaderType, field, fieldType);
        // `latest` outside a parser, say: the digest's struct needs a type.
        if (fieldType->is<IR::Type_Unknown>()) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: the type of this member of a digest's field list is not known", field);
            return nullptr;
        }
        type->fields.push_back(new IR::StructField(field->srcInfo, IR::ID(name), fieldType));
    }
    return type;
}

namespace {

/// The parts of one checksum control that differ between verification and
/// update.
struct ChecksumControl {
    // Supplies the control's name and the name of its headers parameter.
    const VerifyUpdate_Model &model;
    // Compared with the flag of each spec, so every spec lands in just one of the two controls.
    bool update;
    const Model::Elem &function;
    // Chosen when the list, or a list nested in it, takes the payload.
    const Model::Elem &functionWithPayload;
};

// Both checksum controls are made alike; `update` chooses the specs, the
// functions and the annotations of the body.
const IR::P4Control *createChecksumControl(ProgramStructure *structure,
                                           const ChecksumControl &kind) {
    const auto &v1model = structure->v1model;
    ExpressionConverter converter(structure);
    auto *params = new IR::ParameterList();
    // Appends the parameter and returns a reference to it, so the order of the calls below fixes
    // the order of the control's parameters.
    auto parameter = [&](cstring name, cstring typeName) {
        auto *param = new IR::Parameter(IR::ID(name), IR::Direction::InOut,
                                        new IR::Type_Name(new IR::Path(IR::ID(typeName))));
        params->parameters.push_back(param);
        return structure->paramReference(param);
    };
    auto *context = structure->conversionContext;
    // These references must be in place before the first conversion below, so that headers and
    // metadata resolve to this control's own parameters.
    context->headersRef = parameter(kind.model.headers.name, v1model.headersType.name);
    context->metadataRef = parameter(v1model.parser.metadata.name, v1model.metadataType.name);
    context->standardMetadataRef = nullptr;

    auto *type = new IR::Type_Control(IR::ID(kind.model.name), params);
    auto *body = new IR::BlockStatement();
    for (const auto *calculated : structure->calculatedFields) {
        LOG_PROGRAM_STRUCTURE(3, "Converting " << calculated);
        const auto *checksum = converter.convert(calculated->field);
        // The checksum controls have no standard metadata to reach.
        bool here = false;
        for (const auto &spec : calculated->specs) here = here || spec.update == kind.update;
        bool standard = false;
        forAllMatching<IR::PathExpression>(checksum, [&](const IR::PathExpression *path) {
            if (path->path->name.name == v1model.standardMetadata.name) standard = true;
        });
        if (here && standard) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%a calculated field of %2% is not supported: control %3% has no standard "
                  "metadata",
                  calculated->srcInfo, v1model.standardMetadata.name, kind.model.name);
            continue;
        }
        // Each matching spec gives its own call, in source order. A refused spec is skipped with
        // continue, so the remaining ones are still converted and checked.
        for (const auto &spec : calculated->specs) {
            if (spec.update != kind.update) continue;
            const auto *flc = structure->fieldListCalculations.get(spec.name.name);
            if (flc == nullptr) {
                error(ErrorType::ERR_NOT_FOUND, "Could not find field_list_calculation %1%",
                      &spec.name);
                continue;
            }
            auto lists = structure->getFieldLists(flc);
            // The error was reported by getFieldLists.
            if (lists.empty()) continue;
            const auto *list = lists.front();
            const auto *data = converter.convert(list);
            const auto &function =
                structure->takesPayload(list) ? kind.functionWithPayload : kind.function;
            // The checksum functions always take a condition, so a spec without one gets the
            // literal true.
            const IR::Expression *condition = spec.cond != nullptr
                                                  ? converter.convert(spec.cond)
                                                  : new IR::BoolLiteral(true);
            // Nor can the checksum read standard metadata: refused at the
            // field that reads it.
            const IR::Node *reading = nullptr;
            for (const auto *expression : {data, condition})
                forAllMatching<IR::Member>(expression, [&](const IR::Member *member) {
                    const auto *path = member->expr->to<IR::PathExpression>();
                    // Only the first match is kept, with the data searched before the condition,
                    // so a spec gives at most one such error.
                    if (reading == nullptr && path != nullptr &&
                        path->path->name.name == v1model.standardMetadata.name)
                        reading = member;
                });
            if (reading != nullptr) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%a checksum reading %2% is not supported: control %3% has no standard "
                      "metadata",
                      reading->srcInfo.isValid() ? reading->srcInfo : calculated->srcInfo,
                      v1model.standardMetadata.name, kind.model.name);
                continue;
            }
            // Done after the checks above, so a spec that is already refused gives no further
            // warnings about its algorithm.
            const auto *algorithm = structure->convertHashAlgorithms(flc->algorithm);
            // Every checksum function needs its algorithm.
            if (algorithm == nullptr) {
                error(ErrorType::ERR_INVALID, "%1%: field_list_calculation without algorithm",
                      &flc->name);
                continue;
            }
            // The arguments go by position: condition, data, checksum field, algorithm.
            auto *call = new IR::MethodCallExpression(
                new IR::PathExpression(IR::ID(function.name)),
                {condition, data, checksum, algorithm});
            // At the calculated field, for the type check's messages about it.
            call->srcInfo = calculated->srcInfo;
            if (kind.update) {
                // The mark names its call by the call's text: a generic call
                // inside an annotation never has its type variables bound,
                // and the front end's later passes refuse it.
                const auto &names = flc->algorithm->names;
                // Tested on the source name, because after conversion csum16_udp and csum16 are
                // the same member.
                if (names.at(0).name == "csum16_udp")
                    body->annotations.push_back(new IR::Annotation(
                        IR::ID("zeros_as_ones"), {new IR::StringLiteral(call->toString())},
                        false));
                // Copies each annotation with the call's text as an extra last argument, so @a(1)
                // becomes @a(1, "text of the call"). This ties it to one call among the many in
                // the body.
                auto rewrite = [&](const IR::Vector<IR::Annotation> &annotations) {
                    for (const auto *annotation : annotations) {
                        const auto *exprs =
                            std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
                        // Only a body already held as an expression list can take the extra
                        // argument.
                        if (exprs == nullptr)
                            INTERNAL_BUG("Annotation does not contain an expression list.");
                        // The source annotation is shared and constant, and another spec may use
                        // it again, so the text goes into a copy.
                        IR::Vector<IR::Expression> copy = *exprs;
                        copy.push_back(new IR::StringLiteral(call->toString()));
                        body->annotations.push_back(new IR::Annotation(
                            annotation->srcInfo, annotation->name, copy, false));
                    }
                };
                rewrite(calculated->annotations);
                rewrite(flc->annotations);
            } else {
                // For verification the annotations go onto the body unchanged, without the text of
                // a call.
                for (const auto *annotation : calculated->annotations)
                    body->annotations.push_back(annotation);
                for (const auto *annotation : flc->annotations)
                    body->annotations.push_back(annotation);
            }
            body->components.push_back(new IR::MethodCallStatement(call->srcInfo, call));
            LOG_PROGRAM_STRUCTURE(3, "Converted " << flc);
        }
    }
    auto *control = new IR::P4Control(IR::ID(kind.model.name), type,
                                      IR::IndexedVector<IR::Declaration>(), body);
    // The control is declared even when no spec matched, with an empty body.
    structure->declarations->push_back(control);
    // The references point at this control's parameters and must not be picked up by conversions
    // done later.
    context->clear();
    return control;
}

}  // namespace

// Expects the calculated fields, calculations and field lists to be collected already, as they are
// looked up by name while the control is built. The control is both stored and appended to the
// declarations, so calling this twice would declare it twice.
void ProgramStructure::createChecksumVerifications() {
    verifyChecksums = createChecksumControl(
        this, {v1model.verify, false, v1model.verifyChecksum, v1model.verifyChecksumWithPayload});
}

// Walks the same calculated fields as the verification but takes only the update specs. The order
// in which the two methods are called is the order of the two controls in the output.
void ProgramStructure::createChecksumUpdates() {
    updateChecksums = createChecksumControl(
        this, {v1model.compute, true, v1model.updateChecksum, v1model.updateChecksumWithPayload});
}

}  // namespace P4::P4V1
