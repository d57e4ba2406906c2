#include "midend/replaceSelectRange.h"

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4 {

void expandRange(const IR::Range* range, std::vector<const IR::Mask*>* masks,
                 const IR::Type* maskType, big_int min, big_int max) {
    // A range the type inference left untyped has the type of its bounds.
    const IR::Type* type = range->type;
    if (type->is<IR::Type_Unknown>()) type = range->left->type;
    int width = type->width_bits();
    if (width <= 0) INTERNAL_BUG("zero-width range is not allowed %1%", type);
    const big_int all = Util::mask(width);
    unsigned base = range->left->checkedTo<IR::Constant>()->base;
    if ((min < 0) != (max < 0))
        INTERNAL_BUG("Wrong subrange %1%..%2% (going over zero)", min, max);
    if (min < 0) {
        min = all + min + 1;
        max = all + max + 1;
    }
    if (min > max) INTERNAL_BUG("range bounds inverted %1%..%2%", min, max);
    big_int remaining = max - min + 1;
    while (remaining > 0) {
        // The largest block aligned to its size that starts at min.
        unsigned k = 0;
        if (min == 0) {
            for (big_int v = max + 1; v > 1; v >>= 1) ++k;
        } else {
            while (!boost::multiprecision::bit_test(min, k)) ++k;
        }
        big_int size = Util::shift_left(big_int(1), k);
        while (size > remaining) size >>= 1;
        big_int blockMask = all & ~(size - 1);
        masks->push_back(new IR::Mask(range->srcInfo,
                                      new IR::Constant(maskType, min, base, true),
                                      new IR::Constant(maskType, blockMask, base, true)));
        remaining -= size;
        min += size;
    }
}

std::vector<const IR::Mask*>* ReplaceSelectRange::rangeToMasks(const IR::Range* range,
                                                               size_t keyPosition) {
    const auto* low = range->left->to<IR::Constant>();
    if (low == nullptr) {
        error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
              "%1%: Range boundaries must be a compile-time constants.", range->left);
        return nullptr;
    }
    const auto* high = range->right->to<IR::Constant>();
    if (high == nullptr) {
        error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
              "%1%: Range boundaries must be a compile-time constants.", range->right);
        return nullptr;
    }
    auto* masks = new std::vector<const IR::Mask*>();
    if (high->value < low->value) {
        // The bounds as the range writes them: a named constant's value
        // stands at its declaration, and a literal's is folded.
        Util::SourceInfo lowWritten = Util::writtenOperand(range->srcInfo, "..", 0);
        Util::SourceInfo highWritten = Util::writtenOperand(range->srcInfo, "..", 1);
        if (lowWritten.isValid() && highWritten.isValid()) {
            if (!Util::reportedAt(ErrorType::WARN_INVALID, lowWritten))
                warning(ErrorType::WARN_INVALID,
                        "%1%%2%-%3%%4%: Range with end less than start is treated as an empty "
                        "range",
                        lowWritten, Util::writtenText(lowWritten), highWritten,
                        Util::writtenText(highWritten));
        } else {
            warning(ErrorType::WARN_INVALID,
                    "%1%-%2%: Range with end less than start is treated as an empty range", low,
                    high);
        }
        return masks;
    }
    const auto* type = low->type->to<IR::Type_Bits>();
    if (type == nullptr) INTERNAL_BUG("Range type %1% is not fixed-width integer", low->type);
    if (!type->isSigned) {
        expandRange(range, masks, type, low->value, high->value);
        return masks;
    }
    const IR::Type* unsignedType = IR::Type_Bits::get(type->srcInfo, type->size, false);
    signedKeyPositions.insert(keyPosition);
    signedKeyTypes[keyPosition] = type;
    if (low->value < 0 && high->value >= 0) {
        expandRange(range, masks, unsignedType, low->value, -1);
        expandRange(range, masks, unsignedType, 0, high->value);
    } else {
        expandRange(range, masks, unsignedType, low->value, high->value);
    }
    return masks;
}

namespace {

// A label at a key whose type its range lowering chose: a constant of the
// other signedness becomes the same bit pattern in the key's type, in a
// mask on either side (the key matched as bits, or a range's masks at a key
// that stays signed).
const IR::Expression* labelAs(const IR::Expression* label, const IR::Type_Bits* type) {
    if (const auto* mask = label->to<IR::Mask>())
        return new IR::Mask(mask->srcInfo, labelAs(mask->left, type), labelAs(mask->right, type));
    const auto* constant = label->to<IR::Constant>();
    const auto* constantType = constant ? constant->type->to<IR::Type_Bits>() : nullptr;
    if (constantType == nullptr || constantType->isSigned == type->isSigned) return label;
    auto width = static_cast<unsigned>(type->size);
    big_int value = Util::twosComplement(constant->value, width);
    if (type->isSigned && width > 0 && boost::multiprecision::bit_test(value, width - 1))
        value -= Util::shift_left(big_int(1), width);
    return new IR::Constant(constant->srcInfo, type, value, constant->base, true);
}

// Whether a case of `expression` matches a value set: its elements have the
// key's types, which the key cannot leave for bits.
bool matchesValueSet(const IR::SelectExpression* expression) {
    for (const auto* selectCase : expression->selectCases) {
        if (selectCase->keyset->is<IR::PathExpression>()) return true;
        if (const auto* list = selectCase->keyset->to<IR::ListExpression>())
            for (const auto* label : list->components)
                if (label->is<IR::PathExpression>()) return true;
    }
    return false;
}

using PositionTypes = std::map<size_t, const IR::Type_Bits*>;

// The cases of `expression` with their labels at the positions of `types`
// in the type of each.
IR::Vector<IR::SelectCase> convertLabels(const IR::SelectExpression* expression,
                                         const PositionTypes& types) {
    IR::Vector<IR::SelectCase> cases;
    for (const auto* selectCase : expression->selectCases) {
        const IR::Expression* keyset = selectCase->keyset;
        if (const auto* list = keyset->to<IR::ListExpression>()) {
            IR::Vector<IR::Expression> labels;
            for (size_t i = 0; i < list->components.size(); ++i) {
                auto found = types.find(i);
                const auto* label = list->components.at(i);
                labels.push_back(found == types.end() ? label : labelAs(label, found->second));
            }
            keyset = new IR::ListExpression(list->srcInfo, labels);
        } else if (types.count(0) != 0) {
            keyset = labelAs(keyset, types.at(0));
        }
        cases.push_back(new IR::SelectCase(selectCase->srcInfo, keyset, selectCase->state));
    }
    return cases;
}

}  // namespace

std::vector<ReplaceSelectRange::Row> ReplaceSelectRange::cartesianAppend(
    const std::vector<Row>& rows, const std::vector<const IR::Mask*>& masks) {
    std::vector<Row> result;
    for (const auto& row : rows) {
        for (const auto* m : masks) {
            Row copy = row;
            copy.push_back(m);
            result.push_back(copy);
        }
    }
    return result;
}

std::vector<ReplaceSelectRange::Row> ReplaceSelectRange::cartesianAppend(
    const std::vector<Row>& rows, const IR::Expression* element) {
    std::vector<Row> result;
    for (const auto& row : rows) {
        Row copy = row;
        copy.push_back(element);
        result.push_back(copy);
    }
    return result;
}

const IR::Node* ReplaceSelectRange::postorder(IR::SelectCase* selectCase) {
    if (findContext<IR::SelectExpression>() == nullptr)
        INTERNAL_BUG("A lone select case not inside select: %1%", selectCase);
    auto* cases = new IR::Vector<IR::SelectCase>();
    if (const auto* range = selectCase->keyset->to<IR::Range>()) {
        const auto* masks = rangeToMasks(range, 0);
        if (masks == nullptr) return selectCase;
        for (const auto* m : *masks)
            cases->push_back(new IR::SelectCase(selectCase->srcInfo, m, selectCase->state));
        return cases;
    }
    const auto* list = selectCase->keyset->to<IR::ListExpression>();
    if (list == nullptr) return selectCase;
    // The alternatives of each element (none for an element that is no
    // range) and the number of cases they make.
    std::vector<const std::vector<const IR::Mask*>*> alternatives;
    big_int count = 1;
    size_t position = 0;
    for (const auto* element : list->components) {
        const std::vector<const IR::Mask*>* masks = nullptr;
        if (const auto* range = element->to<IR::Range>()) {
            masks = rangeToMasks(range, position);
            if (masks == nullptr) return selectCase;
            count *= masks->size();
        }
        alternatives.push_back(masks);
        ++position;
    }
    if (count > expansionLimit && warning_enabled(ErrorType::ERR_OVERLIMIT)) {
        // An error code: reported through the warning routine, it counts as
        // an error. The cases are not made: there may be far too many to
        // hold, and the compilation stops here.
        warning(ErrorType::ERR_OVERLIMIT,
                "select key set expression with a range expands into %2% ternary key set "
                "expressions, which may lead to run-time performance or parser configuration "
                "space issues in some targets.",
                getOriginal(), count);
        return selectCase;
    }
    std::vector<Row> rows(1);
    for (size_t i = 0; i < alternatives.size(); ++i) {
        if (alternatives[i] != nullptr)
            rows = cartesianAppend(rows, *alternatives[i]);
        else
            rows = cartesianAppend(rows, list->components.at(i));
    }
    for (const auto& row : rows) {
        const auto* keyset = new IR::ListExpression(list->srcInfo, row);
        cases->push_back(new IR::SelectCase(selectCase->srcInfo, keyset, selectCase->state));
    }
    return cases;
}

const IR::Node* ReplaceSelectRange::postorder(IR::SelectExpression* expression) {
    if (findContext<IR::SelectExpression>() != nullptr)
        INTERNAL_BUG("A select nested in select: %1%", expression);
    if (signedKeyPositions.empty()) return expression;
    if (matchesValueSet(expression)) return keepSignedKeys(expression);
    IR::Vector<IR::Expression> keys;
    PositionTypes bitsTypes;
    size_t position = 0;
    for (const auto* component : expression->select->components) {
        if (signedKeyPositions.count(position) != 0) {
            const IR::Type* keyType = component->type;
            // An untyped key is matched at the width of its range.
            if (keyType->is<IR::Type_Unknown>()) keyType = signedKeyTypes.at(position);
            const auto* type = keyType->to<IR::Type_Bits>();
            if (type == nullptr)
                INTERNAL_BUG(
                    "Cannot handle select on types other then fixed-width integeral types: %1%",
                    keyType);
            const auto* bits = IR::Type_Bits::get(type->srcInfo, type->size, false);
            bitsTypes[position] = bits;
            component = new IR::Cast(component->srcInfo, bits, component);
        }
        keys.push_back(component);
        ++position;
    }
    signedKeyPositions.clear();
    signedKeyTypes.clear();
    // The other labels at those positions must match the key's new type.
    return new IR::SelectExpression(expression->srcInfo, expression->type,
                                    new IR::ListExpression(expression->select->srcInfo, keys),
                                    convertLabels(expression, bitsTypes));
}

// The keys keep their signed types, and the masks of their ranges get them.
const IR::Node* ReplaceSelectRange::keepSignedKeys(IR::SelectExpression* expression) {
    PositionTypes signedTypes;
    for (auto position : signedKeyPositions)
        if (const auto* type = signedKeyTypes.at(position)->to<IR::Type_Bits>())
            signedTypes[position] = type;
    signedKeyPositions.clear();
    signedKeyTypes.clear();
    expression->selectCases = convertLabels(expression, signedTypes);
    return expression;
}

}  // namespace P4
