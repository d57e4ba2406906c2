#include "midend/simplifySelectCases.h"

#include "frontends/p4/enumInstance.h"
#include "lib/big_int.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

/// `written` without the round brackets around all of it on one line, as a
/// list of one label is written ("(k .. 10)"); else `written`.
Util::SourceInfo withinBrackets(const Util::SourceInfo& written) {
    cstring text = Util::writtenText(written);
    if (written.getStart().getLineNumber() != written.getEnd().getLineNumber() ||
        text.size() < 2 || text[0] != '(' || text[text.size() - 1] != ')')
        return written;
    int depth = 0;
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')') --depth;
        if (depth == 0) return written;
    }
    Util::SourcePosition start = written.getStart();
    Util::SourcePosition end = written.getEnd();
    return Util::SourceInfo(
        written.getSources(),
        Util::SourcePosition(start.getLineNumber(), start.getColumnNumber() + 1),
        Util::SourcePosition(end.getLineNumber(), end.getColumnNumber() - 1));
}

/// The label of the case written at `selectCase` that ends its first line,
/// its ":" on a later one ("k" over "  : accept;"), or that the first line
/// holds with its ":"; invalid otherwise.
Util::SourceInfo labelOfFirstLine(const Util::SourceInfo& selectCase) {
    if (!selectCase.isValid() || selectCase.getSources() == nullptr) return Util::SourceInfo();
    const auto* sources = selectCase.getSources();
    Util::SourcePosition start = selectCase.getStart();
    unsigned number = start.getLineNumber();
    if (selectCase.getEnd().getLineNumber() == number) return Util::SourceInfo();
    std::string_view line = sources->getLine(number);
    unsigned from = start.getColumnNumber();
    if (from >= line.size()) return Util::SourceInfo();
    size_t comment = line.find("//", from);
    unsigned to = comment == std::string_view::npos ? static_cast<unsigned>(line.size())
                                                    : static_cast<unsigned>(comment);
    to = Util::Detail::withoutTrailingComments(line, from, to);
    if (to <= from) return Util::SourceInfo();
    Util::SourceInfo first(sources, start, Util::SourcePosition(number, to));
    if (line.substr(from, to - from).find(':') != std::string_view::npos)
        return Util::writtenOperand(first, ":", 0);
    Util::SourcePosition next =
        Util::Detail::firstWritten(sources, Util::SourcePosition(number, to));
    std::string_view after = sources->getLine(next.getLineNumber());
    if (next.getColumnNumber() >= after.size() || after[next.getColumnNumber()] != ':')
        return Util::SourceInfo();
    return first;
}

}  // namespace

void DoSimplifySelectCases::checkSimpleConstant(const IR::Expression* expression,
                                                const Util::SourceInfo& written) const {
    INTERNAL_CHECK_NULL(expression);
    if (expression->is<IR::Constant>() || expression->is<IR::BoolLiteral>() ||
        expression->is<IR::DefaultExpression>())
        return;
    if (const auto* binary = expression->to<IR::Operation_Binary>()) {
        if (expression->is<IR::Mask>() || expression->is<IR::Range>()) {
            std::string_view separator = expression->is<IR::Mask>() ? "&&&" : "..";
            checkSimpleConstant(binary->left, Util::writtenOperand(written, separator, 0));
            checkSimpleConstant(binary->right, Util::writtenOperand(written, separator, 1));
            return;
        }
    }
    if (const auto* list = expression->to<IR::ListExpression>()) {
        auto elements = list->components.size() == 1
                            ? std::vector<Util::SourceInfo>{withinBrackets(written)}
                            : Util::writtenListElements(written, list->components.size());
        for (size_t i = 0; i < list->components.size(); i++)
            checkSimpleConstant(list->components.at(i),
                                i < elements.size() ? elements.at(i) : Util::SourceInfo());
        return;
    }
    // A struct label (a struct constant's value, say) is matched field by
    // field, and is made a list of its leaves later on.
    if (const auto* value = expression->to<IR::StructExpression>()) {
        const IR::Type* type = typeMap->getType(expression, false);
        if (type != nullptr && type->is<IR::Type_Struct>()) {
            // A field not written in the label (an argument put in for a
            // parameter, a temporary) is quoted by the whole label.
            for (const auto* component : value->components) {
                const auto& at = component->expression->srcInfo;
                checkSimpleConstant(component->expression,
                                    Util::writtenWithin(at, written) ? Util::SourceInfo() : written);
            }
            return;
        }
    }
    if (EnumInstance::resolve(expression, typeMap) != nullptr) return;
    if (expression->is<IR::PathExpression>()) {
        // A value set's name.
        const IR::Type* type = typeMap->getType(expression, true);
        if (type->is<IR::Type_Set>()) return;
    }
    // In a sub-parser copied into its caller a parameter stands here as the
    // argument put in for it, often a temporary of the compiler's without a
    // place: what the program wrote here is quoted.
    cstring text = Util::writtenText(written);
    if (text.isNullOrEmpty())
        error(ErrorType::ERR_INVALID, "%1%: must be a compile-time constant", expression);
    else
        error(ErrorType::ERR_INVALID, "%1%%2%: must be a compile-time constant", written, text);
}

namespace {

/// Whether the keyset `label` matches every value of `key`, as `_` does: a
/// mask of no bits, or a range from the least value of the key's type to
/// its greatest.
bool matchesEverything(const IR::Expression* label, const IR::Expression* key,
                       const TypeMap* typeMap) {
    if (label->is<IR::DefaultExpression>()) return true;
    if (const auto* labels = label->to<IR::ListExpression>()) {
        const auto* keys = key->to<IR::ListExpression>();
        if (keys == nullptr || keys->components.size() != labels->components.size())
            return false;
        for (size_t i = 0; i < labels->components.size(); i++)
            if (!matchesEverything(labels->components.at(i), keys->components.at(i), typeMap))
                return false;
        return true;
    }
    const auto* type = typeMap->getType(key, false);
    const auto* bits = type ? type->to<IR::Type_Bits>() : nullptr;
    if (bits == nullptr || bits->size <= 0) return false;
    auto width = static_cast<unsigned>(bits->size);
    if (const auto* mask = label->to<IR::Mask>()) {
        const auto* maskBits = mask->right->to<IR::Constant>();
        return maskBits != nullptr && mask->left->is<IR::Constant>() &&
               (Util::twosComplement(maskBits->value, width) & Util::mask(width)) == 0;
    }
    if (const auto* range = label->to<IR::Range>()) {
        const auto* low = range->left->to<IR::Constant>();
        const auto* high = range->right->to<IR::Constant>();
        if (low == nullptr || high == nullptr) return false;
        big_int least = bits->isSigned ? -(big_int(1) << (width - 1)) : big_int(0);
        big_int greatest = bits->isSigned ? (big_int(1) << (width - 1)) - 1 : Util::mask(width);
        return low->value <= least && high->value >= greatest;
    }
    return false;
}

}  // namespace

const IR::Node* DoSimplifySelectCases::preorder(IR::SelectExpression* expression) {
    IR::Vector<IR::SelectCase> kept;
    const IR::SelectCase* firstDefault = nullptr;
    bool dropped = false;
    for (const auto* selectCase : expression->selectCases) {
        if (firstDefault != nullptr) {
            dropped = true;
            // Quoted as written ("default: accept"): a case prints as its
            // class.
            if (warning_enabled(ErrorType::WARN_PARSER_TRANSITION))
                Util::warningQuoting(ErrorType::WARN_PARSER_TRANSITION, "%1%%2%: unreachable",
                                     selectCase->keyset, selectCase->srcInfo,
                                     Util::writtenText(selectCase->srcInfo));
            continue;
        }
        kept.push_back(selectCase);
        // A label that matches every value leaves nothing to the cases
        // after it either.
        const IR::Expression* key = expression->select;
        if (!selectCase->keyset->is<IR::ListExpression>() &&
            expression->select->components.size() == 1)
            key = expression->select->components.at(0);
        if (matchesEverything(selectCase->keyset, key, typeMap)) firstDefault = selectCase;
        if (requireConstants) {
            Util::SourceInfo written = Util::writtenOperand(selectCase->srcInfo, ":", 0);
            // A label list written over lines is found by its own place,
            // which the list keeps when its elements are replaced.
            const auto& list = selectCase->keyset->srcInfo;
            if (!written.isValid() && selectCase->keyset->is<IR::ListExpression>() &&
                Util::writtenWithin(list, selectCase->srcInfo))
                written = list;
            // So is a label on a line of its own, before the ":".
            if (!written.isValid() && !selectCase->keyset->is<IR::ListExpression>())
                written = labelOfFirstLine(selectCase->srcInfo);
            checkSimpleConstant(selectCase->keyset, written);
        }
    }
    if (!dropped) return expression;
    if (kept.size() == 1) {
        // The key list may hold the compiler's temporaries by now (a
        // lookahead read into a local, say): quote the list as written.
        const Util::SourceInfo& at = expression->select->srcInfo;
        cstring written = Util::writtenText(at);
        if (written.isNullOrEmpty())
            warn(ErrorType::WARN_PARSER_TRANSITION,
                 "'%1%': transition does not depend on select argument", expression->select);
        else
            warn(ErrorType::WARN_PARSER_TRANSITION,
                 "%1%'{ %2% }': transition does not depend on select argument", at, written);
        return kept.front()->state;
    }
    expression->selectCases = kept;
    return expression;
}

}  // namespace P4
