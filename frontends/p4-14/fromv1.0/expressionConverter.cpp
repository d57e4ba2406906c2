/*
 * Rewrites P4_14 expressions, header types and extern types into their P4_16 form.
 * ExpressionConverter works bottom-up, so a postorder method sees operands that are already
 * converted and calls getOriginal() when a message must show the source form. The ProgramStructure
 * it shares with its caller supplies the named lists, the conversion context, `latest` and the
 * parser flag, which must be set before the expressions that need them are converted.
 * TypeConverter adds varbit sizes and moves a header's length onto its varbit field as an
 * annotation. AdjustLengths then widens the names in that annotation, and RemoveLengthAnnotations
 * deletes it, so it has to run last.
 */
#include "frontends/p4-14/fromv1.0/expressionConverter.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <vector>

#include "frontends/common/constantAsInt.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "ir/annotations.h"
#include "ir/configuration.h"
#include "lib/big_int.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4::P4V1 {

// Null until the first addConverter call, and from then on the address of that function's static
// table. A null table and an unknown name both give an empty Converter.
std::map<cstring, ExpressionConverter::Converter> *ExpressionConverter::cvtForType = nullptr;

ExpressionConverter::ExpressionConverter(ProgramStructure *structure)
    : structure(structure), p4lib(P4CoreLibrary::instance()) {
    setName("ExpressionConverter");
}

const IR::Expression *ExpressionConverter::convert(const IR::Node *node) {
    const auto *result = node->apply(*this);
    return result ? result->to<IR::Expression>() : nullptr;
}

ExpressionConverter::Converter ExpressionConverter::get(cstring name) {
    if (cvtForType == nullptr) return {};
    auto it = cvtForType->find(name);
    return it == cvtForType->end() ? Converter() : it->second;
}

// The table is local to the function and built on the first call, so registration from static
// initializers works whatever order they run in. Registering a name again replaces its converter.
void ExpressionConverter::addConverter(cstring name, Converter converter) {
    static std::map<cstring, Converter> tbl;
    cvtForType = &tbl;
    tbl[name] = std::move(converter);
}

// A missing field is an internal error here, not a user error. A caller handling names from the
// source must check the field first, as the Member conversion does.
const IR::Type *ExpressionConverter::getFieldType(const IR::Type_StructLike *type, cstring name) {
    const auto *field = type->fields.getDeclaration(name);
    if (field == nullptr) INTERNAL_BUG("Cannot find field %1% in type %2%", name, type);
    return field->checkedTo<IR::StructField>()->type;
}

// A boolean compared with 0 or 1 is the boolean or its negation; any other
// value decides the comparison alone.
static const IR::Node *booleanComparison(IR::Operation_Binary *comparison, bool equal) {
    // Both stay null unless one side is boolean and the other a constant. Comparing two booleans
    // or two numbers leaves the node unchanged.
    const IR::Expression *boolean = nullptr;
    const IR::Constant *constant = nullptr;
    if (comparison->left->type->is<IR::Type_Boolean>() && comparison->right->is<IR::Constant>()) {
        boolean = comparison->left;
        constant = comparison->right->to<IR::Constant>();
    } else if (comparison->right->type->is<IR::Type_Boolean>() &&
               comparison->left->is<IR::Constant>()) {
        boolean = comparison->right;
        constant = comparison->left->to<IR::Constant>();
    } else {
        return comparison;
    }
    // `same` is the number for which the comparison equals the boolean itself. For b == 0, same is
    // 1 and value is 0, so the result is !b. For b != 0, same is 0 and the result is b. For b == 2
    // neither test matches and the result is false, while b != 2 gives true.
    int value = constantAsInt(constant, -1);
    int same = equal ? 1 : 0;
    if (value == same) return boolean;
    if (value == 1 - same) return new IR::LNot(comparison->srcInfo, boolean);
    return new IR::BoolLiteral(comparison->srcInfo, !equal);
}

// A reference names its instance; the instance and its type stay as they
// are: walked at every field read, a header type of many fields would cost
// the square of its size.
const IR::Node *ExpressionConverter::preorder(IR::HeaderOrMetadata *instance) {
    // An instance that is the root of the walk has no context and is still walked in full; the cut
    // applies only to instances reached through a reference.
    if (getContext() != nullptr) prune();
    return instance;
}

const IR::Node *ExpressionConverter::postorder(IR::Equ *expression) {
    return booleanComparison(expression, true);
}

const IR::Node *ExpressionConverter::postorder(IR::Neq *expression) {
    return booleanComparison(expression, false);
}

const IR::Node *ExpressionConverter::postorder(IR::Constant *expression) {
    // A number typed as boolean becomes a literal, and any nonzero value, such as 2, counts as
    // true.
    if (expression->type->is<IR::Type_Boolean>())
        return new IR::BoolLiteral(expression->srcInfo, expression->type, expression->value != 0);
    // Typed after the operand it goes to, which may be a header or a
    // variable-length field: no number is a value of those.
    if (!expression->type->is<IR::Type_Bits>() && !expression->type->is<IR::Type_InfInt>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: a constant cannot be of type %2%", expression,
              expression->type->toString());
        return expression;
    }
    return new IR::Constant(expression->srcInfo, expression->type, expression->value,
                            expression->base);
}

// Names are tried in a fixed order: `latest`, `next`, field lists, field list calculations, then
// actions. A name that matches none of them is returned unchanged for the enclosing node to
// interpret.
const IR::Node *ExpressionConverter::postorder(IR::PathExpression *expression) {
    cstring name = expression->path->name.name;
    if (name == "latest") {
        if (structure->latest == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: latest not yet defined", expression);
            return expression;
        }
        return structure->latest;
    }
    // The stack reference conversion runs after its index has been converted and looks for this
    // very path, so the name must survive here.
    if (name == "next") return expression;
    // A list or a calculation's input that contains itself stays a name;
    // the structure reports it.
    const IR::FieldList *list = structure->fieldLists.get(name);
    if (list == nullptr)
        if (const auto *calculation = structure->fieldListCalculations.get(name)) {
            // A calculation stands for its input list and is expanded like a list. Without an
            // input there is nothing to expand, and the name stays.
            if (calculation->input_fields == nullptr) return expression;
            list = calculation->input_fields;
        }
    if (list != nullptr) {
        // The lists now being expanded. The vector is static because each expansion creates its
        // own converter, and they must all see the same one. If list a holds b and b holds a,
        // converting a opens a, then b, and the second a is found open and stays a name, which
        // ends the recursion.
        static std::vector<const IR::FieldList *> open;
        if (std::find(open.begin(), open.end(), list) != open.end()) return expression;
        open.push_back(list);
        // The destructor pops the list however the block is left, by the return below or by an
        // exception, so the vector holds just the lists still being expanded.
        struct Close {
            ~Close() { open.pop_back(); }
        } close;
        // This converter is in the middle of its own walk, so a separate one handles the list. It
        // starts with treatNextAsLast unset.
        ExpressionConverter inner(structure);
        return inner.convert(list);
    }
    // No primitive takes an action as a value (a field list that names one
    // is reported by the structure).
    if (structure->actions.get(name) != nullptr && findContext<IR::FieldList>() == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: action %2% is not a value", expression->srcInfo,
              name);
        return expression;
    }
    return expression;
}

const IR::Node *ExpressionConverter::postorder(IR::Member *expression) {
    if (const auto *type = expression->expr->type->to<IR::Type_StructLike>()) {
        // The type checker cannot see through `latest`, which only the
        // parser's conversion resolves.
        if (type->fields.getDeclaration(expression->member.name) == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: No field named %2% in %3%", expression,
                  expression->member.name, type->name.name);
            return expression;
        }
        // Enclosing conversions depend on this type: postorder(IR::Mask) takes the field width
        // from it, and valid() uses it to tell a field from a header.
        expression->type = getFieldType(type, expression->member.name);
    }
    return expression;
}

big_int maskBits(const big_int &mask, int width) {
    // For a width of 8 and a mask of -16, (1 << 8) - 1 is 255 and -16 & 255 is 240, that is 0xF0.
    // The shift is done in big_int because a field may be wider than a machine integer.
    if (mask >= 0 || width <= 0) return mask;
    return mask & ((big_int(1) << width) - 1);
}

// Picks the simplest form that keeps the same bits: the zero constant, the whole operand, a slice,
// or a bitwise AND. A slice is only as wide as its run of ones, so the result can be narrower than
// the operand.
const IR::Node *ExpressionConverter::postorder(IR::Mask *expression) {
    const auto *mask = expression->right->to<IR::Constant>();
    if (mask == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: Mask must be a constant", expression->right);
        return expression;
    }
    if (mask->value == 0) {
        // Quoted as written: the converted constant carries the key's width.
        if (warning_enabled(ErrorType::WARN_INVALID))
            Util::warningAsWritten(ErrorType::WARN_INVALID, "%1%%2%: zero mask",
                                   getOriginal<IR::Mask>()->right);
        // Anything masked with zero is zero, so the constant itself is the result and the operand
        // drops out.
        return mask;
    }
    int width = expression->left->type->width_bits();
    big_int bits = maskBits(mask->value, width);
    // Still negative only when the operand has no positive width, since maskBits leaves the mask
    // alone in that case.
    if (bits < 0) {
        error(ErrorType::ERR_INVALID, "%1%: invalid mask", expression->right);
        return expression;
    }
    // With a width of 8, mask 0xFF is the run 0 to 7 and gives the operand itself. Mask 0x3C is
    // the run 2 to 5 and gives the slice [5:2]. Mask 0x5 has two separate runs, so runMask differs
    // from it and the AND is kept.
    auto run = Util::findOnes(bits);
    if (run.firstBit == 0 && width > 0 && run.lastBit >= width - 1) return expression->left;
    if (run.runMask == bits)
        return new IR::Slice(expression->left, new IR::Constant(mask->srcInfo, run.lastBit),
                             new IR::Constant(mask->srcInfo, run.firstBit));
    return new IR::BAnd(expression->srcInfo, expression->left, expression->right);
}

// P4_14 instances are global, while P4_16 code reaches them through the parameters of its block.
// With a headers parameter called hdr, the header instance ipv4 becomes hdr.ipv4; other instances
// become members of the metadata parameter.
const IR::Node *ExpressionConverter::postorder(IR::ConcreteHeaderRef *expression) {
    const auto *type = expression->type;
    cstring name = expression->ref->name.name;
    // An instance of a type the blocks receive as a parameter of its own.
    const auto *structLike = type->to<IR::Type_StructLike>();
    if ((type->is<IR::Type_Header>() || type->is<IR::Type_Struct>()) &&
        structure->parameterTypes.count(structLike->name.name) != 0) {
        auto *result = new IR::PathExpression(
            expression->srcInfo, type, new IR::Path(expression->srcInfo, expression->ref->name));
        return result;
    }
    const IR::Expression *base;
    // The context holds the parameter references for the code being converted, so it must be set
    // before any instance is converted that does not have a parameter of its own.
    auto *context = structure->conversionContext;
    INTERNAL_CHECK(context != nullptr, "no conversion context for %1%", expression);
    if (structure->isHeader(expression)) {
        base = context->headersRef->clone()->to<IR::Expression>();
    } else if (name == structure->v1model.standardMetadata.name) {
        // Standard metadata is a parameter by itself, so no member is selected from it.
        return context->standardMetadataRef->clone();
    } else {
        base = context->metadataRef->clone()->to<IR::Expression>();
    }
    return new IR::Member(expression->srcInfo, type, base, expression->ref->name);
}

const IR::Node *ExpressionConverter::postorder(IR::HeaderStackItemRef *expression) {
    if (notAStack(getOriginal<IR::HeaderStackItemRef>()->base_)) return expression;
    IR::Expression *result = nullptr;
    // The index has been converted by now, but `last` and `next` are still plain paths because
    // postorder(IR::PathExpression) returns them as names.
    if (const auto *path = expression->index_->to<IR::PathExpression>()) {
        cstring name = path->path->name.name;
        // Refused as written: the P4_16 check quotes the converted member
        // (hdr.st.last).
        if ((name == "last" || name == "next") && !structure->convertingParser) {
            Util::errorAsWritten(
                ErrorType::ERR_TYPE_ERROR,
                "%1%%2%: 'last', and 'next' for stacks can only be used in a parser",
                getOriginal<IR::HeaderStackItemRef>());
            return expression;
        }
        if (name == "last")
            result = new IR::Member(expression->srcInfo, expression->base_, IR::Type_Array::last);
        else if (name == "next")
            result = new IR::Member(expression->srcInfo, expression->base_,
                                    treatNextAsLast ? IR::Type_Array::last : IR::Type_Array::next);
    } else if (expression->index_->is<IR::Constant>()) {
        result = new IR::ArrayIndex(expression->srcInfo, expression->base_, expression->index_);
    }
    if (result == nullptr) {
        // Quoted as written, not with the converted names of the stack and
        // the index (hdr.st[hdr.h.a]).
        Util::errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                             "Illegal array index %1%%2%: must be a constant, 'last', or 'next'.",
                             getOriginal<IR::HeaderStackItemRef>());
        return expression;
    }
    // postorder(IR::Member) looks a field up in the type of the expression it is selected from, so
    // without this the field in st[0].f would be neither checked nor typed.
    result->type = expression->base_->type;
    return result;
}

// Two primitives have a P4_16 form of their own: current() becomes a packet lookahead and valid()
// a call of isValid. The rest become calls of a function with the same name.
const IR::Node *ExpressionConverter::postorder(IR::Primitive *primitive) {
    if (primitive->name == "current") {
        if (!structure->convertingParser) {
            error(ErrorType::ERR_INVALID, "%1%: current() is only allowed in a parser", primitive);
            return primitive;
        }
        INTERNAL_CHECK(primitive->operands.size() == 2, "Expected 2 operands for %1%", primitive);
        const auto *first = primitive->operands.at(0)->to<IR::Constant>();
        const auto *second = primitive->operands.at(1)->to<IR::Constant>();
        if (first == nullptr || second == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: must have constant arguments", primitive);
            return primitive;
        }
        int offset = constantAsInt(first, -1);
        int width = constantAsInt(second, -1);
        if (offset < 0 || width < 1) {
            error(ErrorType::ERR_INVALID, "%1%: negative offsets?", primitive);
            return primitive;
        }
        // The lookahead reads the offset and the field: its width is bounded.
        int limit = IR::targetConfiguration().maximumWidthSupported();
        // The bound is tested as a difference because offset + width could overflow an int. With a
        // limit of 2048, offset 2040 and width 16, 2040 > 2032 holds and the message reports 2056
        // bits, added as long long.
        if (offset > limit - width) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: Compiler only supports widths up to %2%; current() reads %3% bits",
                  primitive, limit, static_cast<long long>(offset) + width);
            return primitive;
        }
        // current(8, 16) becomes lookahead<bit<24>>()[15:0] on the parser's packet. The first bit
        // of the packet is the most significant one, so the 8 skipped bits are at the top and the
        // wanted 16 are the lowest.
        auto *method = new IR::Member(primitive->srcInfo,
                                      structure->paramReference(structure->parserPacketIn),
                                      p4lib.packetIn.lookahead.name);
        auto *typeArgs = new IR::Vector<IR::Type>();
        typeArgs->push_back(IR::Type_Bits::get(offset + width, false));
        auto *lookahead = new IR::MethodCallExpression(primitive->srcInfo, method, typeArgs,
                                                       new IR::Vector<IR::Argument>());
        auto *slice = new IR::Slice(primitive->srcInfo, lookahead, width - 1, 0);
        slice->type = IR::Type_Bits::get(width, false);
        return slice;
    }
    if (primitive->name == "valid") {
        INTERNAL_CHECK(primitive->operands.size() == 1, "Expected 1 operand for %1%", primitive);
        // A field is valid where its header is.
        const IR::Expression *operand = primitive->operands.at(0);
        // valid(h.f) has to ask h. By now a header is itself a member, such as hdr.h, so members
        // of header or header union type are left whole; only a plain field selected from a header
        // is replaced by its base.
        if (const auto *field = operand->to<IR::Member>();
            field != nullptr && field->type != nullptr && !field->type->is<IR::Type_Header>() &&
            !field->type->is<IR::Type_HeaderUnion>() && field->expr->type != nullptr &&
            field->expr->type->is<IR::Type_Header>())
            operand = field->expr;
        // At the call: a refusal of the operand (metadata has no validity)
        // shows the valid() written.
        auto *method = new IR::Member(primitive->srcInfo, operand,
                                      IR::ID(primitive->srcInfo, IR::Type_Header::isValid));
        return new IR::MethodCallExpression(primitive->srcInfo, IR::Type_Boolean::get(), method,
                                            new IR::Vector<IR::Type>(),
                                            new IR::Vector<IR::Argument>());
    }
    // Operands keep their order and become positional arguments. The call gets no type here.
    auto *args = new IR::Vector<IR::Argument>();
    for (const auto *operand : primitive->operands)
        args->push_back(new IR::Argument(operand->srcInfo, operand));
    auto *method = new IR::PathExpression(IR::ID(primitive->srcInfo, primitive->name));
    return new IR::MethodCallExpression(primitive->srcInfo, method, new IR::Vector<IR::Type>(),
                                        args);
}

const IR::Node *ExpressionConverter::postorder(IR::FieldList *list) {
    // A name left as it is names no field, header or list: an action, a
    // table, a counter...
    for (const auto *element : list->fields)
        if (const auto *path = element->to<IR::PathExpression>();
            path && structure->fieldLists.get(path->path->name.name) == nullptr)
            error(ErrorType::ERR_INVALID, "%1%: a field list may hold only fields, headers, "
                  "field lists and constants", element);
    // The lookup key is the name typeid gives the class, less a leading '*', so a converter is
    // found only if it was registered under exactly that string.
    std::string className = typeid(*list).name();
    if (!className.empty() && className[0] == '*') className.erase(0, 1);
    if (auto converter = get(cstring(className))) return converter(list);
    // A list named inside this one has already been expanded by postorder(IR::PathExpression), so
    // it appears here as a nested element and is not flattened.
    return new IR::ListExpression(list->srcInfo, list->fields);
}

const IR::Node *ExpressionConverter::postorder(IR::ActionArg *argument) {
    // Parameters that had to take another name are listed in actionArgNames. The reference must
    // use the new name, but it keeps the source position of the old one.
    auto renamed = structure->actionArgNames.find(argument->name.name);
    auto *result = renamed == structure->actionArgNames.end()
                       ? new IR::PathExpression(argument->name)
                       : new IR::PathExpression(IR::ID(argument->name.srcInfo, renamed->second));
    result->type = argument->type;
    return result;
}

// The object is converted where it is declared; converting it again here,
// its field lists among it, would be wasted and could lead back to the list
// being converted.
const IR::Node *ExpressionConverter::preorder(IR::GlobalRef *reference) {
    // Transform does not call postorder on a pruned node, so the call is made by hand.
    prune();
    return postorder(reference);
}

const IR::Node *ExpressionConverter::postorder(IR::GlobalRef *reference) {
    IR::ID name = reference->Name();
    // The primitives that take a table take its name; as an operand a table
    // has no value.
    if (reference->obj->is<IR::V1Table>()) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: table %2% is not a value", reference->srcInfo,
              name.name);
        return reference;
    }
    return new IR::PathExpression(reference->srcInfo, IR::Type_Unknown::get(),
                                  new IR::Path(reference->srcInfo, name));
}

// The enclosing type's width, its varbit fields counting as 0: the context
// may already hold a sized copy of an earlier varbit field.
static int enclosingWidth(const IR::Type_StructLike *type) {
    int width = 0;
    for (const auto *field : type->fields)
        if (!field->type->is<IR::Type_Varbits>()) width += field->type->width_bits();
    return width;
}

// A size of 0 marks a `*` width still to be computed: max_length in bytes, times 8, less the width
// of the other fields. With max_length 60 and 160 bits of other fields the varbit gets 480 - 160 =
// 320 bits.
const IR::Node *TypeConverter::postorder(IR::Type_Varbits *type) {
    if (type->size != 0) return type;
    const auto *enclosing = findContext<IR::Type_StructLike>();
    if (enclosing != nullptr) {
        const IR::Annotation *maxLength = nullptr;
        for (const auto *annotation : enclosing->annotations)
            if (annotation->name.name == IR::Annotation::maxLengthAnnotation) {
                maxLength = annotation;
                break;
            }
        if (maxLength != nullptr) {
            const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&maxLength->body);
            if (exprs && exprs->size() == 1 && exprs->at(0)->is<IR::Constant>()) {
                // In bytes: the bits may not fit an int.
                long long bits =
                    constantAsInt(exprs->at(0)->to<IR::Constant>(), -1) * 8LL -
                    enclosingWidth(enclosing);
                if (bits > std::numeric_limits<int>::max()) {
                    error(ErrorType::ERR_UNSUPPORTED, "%1%: max_length too large", exprs->at(0));
                    return type;
                }
                type->size = static_cast<int>(bits);
            } else
                error(ErrorType::ERR_UNSUPPORTED, "%s: max_length must be a constant",
                      maxLength);
        }
    }
    // A maximum below the other fields' width leaves no room, as 0 does.
    if (type->size <= 0) {
        // A max_length of 10 with 160 bits of other fields gives 80 - 160 = -80. The size goes
        // back to 0 so that no negative width stays in the type after the error.
        type->size = 0;
        // The grammar makes the type without a position: point at its field.
        if (!type->srcInfo.isValid())
            if (const auto *field = findContext<IR::StructField>()) type->srcInfo = field->srcInfo;
        error(ErrorType::ERR_NOT_FOUND, "%s: no max_length for * field size", type);
    }
    return type;
}

const IR::Node *TypeConverter::postorder(IR::StructField *field) {
    const auto *enclosing = findContext<IR::Type_StructLike>();
    if (enclosing == nullptr) return field;
    if (field->type->is<IR::Type_Varbits>()) {
        const IR::Annotation *length = nullptr;
        for (const auto *annotation : enclosing->annotations)
            if (annotation->name.name == IR::Annotation::lengthAnnotation) {
                length = annotation;
                break;
            }
        const auto *exprs =
            length ? std::get_if<IR::Vector<IR::Expression>>(&length->body) : nullptr;
        if (exprs && exprs->size() == 1) {
            const auto *lengthExpression = exprs->at(0);
            // The loop stops at this field before inserting it, so neither the varbit field nor a
            // later one counts as prior.
            ordered_set<cstring> prior;
            for (const auto *f : enclosing->fields) {
                if (f->name.name == field->name.name) break;
                prior.insert(f->name.name);
            }
            ValidateLenExpr validate(prior, field);
            validate.setCalledBy(this);
            lengthExpression->apply(validate);
            // The attribute gives the whole header in bytes, while the field needs its own length
            // in bits. For a length of ihl * 4 with ihl equal to 6 and 160 bits of other fields,
            // this is 24 * 8 - 160 = 32.
            auto *bits = new IR::Mul(lengthExpression->srcInfo, lengthExpression,
                                     new IR::Constant(lengthExpression->srcInfo, 8));
            auto *fieldLength =
                new IR::Sub(bits->srcInfo, bits,
                            new IR::Constant(bits->srcInfo, enclosingWidth(enclosing)));
            // The result goes on the field because postorder(IR::Type_StructLike) drops the type's
            // own length annotation.
            field->annotations.push_back(new IR::Annotation(
                field->srcInfo, IR::ID(IR::Annotation::lengthAnnotation),
                IR::Vector<IR::Expression>({fieldLength}), false));
        } else {
            // Without its length the header cannot be extracted.
            error(ErrorType::ERR_EXPECTED,
                  "%1%: a header type with a variable-length field needs a length attribute",
                  enclosing);
        }
    }
    // This applies to fields of any type, not just varbit ones.
    if (const auto *indexes = structure->listIndexes(enclosing->name.name, field->name.name))
        field->annotations.push_back(new IR::Annotation(field->srcInfo, IR::ID("field_list"_cs),
                                                        *indexes->clone(), false));
    return field;
}

// Runs after the fields have been visited. They read length and max_length from this type, so
// removing the annotations any earlier would leave varbit fields without a size or length.
const IR::Node *TypeConverter::postorder(IR::Type_StructLike *type) {
    IR::Vector<IR::Annotation> kept;
    for (const auto *annotation : type->annotations) {
        cstring name = annotation->name.name;
        if (name != IR::Annotation::lengthAnnotation &&
            name != IR::Annotation::maxLengthAnnotation)
            kept.push_back(annotation);
    }
    type->annotations = kept;
    return type;
}

// Field names in a length are matched as bare names. Constants and operators are not paths and
// need no check, so a constant length passes.
void ValidateLenExpr::postorder(const IR::PathExpression *expression) {
    if (expression->path->absolute) INTERNAL_BUG("%1%: absolute path", expression);
    if (priorFields.count(expression->path->name.name) != 0) return;
    error(ErrorType::ERR_INVALID,
          "%1%: header length must depend only on fields prior to the varbit field %2%",
          expression, varbitField);
}

// oldName is kept after the visit, so one FixupExtern serves one extern type; meeting a second one
// fails this check just as a nested one does.
bool FixupExtern::preorder(IR::Type_Extern *type) {
    INTERNAL_CHECK(oldName.isNullOrEmpty(), "Nested extern");
    oldName = type->name.name;
    return true;
}

// New type parameters are collected in a clone while the method's parameters are visited. The
// matching postorder installs the clone and resets the pointer, so a non-null value here would
// mean nested method types.
bool FixupExtern::preorder(IR::Type_MethodBase *type) {
    INTERNAL_CHECK(typeParams == nullptr, "recursion failure");
    typeParams = type->typeParameters->clone();
    return true;
}

// A field-list-calculation parameter becomes a type parameter of the method.
bool FixupExtern::preorder(IR::Parameter *parameter) {
    INTERNAL_CHECK(typeParams != nullptr, "recursion failure");
    if (parameter->type->is<IR::Type_FieldListCalculation>()) {
        // Each such parameter gets a fresh variable, so a method with two of them gains two type
        // parameters that can be bound to different lists.
        auto *var = new IR::Type_Var(parameter->srcInfo,
                                     IR::ID(structure->makeUniqueName("FL"_cs)));
        parameter->type = var;
        typeParams->parameters.push_back(var);
    }
    return false;
}

void FixupExtern::postorder(IR::Type_MethodBase *type) {
    INTERNAL_CHECK(typeParams != nullptr, "recursion failure");
    // A method that gained no type parameter keeps its own object instead of the equal clone.
    if (!(*typeParams == *type->typeParameters)) type->typeParameters = typeParams;
    typeParams = nullptr;
}

void FixupExtern::postorder(IR::Method *method) {
    // A method named like its type is a constructor and has to follow the type's new name.
    if (method->name.name == oldName) method->name = IR::ID(method->name.srcInfo, newName);
}

void FixupExtern::postorder(IR::Type_Extern *type) {
    if (type->name.name != newName) {
        // Records the source name in a name annotation before it is overwritten below. An
        // annotation of that kind already present is kept.
        IR::Annotations::addIfNew(
            type->annotations,
            new IR::Annotation(type->srcInfo, IR::ID(IR::Annotation::nameAnnotation),
                               {new IR::StringLiteral(type->srcInfo, oldName)}, false));
        type->name = IR::ID(type->name.srcInfo, newName);
    }
    // P4_16 creates an extern instance through a constructor, so one without parameters is added
    // if the type has none. The lookup uses the new name, which works because the type was renamed
    // just above and its methods were renamed during the visit of the children.
    IR::Vector<IR::Argument> none;
    if (type->lookupMethod(type->name, &none) == nullptr)
        type->methods.push_back(new IR::Method(
            type->name, new IR::Type_Method(new IR::TypeParameters(), nullptr,
                                            new IR::ParameterList(), type->name.name)));
}

const IR::Node *AdjustLengths::postorder(IR::PathExpression *expression) {
    const auto *annotation = findContext<IR::Annotation>();
    if (annotation == nullptr || annotation->name.name != IR::Annotation::lengthAnnotation)
        return expression;
    LOG3("Inserting cast in length annotation");
    // Without the cast the arithmetic would be done in the width of the field. For a 4-bit ihl
    // equal to 6, ihl * 4 would wrap from 24 to 8; in 32 bits it stays 24.
    return new IR::Cast(expression->srcInfo, IR::Type_Bits::get(32, false), expression);
}

}  // namespace P4::P4V1

namespace P4 {

const IR::Node *RemoveLengthAnnotations::postorder(IR::Annotation *annotation) {
    // Returning null from a Transform removes the annotation from the vector that holds it.
    // AdjustLengths recognizes its names by this annotation, so it must have run before.
    if (annotation->name.name == IR::Annotation::lengthAnnotation) return nullptr;
    return annotation;
}

}  // namespace P4
