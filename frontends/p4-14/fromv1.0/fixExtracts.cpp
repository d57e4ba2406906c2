/*
 * Turns the extract of a header with one varbit field into a lookahead of the fixed fields
 * followed by an extract that is given the computed size. Work flows outward with the bottom-up
 * traversal: each rewritten statement queues a temporary and, the first time its header type is
 * seen, a fixed-size type. The enclosing parser then takes the queued temporaries, and the
 * program, visited last, takes the queued types. Only calls recorded in the structure's
 * extractsSynthesized are touched, so that map has to be filled before this pass runs.
 */
#include "frontends/p4-14/fromv1.0/fixExtracts.h"

#include "frontends/p4-14/fromv1.0/fixupSupport.h"
#include "frontends/p4/coreLibrary.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::P4V1 {

FixExtracts::FixExtracts(ProgramStructure *structure) : structure(structure) {
    INTERNAL_CHECK(structure != nullptr, "Null structure");
    setName("FixExtracts");
}

// Walks the fields in order and cuts at the varbit field: with fields a, b, a varbit v and then c,
// the fixed type holds a and b, and the length comes from the annotation on v. A null answer is
// not stored, whereas a split is found again by type name.
FixExtracts::HeaderSplit *FixExtracts::splitHeaderType(const IR::Type_Header *type) {
    auto known = headerSplits.find(type->name.name);
    if (known != headerSplits.end()) return known->second;
    IR::IndexedVector<IR::StructField> fixedFields;
    const IR::Type_Header *fixedType = nullptr;
    const IR::Expression *length = nullptr;
    for (const auto *field : type->fields) {
        if (!field->type->is<IR::Type_Varbits>()) {
            // Past the varbit field the walk goes on only to notice a second one; later fixed
            // fields lie behind the variable part and cannot be looked ahead at a known offset.
            if (fixedType != nullptr) continue;
            // The fixed part, declared first in the program, only serves to
            // read the length: the marks of recirculated field lists name an
            // enumeration declared further down and stay with the header.
            auto *copy = field->clone();
            copy->annotations = IR::Vector<IR::Annotation>();
            for (const auto *annotation : field->annotations)
                if (annotation->name.name != "field_list") copy->annotations.push_back(annotation);
            fixedFields.push_back(copy);
            continue;
        }
        cstring name = structure->makeUniqueName(type->name.name);
        if (fixedType != nullptr) {
            error(ErrorType::ERR_INVALID,
                  "%1%: header types with multiple varbit fields are not supported", type);
            return nullptr;
        }
        fixedType = new IR::Type_Header(IR::ID(name), fixedFields);
        // The first length annotation counts. A varbit field without one stops the compiler, since
        // no size could be computed for the extract.
        const IR::Annotation *annotation = nullptr;
        for (const auto *candidate : field->annotations) {
            if (candidate->name.name != IR::Annotation::lengthAnnotation) continue;
            annotation = candidate;
            break;
        }
        INTERNAL_CHECK(annotation != nullptr, "%1%: No length annotation on varbit field", field);
        const auto &exprs = annotation->getExpr();
        INTERNAL_CHECK(exprs.size() == 1, "%1%: Expected exactly 1 argument", exprs);
        length = exprs.at(0);
    }
    if (fixedType == nullptr) return nullptr;
    LOG_CONVERTERS(
        3, "Extracted fixed-size header type from " << dbp(type) << " into " << dbp(fixedType));
    auto *split = new HeaderSplit(fixedType, length);
    // Storing the split is what keeps newTypeDecls free of duplicates: several extracts of one
    // header type share a single fixed type.
    headerSplits.emplace(type->name.name, split);
    newTypeDecls.push_back(fixedType);
    return split;
}

const IR::Node *FixExtracts::postorder(IR::MethodCallStatement *statement) {
    // The map is keyed by the address of the call node, so the lookup needs the node from before
    // this transform cloned or changed anything.
    const auto *original = getOriginal<IR::MethodCallStatement>();
    const auto *call = original->methodCall;
    LOG_CONVERTERS(3, "Looking up in extracts " << dbp(call));
    auto recorded = structure->extractsSynthesized.find(call);
    if (recorded == structure->extractsSynthesized.end() || recorded->second == nullptr)
        return statement;
    INTERNAL_CHECK(call->arguments->size() == 1, "%1%: expected 1 argument", call);
    const auto *header = call->arguments->at(0);
    const auto *split = splitHeaderType(recorded->second);
    // Without a varbit field, or after the error for several of them, the one-argument extract
    // stays as it is.
    if (split == nullptr) return statement;
    INTERNAL_CHECK(split->headerLength != nullptr, "Null fixed->headerLength");
    INTERNAL_CHECK(split->fixedHeaderType != nullptr, "Null fixed->fixedHeaderType");

    // Two statements replace one, and their order matters: the size argument of the extract reads
    // the temporary that the lookahead assignment fills.
    auto *result = new IR::IndexedVector<IR::StatOrDecl>();
    cstring tempName = structure->makeUniqueName("tmp_hdr"_cs);
    auto *temp = new IR::Declaration_Variable(IR::ID(tempName), split->fixedHeaderType);
    newLocals.push_back(temp);

    const auto *member = call->method->to<IR::Member>();
    INTERNAL_CHECK(member != nullptr, "Null member");
    const auto *packet = member->expr;
    auto *typeArgs = new IR::Vector<IR::Type>();
    typeArgs->push_back(split->fixedHeaderType->getP4Type());
    auto *lookahead = new IR::MethodCallExpression(
        call->srcInfo,
        new IR::Member(packet, IR::ID(P4CoreLibrary::instance().packetIn.lookahead.name)), typeArgs,
        new IR::Vector<IR::Argument>());
    auto *assignment = new IR::AssignmentStatement(
        call->srcInfo, new IR::PathExpression(IR::ID(tempName)), lookahead);
    result->push_back(assignment);
    LOG_CONVERTERS(3, "Created lookahead " << assignment);

    // The length expression belongs to the split and is shared by the extracts of that type, so
    // each extract rewrites it against its own temporary. For example, len * 8 becomes tmp_hdr.len
    // * 8 when the temporary is called tmp_hdr.
    RewriteLength rewrite(split->fixedHeaderType, temp);
    rewrite.setCalledBy(this);
    const auto *size = split->headerLength->apply(rewrite);
    auto *args = new IR::Vector<IR::Argument>();
    args->push_back(header->clone()->to<IR::Argument>());
    // The cast gives the size the unsigned width that the two-argument extract declares, whatever
    // width the length expression has.
    args->push_back(new IR::Argument(new IR::Cast(
        IR::Type_Bits::get(P4CoreLibrary::instance().packetIn.extractSizeWidth, false), size)));
    auto *extract =
        new IR::MethodCallExpression(call->srcInfo, call->method->clone()->to<IR::Expression>(),
                                     new IR::Vector<IR::Type>(), args);
    result->push_back(new IR::MethodCallStatement(extract->srcInfo, extract));
    return result;
}

const IR::Node *FixExtracts::postorder(IR::P4Parser *parser) {
    if (newLocals.empty()) return parser;
    for (const auto *local : newLocals) parser->parserLocals.push_back(local);
    // Emptied so that a parser visited later does not declare the temporaries of this one again.
    newLocals = IR::IndexedVector<IR::Declaration>();
    return parser;
}

const IR::Node *FixExtracts::postorder(IR::P4Program *program) {
    // The fixed types go in front because the parser locals and lookahead calls refer to them by
    // name.
    prependObjects(program, newTypeDecls);
    return program;
}

const IR::Node *FixExtracts::RewriteLength::postorder(IR::PathExpression *expression) {
    // A path with a leading dot names a top-level object, so it cannot mean a header field even if
    // the names agree.
    if (expression->path->absolute) return expression;
    for (const auto *field : fixedType->fields) {
        if (field->name.name != expression->path->name.name) continue;
        return new IR::Member(expression->srcInfo, new IR::PathExpression(tempVariable->name),
                              field->name);
    }
    // A name that is not among the fixed fields is kept unchanged.
    return expression;
}

}  // namespace P4::P4V1
