#ifndef FRONTENDS_P4_PARSEANNOTATIONS_H_
#define FRONTENDS_P4_PARSEANNOTATIONS_H_

#include <functional>
#include <string>
#include <unordered_map>

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/ordered_set.h"

namespace P4 {

/// Parses the token bodies of the annotations it knows into expression or
/// key-value lists; other annotations keep their tokens.
class ParseAnnotations : public Modifier {
 public:
    /// Rewrites the body of the annotation; true when it did.
    using Handler = std::function<bool(IR::Annotation*)>;
    using HandlerMap = std::unordered_map<cstring, Handler>;

    /// The standard annotations; `reportUnknown` warns once per unknown name.
    explicit ParseAnnotations(bool reportUnknown = false)
        : reportUnknown(reportUnknown), handlers(standardHandlers()) {
        setName("ParseAnnotations");
    }
    /// Only the annotations of `handlers`, for a component of its own.
    ParseAnnotations(const char* targetName, HandlerMap handlers)
        : reportUnknown(false), handlers(std::move(handlers)) {
        setName((std::string(targetName) + "__ParseAnnotations").c_str());
    }

    static HandlerMap standardHandlers();

    static bool parseSkip(IR::Annotation* annotation);
    static bool parseEmpty(IR::Annotation* annotation);
    static bool parseExpression(IR::Annotation* annotation);
    static bool parseExpressionList(IR::Annotation* annotation);
    static bool parseKvList(IR::Annotation* annotation);
    static bool parseConstantList(IR::Annotation* annotation);
    static bool parseConstantOrStringLiteralList(IR::Annotation* annotation);
    static bool parseStringLiteralList(IR::Annotation* annotation);
    /// The string words of an option pragma; the others, which the option
    /// pragmas warned about, are dropped.
    static bool parseCommandLine(IR::Annotation* annotation);
    static bool parseP4rtTranslationAnnotation(IR::Annotation* annotation);

    void postorder(IR::Annotation* annotation) override;

 private:
    bool reportUnknown;
    ordered_set<cstring> reportedUnknown;
    HandlerMap handlers;
};

/// The first step of the front end: the bodies, then a stale type map cleared.
class ParseAnnotationBodies : public PassManager {
 public:
    ParseAnnotationBodies(ParseAnnotations* parser, TypeMap* typeMap) {
        passes.push_back(parser);
        passes.push_back(new ClearTypeMap(typeMap));
        setName("ParseAnnotationBodies");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_PARSEANNOTATIONS_H_
