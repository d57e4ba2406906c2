#include "frontends/p4/commonInlining.h"

#include "frontends/p4/removeReturns.h"

namespace P4::Detail {

const Visitor_Context* declarationContext(const Visitor_Context* ctxt,
                                          const IR::IDeclaration* callee) {
    cstring name = callee->getName().name;
    for (const Visitor_Context* c = ctxt; c != nullptr; c = c->parent) {
        const IR::Node* node = c->original;
        if (node == nullptr) continue;
        if (node->is<IR::P4Program>()) return c;
        if (const auto* control = node->to<IR::P4Control>()) {
            if (control->controlLocals.getDeclaration(name) == callee) return c;
        } else if (const auto* parser = node->to<IR::P4Parser>()) {
            if (parser->parserLocals.getDeclaration(name) == callee) return c;
        }
    }
    return ctxt;
}

namespace {

/// Whether a body holds a `return` other than its last statement.
class HasInnerReturn : public Inspector {
    const IR::StatOrDecl* last;

 public:
    bool found = false;
    explicit HasInnerReturn(const IR::BlockStatement* body)
        : last(body->components.empty() ? nullptr : body->components.back()) {
        setName("HasInnerReturn");
    }
    bool preorder(const IR::Expression*) override { return false; }
    void postorder(const IR::ReturnStatement* statement) override {
        if (statement != last) found = true;
    }
};

}  // namespace

bool hasInnerReturn(const IR::BlockStatement* body) {
    HasInnerReturn finder(body);
    body->apply(finder);
    return finder.found;
}

const IR::Node* removeInnerReturns(const IR::Node* copy, MinimalNameGenerator* names,
                                   std::optional<bool> innerReturn) {
    const IR::BlockStatement* body = nullptr;
    if (const auto* action = copy->to<IR::P4Action>())
        body = action->body;
    else if (const auto* function = copy->to<IR::Function>())
        body = function->body;
    if (body == nullptr) return copy;
    // In an action even a final `return` would leave the caller.
    bool rewrite = innerReturn.has_value() ? *innerReturn : hasInnerReturn(body);
    if (copy->is<IR::P4Action>() && !body->components.empty() &&
        body->components.back()->is<IR::ReturnStatement>())
        rewrite = true;
    if (!rewrite) return copy;
    DoRemoveReturns remover(cstring("hasReturned"), cstring("retval"));
    remover.shareNames(names);
    return copy->apply(remover);
}

const IR::Annotation* inlinedFrom(const Util::SourceInfo& srcInfo,
                                  const IR::IDeclaration* callee) {
    cstring original = callee->getName().originalName;
    if (original.isNullOrEmpty()) original = callee->getName().name;
    return new IR::Annotation(srcInfo, IR::ID(IR::Annotation::inlinedFromAnnotation),
                              {new IR::StringLiteral(original)}, false);
}

}  // namespace P4::Detail
