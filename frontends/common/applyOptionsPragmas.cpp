/*
 * Collects compiler options written as annotations in a P4 program and processes them like a
 * command line of their own. During the walk each annotation goes to the parser object, which
 * returns nothing when the annotation carries no options and otherwise a list of words, possibly
 * empty. The words gather in one list, with a parallel list of source positions, and both are
 * handed over together once the walk has ended. Malformed arguments are reported and left out,
 * while a refusal of the gathered words is remembered for the caller to query.
 */
#include "frontends/common/applyOptionsPragmas.h"

#include <string>
#include <variant>

#include "frontends/common/parser_driver.h"
#include "frontends/common/qzm_context.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// The annotation's arguments as expressions, parsing raw tokens first.
/// Null when the tokens do not parse (the parser has said why).
const IR::Vector<IR::Expression> *argumentsOf(const IR::Annotation *annotation) {
    // Only raw tokens and parsed expressions are handled. The key-value form would end in the
    // internal error, so callers must test holdsKeyValuePairs first.
    switch (annotation->body.index()) {
        case 0:
            return P4ParserDriver::parseExpressionList(annotation->srcInfo,
                                                       std::get<0>(annotation->body));
        case 1:
            return &std::get<1>(annotation->body);
        default:
            INTERNAL_BUG("Annotation does not contain an expression list.");
    }
}

/// The structured form, `@name[key = value, ...]`, which the grammar allows
/// on any annotation; these take plain arguments only.
bool holdsKeyValuePairs(const IR::Annotation *annotation) {
    return std::holds_alternative<IR::IndexedVector<IR::NamedExpression>>(annotation->body);
}

/// A warning of no name about what @command_line holds: only the default
/// warning action applies.
void ignoringInCommandLine(const char *format, const IR::Node *what) {
    auto &context = BaseCompileContext::get();
    context.errorReporter().diagnose(context.getDefaultWarningDiagnosticAction(),
                                     static_cast<const char *>(nullptr), format, "", what);
}

}  // namespace

std::optional<IOptionPragmaParser::CommandLineOptions> QZMOptionPragmaParser::tryToParse(
    const IR::Annotation *annotation) {
    const auto name = annotation->name.name;
    if (name == "diagnostic") return parseDiagnostic(annotation);
    // @diagnostic is read whatever the flag says; with the flag off, @command_line is treated like
    // an unrelated annotation.
    if (!supportCommandLinePragma || name != "command_line") return std::nullopt;

    CommandLineOptions words;
    if (holdsKeyValuePairs(annotation)) {
        ignoringInCommandLine("ignoring key-value pairs in %1%", annotation);
        return words;
    }
    const auto *arguments = argumentsOf(annotation);
    // An empty list, not nullopt: the annotation was recognised but adds no words.
    if (arguments == nullptr) return words;
    for (const auto *argument : *arguments) {
        if (const auto *text = argument->to<IR::StringLiteral>()) {
            words.push_back(text->value.c_str());
        } else {
            ignoringInCommandLine("ignoring non-string %1% in @command_line", argument);
        }
    }
    return words;
}

std::optional<IOptionPragmaParser::CommandLineOptions> QZMOptionPragmaParser::parseDiagnostic(
    const IR::Annotation *annotation) {
    if (holdsKeyValuePairs(annotation)) {
        warning(ErrorType::WARN_MISSING,
                "@diagnostic arguments must be strings, not key-value pairs: %1%", annotation);
        return std::nullopt;
    }
    const auto *arguments = argumentsOf(annotation);
    if (arguments == nullptr) return std::nullopt;
    if (arguments->size() != 2) {
        warning(ErrorType::WARN_MISSING, "@diagnostic takes two arguments: %1%", annotation);
        return std::nullopt;
    }
    const auto *diagnostic = arguments->at(0)->to<IR::StringLiteral>();
    const auto *action = arguments->at(1)->to<IR::StringLiteral>();
    if (diagnostic == nullptr || action == nullptr) {
        warning(ErrorType::WARN_MISSING, "@diagnostic arguments must be strings: %1%",
                annotation);
        return std::nullopt;
    }
    std::string option;
    if (action->value == "disable") {
        option = "--Wdisable=";
    } else if (action->value == "warn") {
        option = "--Wwarn=";
    } else if (action->value == "error") {
        option = "--Werror=";
    } else {
        warning(ErrorType::WARN_MISMATCH,
                "@diagnostic's second argument must be 'disable', 'warn', or 'error': %1%",
                annotation);
        return std::nullopt;
    }
    // The caller keeps bare pointers, so the joined text goes through cstring, whose storage
    // outlives the local string. For example, ("unused", "disable") becomes the single word
    // --Wdisable=unused.
    return CommandLineOptions{cstring(option + diagnostic->value.string()).c_str()};
}

bool ApplyOptionsPragmas::preorder(const IR::Annotation *annotation) {
    if (auto words = parser.tryToParse(annotation)) {
        LOG1("Adding options from pragma: " << annotation);
        options.insert(options.end(), words->begin(), words->end());
        // Only the new slots are filled, so earlier words keep their own annotation. Two words
        // added to the initial one grow both lists from 1 to 3; an empty list changes nothing.
        positions.resize(options.size(), annotation->srcInfo);
    }
    return false;
}

void ApplyOptionsPragmas::end_apply() {
    // The first entry of options stands where a program name would in argv, so the count includes
    // it. A null result means refusal.
    auto &context = QZMContext::get();
    optionsAccepted = context.options().processPragmaOptions(
                          static_cast<int>(options.size()),
                          const_cast<char *const *>(options.data()), &positions) != nullptr;
}

}  // namespace P4
