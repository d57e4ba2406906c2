// The P4_16 parser made from the parser functions of a P4_14 program: one
// state per function, a select per P4_14 select, value sets where they are
// first used, and `accept` where parsing leaves for a control.

#include <limits>
#include <variant>
#include <vector>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/logAs.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/reservedWords.h"
#include "lib/big_int.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4::P4V1 {

namespace {

bool fitsInt32(const IR::Constant *constant) {
    return constant->value >= std::numeric_limits<int32_t>::min() &&
           constant->value <= std::numeric_limits<int32_t>::max();
}

const IR::Type_Name *typeNamed(cstring name) {
    return new IR::Type_Name(new IR::Path(IR::ID(name)));
}

}  // namespace

void ProgramStructure::createParser() {
    const auto &model = v1model.parser;
    auto *packet = new IR::Parameter(IR::ID(model.packet.name), IR::Direction::None,
                                     typeNamed(p4lib.packetIn.name));
    auto *headers = new IR::Parameter(IR::ID(model.headers.name), IR::Direction::Out,
                                      typeNamed(v1model.headersType.name));
    auto *meta = new IR::Parameter(IR::ID(model.metadata.name), IR::Direction::InOut,
                                   typeNamed(v1model.metadataType.name));
    auto *standard =
        new IR::Parameter(IR::ID(v1model.ingress.standardMetadata.name), IR::Direction::InOut,
                          typeNamed(v1model.standardMetadataType.name));
    auto *params = new IR::ParameterList();
    for (const auto *param : {packet, headers, meta, standard}) params->parameters.push_back(param);
    parserPacketIn = packet;
    parserHeadersOut = headers;
    conversionContext->headersRef = paramReference(headers);
    conversionContext->metadataRef = paramReference(meta);
    conversionContext->standardMetadataRef = paramReference(standard);

    auto *type = new IR::Type_Parser(IR::ID(v1model.parser.name), params);
    IR::IndexedVector<IR::Declaration> locals;
    IR::IndexedVector<IR::ParserState> states;
    if (parserStates.empty()) {
        error(ErrorType::ERR_INSUFFICIENT, "No parsers specified");
    } else {
        // What the states convert is the parser's (current(), a stack's last
        // and next elements), however this is called.
        bool wasConvertingParser = convertingParser;
        convertingParser = true;
        for (const auto &[name, function] : parserStates.byName) {
            const auto *state = convertParser(function, &locals);
            // The error is reported; no half parser is declared.
            if (state == nullptr) {
                convertingParser = wasConvertingParser;
                return;
            }
            states.push_back(state);
        }
        convertingParser = wasConvertingParser;
    }
    // Placed at the start, where parsing begins: the parser as a whole is
    // not written.
    Util::SourceInfo position;
    if (const auto *start = parserStates.get(IR::ParserState::start)) position = start->srcInfo;
    declarations->push_back(
        new IR::P4Parser(position, IR::ID(v1model.parser.name), type, locals, states));
    conversionContext->clear();
    if (ingressReference.name.isNullOrEmpty()) {
        // Placed at the parser that parsing starts with, where there is one.
        Util::SourceInfo start;
        if (auto it = parserStates.byName.find(IR::ParserState::start);
            it != parserStates.byName.end())
            start = it->second->srcInfo;
        error(ErrorType::ERR_INSUFFICIENT,
              "No transition from a parser to ingress pipeline found%1%", start);
    }
}

cstring ProgramStructure::stateName(const IR::V1Parser *state) const {
    // States live in the parser's scope, so only a P4_16 keyword, a
    // built-in state's name, a value set's (the parser's locals) or a name
    // the generated program declares (the parser's parameters among them)
    // needs another name there; the @name annotation keeps the P4_14 one.
    // Parsing begins at start, which keeps its name.
    cstring name = state->name.name;
    if (name == IR::ParserState::start) return name;
    bool builtIn = name == IR::ParserState::accept || name == IR::ParserState::reject;
    return builtIn || reservedWords.count(name) != 0 || valueSets.contains(name) ||
                   generatedNames.count(name) != 0
               ? parserStates.get(state)
               : name;
}

cstring ProgramStructure::valueSetName(const IR::ParserValueSet *valueSet) {
    // The output name is unique among the program's, so a value set meets
    // no keyword, parameter or state there; but the state start keeps its
    // name, and a value set so named gives way.
    cstring name = valueSets.get(valueSet);
    if (name == IR::ParserState::start) {
        name = makeUniqueName(name);
        valueSets.rename(valueSet, name);
    }
    return name;
}

const IR::PathExpression *ProgramStructure::getState(IR::ID id) {
    if (const auto *state = parserStates.get(id.name))
        return new IR::PathExpression(IR::ID(id.srcInfo, stateName(state)));
    if (const auto *control = controls.get(id.name)) {
        if (ingress == nullptr) {
            ingress = control;
            ingressReference = id;
        } else if (ingress != control) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "Parser exits to two different control blocks: %1% and %2%", id,
                  ingressReference);
        }
        return new IR::PathExpression(IR::ID(IR::ParserState::accept));
    }
    error(ErrorType::ERR_NOT_FOUND, "%1%: unknown state", id);
    return nullptr;
}

const IR::Type *ProgramStructure::explodeType(
    const std::vector<const IR::Type_Bits *> &fieldTypes) {
    if (fieldTypes.size() == 1) return fieldTypes.at(0);
    IR::Vector<IR::Type> components;
    for (const auto *type : fieldTypes) components.push_back(type);
    return new IR::Type_Tuple(components);
}

const IR::Expression *ProgramStructure::explodeLabel(
    const IR::Constant *value, const IR::Constant *mask,
    const std::vector<const IR::Type_Bits *> &fieldTypes) {
    if (mask->value == 0) return new IR::DefaultExpression(value->srcInfo);
    bool full = mask->value == -1;
    big_int remainingValue = value->value;
    big_int remainingMask = mask->value;
    auto *list = new IR::ListExpression(value->srcInfo);
    // The first key sits in the most significant bits: peel from the last.
    for (auto it = fieldTypes.rbegin(); it != fieldTypes.rend(); ++it) {
        const auto *type = *it;
        int width = type->width_bits();
        const IR::Expression *element = new IR::Constant(
            value->srcInfo, type, Util::ripBits(remainingValue, width), value->base);
        if (!full) {
            auto *bits = new IR::Constant(mask->srcInfo, type, Util::ripBits(remainingMask, width),
                                          mask->base);
            element = new IR::Mask(mask->srcInfo, element, bits);
        }
        list->components.insert(list->components.begin(), element);
    }
    // Bits beyond the key are cut, as a P4_16 label's are: said as there.
    if (value->value > 0 && (remainingValue & remainingMask) != 0) {
        int total = 0;
        for (const auto *type : fieldTypes) total += type->width_bits();
        warning(ErrorType::WARN_MISMATCH, "%1%: value does not fit in %2% bits", value, total);
    }
    if (list->components.size() == 1) return list->components.at(0);
    return list;
}

namespace {

// Declares, at their first use, the value sets that `entry` names; false
// after an error.
bool declareValueSets(ProgramStructure &structure, const IR::CaseEntry *entry,
                      const std::vector<const IR::Type_Bits *> &fieldTypes,
                      IR::IndexedVector<IR::Declaration> *stateful) {
    for (const auto &[value, mask] : entry->values) {
        const auto *path = value->to<IR::PathExpression>();
        if (path == nullptr) continue;
        cstring name = path->path->name.name;
        const auto *valueSet = structure.valueSets.get(name);
        if (valueSet == nullptr) {
            error(ErrorType::ERR_NOT_FOUND, "%1%Unable to find declaration for parser_value_set %2%",
                  path->srcInfo, name);
            return false;
        }
        if (!structure.valueSetsImplemented.insert(name).second) continue;
        const auto *elementType = structure.explodeType(fieldTypes);
        const IR::Expression *size = nullptr;
        for (const auto *annotation : valueSet->annotations) {
            if (annotation->name.name != "parser_value_set_size") continue;
            const IR::Constant *constant = nullptr;
            const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
            if (exprs != nullptr && exprs->size() == 1) constant = exprs->at(0)->to<IR::Constant>();
            if (constant == nullptr || !fitsInt32(constant)) {
                error(ErrorType::ERR_INVALID, "@size should be an integer for declaration %1%",
                      valueSet->name);
                return false;
            }
            size = constant;
            break;
        }
        if (size == nullptr) {
            warning(ErrorType::WARN_MISSING,
                    "%1%: parser_value_set has no @parser_value_set_size annotation."
                    "Using default size 4.",
                    IR::ID(entry->srcInfo, name));
            size = new IR::Constant(4);
        }
        // At the set's name, so that later reports about it have a place.
        stateful->push_back(new IR::P4ValueSet(
            valueSet->name.srcInfo,
            IR::ID(valueSet->name.srcInfo, structure.valueSetName(valueSet), valueSet->name.name),
            ProgramStructure::addGlobalNameAnnotation(valueSet->name.name, valueSet->annotations),
            elementType, size));
    }
    return true;
}

}  // namespace

const IR::ParserState *ProgramStructure::convertParser(
    const IR::V1Parser *parser, IR::IndexedVector<IR::Declaration> *stateful) {
    ExpressionConverter converter(this);
    latest = nullptr;
    IR::IndexedVector<IR::StatOrDecl> components;
    for (const auto *statement : parser->stmts)
        if (const auto *converted = convertParserStatement(statement))
            components.push_back(converted);

    // A value set named in a case, by its output name.
    auto valueSetReference = [this](const IR::Expression *value) -> const IR::Expression * {
        const auto *path = value->to<IR::PathExpression>();
        const auto *valueSet = path ? valueSets.get(path->path->name.name) : nullptr;
        if (valueSet == nullptr) return value;
        const auto &id = path->path->name;
        return new IR::PathExpression(
            path->srcInfo,
            new IR::Path(path->path->srcInfo, IR::ID(id.srcInfo, valueSetName(valueSet), id.name)));
    };
    const IR::Expression *selection = nullptr;
    if (parser->select != nullptr) {
        auto *keys = new IR::ListExpression(parser->select->srcInfo);
        std::vector<const IR::Type_Bits *> fieldTypes;
        for (const auto *key : *parser->select) {
            unsigned errorsBefore = errorCount();
            const auto *converted = converter.convert(key);
            // A key the converter refused has no type to take a width from.
            if (errorCount() > errorsBefore) return nullptr;
            keys->components.push_back(converted);
            const auto *type = converted->type;
            if (const auto *bits = type->to<IR::Type_Bits>()) {
                fieldTypes.push_back(bits);
                continue;
            }
            // A constant or a variable-length field has no width to match on;
            // a whole header or metadata instance is no field, nor is a name
            // left without a type (a control, a state, a value set...).
            // So is a valid() test, a condition (its labels would be refused
            // as values of the wrong type).
            int width = type->is<IR::Type_Unknown>() ? 0 : type->width_bits();
            if (width <= 0 || type->is<IR::Type_Varbits>() || type->is<IR::Type_StructLike>() ||
                type->is<IR::Type_Boolean>()) {
                // A primitive prints as its name alone.
                cstring written = Util::writtenText(key->srcInfo);
                if (key->is<IR::Primitive>() && !written.isNullOrEmpty())
                    error(ErrorType::ERR_INVALID,
                          "%1%: a select key must be a fixed-width field or current()",
                          IR::ID(key->srcInfo, written));
                else
                    error(ErrorType::ERR_INVALID,
                          "%1%: a select key must be a fixed-width field or current()", key);
                return nullptr;
            }
            fieldTypes.push_back(IR::Type_Bits::get(width, false));
        }
        INTERNAL_CHECK(!keys->components.empty(), "No select expression in %1%", parser);
        IR::Vector<IR::SelectCase> cases;
        if (parser->cases != nullptr) {
            for (const auto *entry : *parser->cases) {
                const auto *next = getState(entry->action);
                if (next == nullptr) return nullptr;
                if (!declareValueSets(*this, entry, fieldTypes, stateful)) return nullptr;
                for (const auto &[value, mask] : entry->values) {
                    if (const auto *constant = value->to<IR::Constant>()) {
                        cases.push_back(new IR::SelectCase(
                            entry->srcInfo, explodeLabel(constant, mask, fieldTypes), next));
                        continue;
                    }
                    INTERNAL_CHECK(mask != nullptr, "Null c");
                    if (fitsInt32(mask) && mask->value == -1)
                        cases.push_back(new IR::SelectCase(mask->srcInfo, valueSetReference(value),
                                                           next));
                    else
                        error(ErrorType::ERR_INVALID, "%1%: masks not supported for value sets",
                              mask);
                }
            }
        }
        selection = new IR::SelectExpression(parser->select->srcInfo, keys, cases);
    } else if (!parser->default_return.name.isNullOrEmpty()) {
        selection = getState(parser->default_return);
        if (selection == nullptr) return nullptr;
    } else if (!parser->parse_error.name.isNullOrEmpty()) {
        // `parse_error e;` ends parsing in error. The exception's handler is
        // not translated (a warning where it is declared), so the state
        // rejects.
        selection = new IR::PathExpression(
            IR::ID(parser->parse_error.srcInfo, IR::ParserState::reject));
    } else {
        // A P4_14 parser function must say where parsing goes on.
        error(ErrorType::ERR_EXPECTED, "%1%: parser function without a return statement",
              parser->name);
        return nullptr;
    }
    latest = nullptr;
    return new IR::ParserState(parser->srcInfo, IR::ID(parser->name.srcInfo, stateName(parser)),
                               addGlobalNameAnnotation(parser->name.name, parser->annotations),
                               components, selection);
}

const IR::StatOrDecl *ProgramStructure::convertParserStatement(const IR::Expression *expression) {
    const auto *primitive = expression->to<IR::Primitive>();
    if (primitive != nullptr && primitive->name == "extract") {
        INTERNAL_CHECK(primitive->operands.size() == 1, "Expected 1 operand for %1%", primitive);
        const auto *operand = primitive->operands.at(0);
        // A whole stack is typed as its elements, but only an element can be
        // extracted; the P4_16 check would name the converted stack.
        if (const auto *ref = operand->to<IR::ConcreteHeaderRef>()) {
            if (ref->ref->is<IR::HeaderStack>()) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is a header stack, not a header",
                      primitive, operand);
                return nullptr;
            }
        }
        ExpressionConverter converter(this);
        const auto *dest = converter.convert(operand);
        const auto *destType = dest->type;
        INTERNAL_CHECK(destType != nullptr, "Null destType");
        const auto *header = destType->to<IR::Type_Header>();
        if (header == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: invalid argument. Expected a header not %2%",
                  primitive, destType->toString());
            return nullptr;
        }
        cstring typeName = header->externalName();
        auto it = finalHeaderType.find(typeName);
        INTERNAL_CHECK(it != finalHeaderType.end(), "%1%: could not find final type", typeName);
        const auto *finalType = it->second->to<IR::Type_Header>();
        INTERNAL_CHECK(finalType != nullptr, "%1%: expected a header", typeName);
        // `latest` in the keys below names what this extract fills.
        converter.treatNextAsLast = true;
        latest = converter.convert(operand);
        converter.treatNextAsLast = false;
        auto *method = new IR::Member(paramReference(parserPacketIn), p4lib.packetIn.extract.name);
        auto *args = new IR::Vector<IR::Argument>();
        args->push_back(new IR::Argument(dest));
        auto *call = new IR::MethodCallExpression(primitive->srcInfo, method, args);
        LOG_PROGRAM_STRUCTURE(3, "Inserted extract " << dbp(call) << " " << dbp(finalType));
        extractsSynthesized.emplace(call, finalType);
        return new IR::MethodCallStatement(primitive->srcInfo, call);
    }
    if (primitive != nullptr && primitive->name == "set_metadata") {
        INTERNAL_CHECK(primitive->operands.size() == 2, "Expected 2 operands for %1%", primitive);
        // As for an action's primitives: the P4_16 check would quote the
        // conversion's cast of a whole instance or of a condition.
        bool refused = false;
        for (const auto *operand : primitive->operands)
            if (PrimitiveConverter::refusedInstance(primitive, operand) ||
                PrimitiveConverter::refusedCondition(primitive, operand))
                refused = true;
        if (refused) return new IR::EmptyStatement(primitive->srcInfo);
        ExpressionConverter converter(this);
        const auto *dest = converter.convert(primitive->operands.at(0));
        const auto *source = converter.convert(primitive->operands.at(1));
        return assign(primitive->srcInfo, dest, source, primitive->operands.at(0)->type);
    }
    INTERNAL_BUG("Unhandled expression %1%", expression);
}

}  // namespace P4::P4V1
