/*
 * Helpers shared by the inliners: finding where a callee is declared, deciding whether a body
 * needs its returns removed, resetting headers and copying values out before exits.
 * `ClosedStatements` remembers which statements hold no return, exit, `this` or parameter name, so
 * that later walks can pass them by; `start` must collect the names before `isClosed` is asked.
 * For exits, a marked block records where a control's copies begin, so that copies added later for
 * a callee inside it are placed in front.
 */
#include "frontends/p4/commonInlining.h"

#include "frontends/p4/removeReturns.h"

namespace P4::Detail {

// Walks outwards from `ctxt` to the control or parser whose locals hold `callee`, or to the
// program. The lookup is by name but the result is compared by identity, so a different
// declaration of the same name does not end the search. Without a match the starting context is
// returned.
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
    // Null for an empty body, where no return can be found either.
    const IR::StatOrDecl* last;
    const ClosedStatements* closedStatements;

 public:
    bool found = false;
    HasInnerReturn(const IR::BlockStatement* body, const ClosedStatements* closedStatements)
        : last(body->components.empty() ? nullptr : body->components.back()),
          closedStatements(closedStatements) {
        setName("HasInnerReturn");
    }
    bool preorder(const IR::Expression*) override { return false; }
    // A closed statement holds no return: code an earlier inlining brought
    // in is not walked again.
    bool preorder(const IR::Statement* statement) override {
        return closedStatements == nullptr || !closedStatements->knownClosed(statement);
    }
    void postorder(const IR::ReturnStatement* statement) override {
        // Compared by identity with the top-level last statement, so in `{ { return; } }` the
        // nested return counts as inner.
        if (statement != last) found = true;
    }
};

}  // namespace

bool hasInnerReturn(const IR::BlockStatement* body, const ClosedStatements* closedStatements) {
    HasInnerReturn finder(body, closedStatements);
    body->apply(finder);
    return finder.found;
}

/// Finds which statements of a tree are closed, noting each statement it
/// walks.
class FindOpenStatements : public Inspector {
    // Results go straight into the caller's sets, which also cut the walk short at statements
    // classified before.
    ClosedStatements& statements;
    /// Whether an open node stands in the statement being walked.
    bool found = false;
    /// The same for each enclosing statement.
    std::vector<bool> enclosing;

 public:
    explicit FindOpenStatements(ClosedStatements& statements) : statements(statements) {
        setName("FindOpenStatements");
        // A node shared by two statements counts in both.
        visitSharedOnce = false;
    }
    bool preorder(const IR::Statement* statement) override {
        if (statements.closed.count(statement)) return false;
        if (statements.open.count(statement)) {
            found = true;
            return false;
        }
        // Saves the state of the enclosing statement and starts afresh for this one. `postorder`
        // pops it, and runs only when this returns true, so the early exits above must not push.
        enclosing.push_back(found);
        found = false;
        return true;
    }
    void postorder(const IR::Statement* statement) override {
        if (statement->is<IR::ReturnStatement>() || statement->is<IR::ExitStatement>())
            found = true;
        (found ? statements.open : statements.closed).insert(statement);
        // An open child makes its parent open, and an open earlier sibling must not be forgotten.
        // In `{ x = p; y = 1; }` with parameter p, the first assignment is open, the second
        // closed, and the block open.
        found = found || enclosing.back();
        enclosing.pop_back();
    }
    void postorder(const IR::PathExpression* expression) override {
        // Compares names, not declarations: a local that shares its name with some parameter also
        // counts as open, which costs a walk but never hides a parameter.
        if (statements.parameterNames.count(expression->path->name.name)) found = true;
    }
    void postorder(const IR::This*) override { found = true; }
};

// Gathers the parameter names of all functions, and of actions if `actions` is set. Earlier
// results are dropped first, because they were judged against other names.
void ClosedStatements::start(const IR::Node* program, bool actions) {
    clear();
    struct Parameters : public Inspector {
        std::set<cstring>& names;
        bool actions;
        Parameters(std::set<cstring>& names, bool actions) : names(names), actions(actions) {
            setName("FunctionParameterNames");
        }
        bool preorder(const IR::Expression*) override { return false; }
        bool preorder(const IR::Function* function) override {
            for (const IR::Parameter* param : function->type->parameters->parameters)
                names.insert(param->name.name);
            return true;
        }
        bool preorder(const IR::P4Action* action) override {
            if (actions)
                for (const IR::Parameter* param : action->parameters->parameters)
                    names.insert(param->name.name);
            return true;
        }
    } parameters(parameterNames, actions);
    program->apply(parameters);
}

void ClosedStatements::clear() {
    parameterNames.clear();
    closed.clear();
    open.clear();
}

// Walks a statement once; the walk files it and the statements it passes through under closed or
// open, so later questions about them are lookups.
bool ClosedStatements::isClosed(const IR::Statement* statement) {
    if (closed.count(statement)) return true;
    if (open.count(statement)) return false;
    FindOpenStatements finder(*this);
    statement->apply(finder);
    return closed.count(statement) != 0;
}

namespace {

/// Return removal in a copy known to hold a `return`, leaving closed blocks
/// (which hold none) as they are.
class RemoveReturnsFromCopy : public DoRemoveReturns {
    const IR::Node* copy;
    const ClosedStatements* closedStatements;

 public:
    RemoveReturnsFromCopy(const IR::Node* copy, const ClosedStatements* closedStatements)
        : DoRemoveReturns(cstring("hasReturned"), cstring("retval")),
          copy(copy),
          closedStatements(closedStatements) {}
    using DoRemoveReturns::preorder;
    const IR::Node* preorder(IR::BlockStatement* block) override {
        if (closedStatements == nullptr || !closedStatements->knownClosed(getOriginal()))
            return DoRemoveReturns::preorder(block);
        prune();
        return block;
    }

 protected:
    bool holdsReturn(const IR::Node* node) const override {
        // The copy's own node is answered without a search, since this class is used only once a
        // return is known to be there.
        return getOriginal() == copy || DoRemoveReturns::holdsReturn(node);
    }
};

}  // namespace

// Returns `copy` itself when there is nothing to rewrite, so callers can compare pointers.
// `innerReturn` carries an answer the caller already has; without it the body is searched.
const IR::Node* removeInnerReturns(const IR::Node* copy, MinimalNameGenerator* names,
                                   std::optional<bool> innerReturn,
                                   const ClosedStatements* closedStatements) {
    const IR::BlockStatement* body = nullptr;
    if (const auto* action = copy->to<IR::P4Action>())
        body = action->body;
    else if (const auto* function = copy->to<IR::Function>())
        body = function->body;
    // Neither an action nor a function with a body: nothing to search.
    if (body == nullptr) return copy;
    // In an action even a final `return` would leave the caller.
    bool rewrite =
        innerReturn.has_value() ? *innerReturn : hasInnerReturn(body, closedStatements);
    // Overrides an `innerReturn` of false, which does not count a return in last place.
    if (copy->is<IR::P4Action>() && !body->components.empty() &&
        body->components.back()->is<IR::ReturnStatement>())
        rewrite = true;
    if (!rewrite) return copy;
    RemoveReturnsFromCopy remover(copy, closedStatements);
    remover.shareNames(names);
    return copy->apply(remover);
}

const IR::Annotation* inlinedFrom(const Util::SourceInfo& srcInfo,
                                  const IR::IDeclaration* callee) {
    cstring original = callee->getName().originalName;
    // A declaration without an original name is recorded under its current one.
    if (original.isNullOrEmpty()) original = callee->getName().name;
    return new IR::Annotation(srcInfo, IR::ID(IR::Annotation::inlinedFromAnnotation),
                              {new IR::StringLiteral(original)}, false);
}

// Walks the type and appends one `setInvalid` call for each header in it. For x of a struct with a
// header h and a stack s of two, the calls are on `x.h`, `x.s[0]` and `x.s[1]`. Scalars add
// nothing.
void appendHeaderResets(const std::function<const IR::Type*(const IR::Type*)>& resolve,
                        const IR::Type* type, const IR::Expression* expression,
                        IR::IndexedVector<IR::StatOrDecl>& out, const Util::SourceInfo& where) {
    type = resolve(type);
    if (type == nullptr) return;
    // Must be tested before the struct-like case: a header is struct-like too, and its fields
    // would be walked instead.
    if (type->is<IR::Type_Header>()) {
        out.push_back(new IR::MethodCallStatement(
            where, new IR::MethodCallExpression(
                       new IR::Member(expression, IR::ID(IR::Type_Header::setInvalid)),
                       new IR::Vector<IR::Argument>())));
    } else if (const auto* strct = type->to<IR::Type_StructLike>()) {
        for (const auto* field : strct->fields)
            appendHeaderResets(resolve, field->type, new IR::Member(expression, field->name), out,
                               where);
    } else if (const auto* stack = type->to<IR::Type_Array>()) {
        const auto* size = stack->size->to<IR::Constant>();
        // The elements can be listed only when the size is a literal.
        if (size == nullptr) return;
        for (unsigned i = 0; i < size->asUnsigned(); i++)
            appendHeaderResets(resolve, stack->elementType,
                               new IR::ArrayIndex(expression, new IR::Constant(i)), out, where);
    }
}

namespace {
/// No program can write this name, which holds characters no identifier does.
const cstring controlCopyBackMark = "control copies back"_cs;
}  // namespace

bool isControlCopyBack(const IR::BlockStatement* block) {
    return block->annotations.size() == 1 &&
           block->annotations.at(0)->name.name == controlCopyBackMark;
}

// Needs every entry of `statements` to be an assignment, as the cast is used unchecked. Both sides
// are cloned, so that several exits do not share the same top expression nodes.
void CopyOutBeforeExits::appendCopies(IR::BlockStatement* block) const {
    for (const auto* statement : statements) {
        const auto* assign = statement->to<IR::AssignmentStatement>();
        block->components.push_back(new IR::AssignmentStatement(
            assign->srcInfo, static_cast<const IR::Expression*>(assign->left->clone()),
            static_cast<const IR::Expression*>(assign->right->clone())));
    }
}

const IR::Node* CopyOutBeforeExits::preorder(IR::BlockStatement* block) {
    // Copies for a control go to the exits themselves, so its pass walks marked blocks like
    // others.
    if (ofControl || !isControlCopyBack(getOriginal<IR::BlockStatement>())) return block;
    // Keeps the walk out of the marked block. Its exit would otherwise get the copies too, after
    // the control has already copied its own values back.
    prune();
    auto* result = new IR::BlockStatement(block->srcInfo);
    appendCopies(result);
    // The callee's values are written first and the control's copies read them next, then the exit
    // follows. The original block keeps its mark, so a further callee's copies again go in front.
    result->components.push_back(getOriginal<IR::BlockStatement>());
    return result;
}

// Replaces `exit` by a block of the copies followed by a new exit. Only a control's block is
// marked, which is how later passes tell it from the block of an action or function.
const IR::Node* CopyOutBeforeExits::postorder(IR::ExitStatement* exit) {
    auto* block = new IR::BlockStatement(exit->srcInfo);
    if (ofControl)
        block->annotations.push_back(new IR::Annotation(
            exit->srcInfo, IR::ID(controlCopyBackMark), IR::Vector<IR::Expression>(), false));
    appendCopies(block);
    block->components.push_back(new IR::ExitStatement(exit->srcInfo));
    return block;
}

const IR::Node* DropControlCopyBackMarks::postorder(IR::BlockStatement* block) {
    // The test demands exactly one annotation, the mark, so clearing the list loses no other.
    if (isControlCopyBack(block)) block->annotations = IR::Vector<IR::Annotation>();
    return block;
}

}  // namespace P4::Detail
