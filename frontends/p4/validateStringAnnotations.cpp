#include "frontends/p4/validateStringAnnotations.h"

#include <string_view>

#include "lib/error.h"
#include "lib/utf8.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

/// The first argument of an annotation that takes exactly one, with the
/// count reported when it differs; null when there is none to check. A body
/// still in tokens belongs to a parser that did not know the name; a
/// key-value body holds no single expression.
const IR::Expression* firstOfOne(const IR::Annotation* annotation) {
    if (annotation->body.index() == 0) return nullptr;
    const auto* exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
    if (exprs == nullptr || exprs->size() != 1)
        error(ErrorType::ERR_INVALID, "%1%: annotation must have exactly 1 argument", annotation);
    if (exprs == nullptr || exprs->empty()) return nullptr;
    return exprs->at(0);
}

}  // namespace

void ValidateStringAnnotations::postorder(const IR::Annotation* annotation) {
    cstring name = annotation->name.name;
    if (name != IR::Annotation::nameAnnotation && name != IR::Annotation::deprecatedAnnotation &&
        name != IR::Annotation::noWarnAnnotation)
        return;
    const IR::Expression* first = firstOfOne(annotation);
    cstring written =
        annotation->name.originalName.isNullOrEmpty() ? name : annotation->name.originalName;
    if (first != nullptr && !first->is<IR::StringLiteral>()) {
        // A named constant, folded, stands at its declaration: the
        // annotation as written shows where the program is wrong.
        const auto& at = first->srcInfo;
        const Util::SourceInfo around = Util::writtenThroughBrackets(annotation->srcInfo);
        cstring text = Util::writtenText(around);
        if (at.isValid() && around.isValid() && !text.isNullOrEmpty() &&
            (at.getStart() < around.getStart() || around.getEnd() < at.getEnd()))
            error(ErrorType::ERR_TYPE_ERROR, "%1%%2%: @%3% annotation's value must be a string",
                  around, text, written);
        else
            error(ErrorType::ERR_TYPE_ERROR, "%1%: @%2% annotation's value must be a string",
                  first, written);
    }
    const auto* literal = first ? first->to<IR::StringLiteral>() : nullptr;
    if (name != IR::Annotation::nameAnnotation || literal == nullptr) return;
    if (!Util::wellFormedUtf8(literal->value.string_view())) {
        error(ErrorType::ERR_INVALID, "%1%: @name annotation's value must be UTF-8 text", first);
        return;
    }
    // A control-plane name of nothing (a lone dot is the empty absolute
    // name) leaves the object without a name to be found by.
    if (literal->value.isNullOrEmpty() || literal->value == ".") {
        // A name made by the compiler has no position of its own (so in a
        // program read from IR JSON): the nearest node that has one is shown.
        Util::SourceInfo position;
        for (const Visitor_Context* ctxt = getContext();
             ctxt != nullptr && !first->srcInfo.isValid() && !position.isValid();
             ctxt = ctxt->parent)
            position = ctxt->node->srcInfo;
        error(ErrorType::ERR_INVALID, "%1%: @name annotation's value must not be an empty name%2%",
              first, position);
    }
}

void ValidateMatchAnnotations::postorder(const IR::Annotation* annotation) {
    if (annotation->name.name != IR::Annotation::matchAnnotation) return;
    if (findContext<IR::StructField>() == nullptr) return;
    const IR::Expression* first = firstOfOne(annotation);
    if (first == nullptr) return;
    const IR::Type* type = typeMap->getType(first, true);
    if (!type->is<IR::Type_MatchKind>())
        error(ErrorType::ERR_TYPE_ERROR, "%1%: value must be a match_kind", first);
}

void ValidateValueSets::postorder(const IR::P4ValueSet* valueSet) {
    if (!valueSet->size->is<IR::Constant>())
        error(ErrorType::ERR_EXPECTED, "%1%: value_set size must be constant", valueSet->size);
}

}  // namespace P4
