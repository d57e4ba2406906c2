/*
 * Replaces the raw tokens of an annotation with a parsed body, using a handler looked up by the
 * annotation's name. Each parsing handler passes the tokens to the parser driver and overwrites
 * the body only when that succeeds, so after a failure the tokens are still there. The postorder
 * picks the handler, treats priority on table entries apart, and can warn about names that have no
 * handler.
 */
#include "frontends/p4/parseAnnotations.h"

#include "frontends/parsers/parserDriver.h"
#include "lib/error.h"

namespace P4 {

using namespace P4::literals;

namespace {

/// Replaces the token body by the list `parsed`, when the parse succeeded.
bool setList(IR::Annotation* annotation, const IR::Vector<IR::Expression>* parsed) {
    if (parsed == nullptr) return false;
    // The new list takes the place of the tokens in the same variant, so parsing must be finished
    // by this point.
    annotation->body.emplace<IR::Vector<IR::Expression>>(*parsed);
    return true;
}

}  // namespace

// Leaves the tokens alone, yet a name mapped to it counts as known and draws no warning.
bool ParseAnnotations::parseSkip(IR::Annotation*) { return false; }

bool ParseAnnotations::parseEmpty(IR::Annotation* annotation) {
    // With hidden as the example, a bare annotation gets an empty list, while one with an argument
    // is an error and keeps its tokens.
    if (!annotation->getUnparsed().empty()) {
        error(ErrorType::ERR_OVERLIMIT, "%1% should not have any arguments", annotation);
        return false;
    }
    annotation->body.emplace<IR::Vector<IR::Expression>>();
    return true;
}

bool ParseAnnotations::parseExpression(IR::Annotation* annotation) {
    const IR::Expression* parsed =
        P4ParserDriver::parseExpression(annotation->srcInfo, annotation->getUnparsed());
    if (parsed == nullptr) return false;
    // The single expression is wrapped in a one-element list, so readers find the same body type
    // as for the list handlers.
    annotation->body.emplace<IR::Vector<IR::Expression>>(parsed);
    return true;
}

bool ParseAnnotations::parseExpressionList(IR::Annotation* annotation) {
    return setList(annotation, P4ParserDriver::parseExpressionList(annotation->srcInfo,
                                                                   annotation->getUnparsed()));
}

bool ParseAnnotations::parseKvList(IR::Annotation* annotation) {
    const auto* parsed =
        P4ParserDriver::parseKvList(annotation->srcInfo, annotation->getUnparsed());
    if (parsed == nullptr) return false;
    // Key-value pairs use a different alternative of the body, indexed by key, so code reading it
    // must not expect an expression list.
    annotation->body.emplace<IR::IndexedVector<IR::NamedExpression>>(*parsed);
    return true;
}

// The standard map does not use this handler; a component can name it in the map it passes to the
// constructor. The same goes for the string, mixed and P4Runtime translation variants below.
bool ParseAnnotations::parseConstantList(IR::Annotation* annotation) {
    return setList(annotation, P4ParserDriver::parseConstantList(annotation->srcInfo,
                                                                 annotation->getUnparsed()));
}

bool ParseAnnotations::parseConstantOrStringLiteralList(IR::Annotation* annotation) {
    return setList(annotation, P4ParserDriver::parseConstantOrStringLiteralList(
                                   annotation->srcInfo, annotation->getUnparsed()));
}

bool ParseAnnotations::parseCommandLine(IR::Annotation* annotation) {
    // Read as the option pragmas read it: they warn about a word that is not
    // a string and skip it, so the body keeps its strings only (refusing or
    // resolving the others here would contradict that warning).
    const auto* parsed =
        P4ParserDriver::parseExpressionList(annotation->srcInfo, annotation->getUnparsed());
    if (parsed == nullptr) return false;
    IR::Vector<IR::Expression> words;
    // For the words "a", x, "b" the body becomes "a", "b". If no word is a string, the body still
    // becomes a list, an empty one.
    for (const auto* expression : *parsed)
        if (expression->is<IR::StringLiteral>()) words.push_back(expression);
    annotation->body.emplace<IR::Vector<IR::Expression>>(words);
    return true;
}

bool ParseAnnotations::parseStringLiteralList(IR::Annotation* annotation) {
    return setList(annotation, P4ParserDriver::parseStringLiteralList(annotation->srcInfo,
                                                                      annotation->getUnparsed()));
}

bool ParseAnnotations::parseP4rtTranslationAnnotation(IR::Annotation* annotation) {
    return setList(annotation, P4ParserDriver::parseP4rtTranslationAnnotation(
                                   annotation->srcInfo, annotation->getUnparsed()));
}

ParseAnnotations::HandlerMap ParseAnnotations::standardHandlers() {
    // The handler fixes the body type that later readers of the annotation will find, so changing
    // an entry affects them too. The map is returned by value, so a caller can extend its own
    // copy.
    return {
        {IR::Annotation::atomicAnnotation, parseEmpty},
        {IR::Annotation::defaultOnlyAnnotation, parseEmpty},
        {IR::Annotation::hiddenAnnotation, parseEmpty},
        {IR::Annotation::likelyAnnotation, parseEmpty},
        {IR::Annotation::noSideEffectsAnnotation, parseEmpty},
        {IR::Annotation::optionalAnnotation, parseEmpty},
        {IR::Annotation::pureAnnotation, parseEmpty},
        {IR::Annotation::tableOnlyAnnotation, parseEmpty},
        {IR::Annotation::unlikelyAnnotation, parseEmpty},
        {"disable_optimization"_cs, parseEmpty},
        {"unroll"_cs, parseEmpty},
        {"nounroll"_cs, parseEmpty},
        {IR::Annotation::nameAnnotation, parseExpression},
        {IR::Annotation::deprecatedAnnotation, parseExpression},
        {IR::Annotation::noWarnAnnotation, parseExpression},
        {IR::Annotation::lengthAnnotation, parseExpression},
        {IR::Annotation::matchAnnotation, parseExpression},
        {IR::Annotation::pkginfoAnnotation, parseKvList},
        {IR::Annotation::synchronousAnnotation, parseExpressionList},
        {IR::Annotation::fieldListAnnotation, parseExpressionList},
        {"command_line"_cs, parseCommandLine},
    };
}

void ParseAnnotations::postorder(IR::Annotation* annotation) {
    // Index 0 is the unparsed token body. Anything else has been parsed already, and running a
    // handler on it would ask for tokens that are gone.
    if (annotation->body.index() != 0) return;
    // An entry's priority, which the back end reads as a constant. On any
    // other declaration the name is the program's own, its body free text.
    if (annotation->name.name == "priority" && findContext<IR::Entry>() != nullptr) {
        // An empty priority is left unparsed, and the return below keeps it from being looked up
        // or reported as unknown.
        if (!annotation->getUnparsed().empty()) parseExpression(annotation);
        return;
    }
    auto it = handlers.find(annotation->name.name);
    if (it != handlers.end()) {
        // The handler's result is not needed here: on failure the body simply stays unparsed, and
        // the name still counts as known.
        it->second(annotation);
        return;
    }
    if (!reportUnknown) return;
    // Recorded before the suppression test: a silenced first use silences all.
    if (!reportedUnknown.insert(annotation->name.name).second) return;
    if (!warning_enabled(ErrorType::WARN_UNKNOWN)) return;
    warning(ErrorType::WARN_UNKNOWN, "Unknown annotation: %1%", annotation->name);
}

}  // namespace P4
