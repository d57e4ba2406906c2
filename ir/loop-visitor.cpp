// Child visiting of the loops and of break and continue. A control-flow pass
// runs a loop until its flow state stops changing; break and continue send
// their state to the end of the loop or to its next iteration through the
// pass's named global states. Other visitors see each child once.

#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/cstring.h"
#include "lib/indent.h"
#include "lib/log.h"

namespace P4::IR {

namespace {

// The global states of the innermost loop; each loop sets aside those of the
// loops around it.
const cstring breakState = "-BREAK-"_cs;
const cstring continueState = "-CONTINUE-"_cs;

// One body for both forms: S is the node class or its const form, so each
// visit below picks the typed entry that does (or does not) store back.
template <class S>
void visitFor(S& loop, Visitor& v) {
    v.setChildName("annotations");
    loop.annotations.visit_children(v, "annotations");
    v.setChildName("init");
    loop.init.visit_children(v, "init");
    ControlFlowVisitor* flow = v.controlFlowVisitor();
    if (flow == nullptr) {
        v.visit(loop.condition, "condition", 1000);
        v.visit(loop.body, "body");
        v.setChildName("updates");
        loop.updates.visit_children(v, "updates");
        return;
    }
    LOG4("for loop top" << IndentCtl::indent);
    ControlFlowVisitor::SaveGlobal outer(*flow, breakState, continueState);
    while (true) {
        ControlFlowVisitor* top = flow->flow_clone();
        flow->visit(loop.condition, "condition", 1000);
        LOG4("for loop after condition");
        // The body and the updates start from the state after the condition;
        // the condition itself stays with `flow`, which leaves the loop.
        ControlFlowVisitor* inner = flow->flow_clone();
        inner->visit(loop.body, "body");
        inner->flow_merge_global_from(continueState);
        LOG4("for loop before updates");
        inner->setChildName("updates");
        loop.updates.visit_children(*inner, "updates");
        inner->flow_merge(*top);
        if (*inner == *top) break;
        flow->flow_copy(*inner);
    }
    LOG4("for loop exit" << IndentCtl::unindent);
    flow->flow_merge_global_from(breakState);
}

// Each child takes its field position as child index, whatever the order of
// the visits.
template <class S>
void visitForIn(S& loop, Visitor& v) {
    v.setChildName("annotations");
    loop.annotations.visit_children(v, "annotations");
    v.visit(loop.decl, "decl", 0);
    v.visit(loop.collection, "collection", 2);
    ControlFlowVisitor* flow = v.controlFlowVisitor();
    if (flow == nullptr) {
        v.visit(loop.ref, "ref", 1);
        v.visit(loop.body, "body", 3);
        return;
    }
    LOG4("for in loop top" << IndentCtl::indent);
    ControlFlowVisitor::SaveGlobal outer(*flow, breakState, continueState);
    while (true) {
        // Unlike a for loop, each iteration starts from the state the
        // previous one ended with.
        ControlFlowVisitor* top = flow->flow_clone();
        flow->visit(loop.ref, "ref", 1);
        LOG4("for in loop before body");
        flow->visit(loop.body, "body", 3);
        flow->flow_merge_global_from(continueState);
        if (*flow == *top) break;
    }
    LOG4("for loop exit" << IndentCtl::unindent);
    flow->flow_merge_global_from(breakState);
}

// The state is sent before the flow is marked unreachable, so the stored
// state is reachable.
void jumpTo(Visitor& v, cstring state) {
    ControlFlowVisitor* flow = v.controlFlowVisitor();
    if (flow == nullptr) return;
    flow->flow_merge_global_to(state);
    flow->unreachable = true;
}

}  // namespace

void ForStatement::visit_children(Visitor& v, const char*) { visitFor(*this, v); }
void ForStatement::visit_children(Visitor& v, const char*) const { visitFor(*this, v); }

void ForInStatement::visit_children(Visitor& v, const char*) { visitForIn(*this, v); }
void ForInStatement::visit_children(Visitor& v, const char*) const { visitForIn(*this, v); }

void BreakStatement::visit_children(Visitor& v, const char*) { jumpTo(v, breakState); }
void BreakStatement::visit_children(Visitor& v, const char*) const { jumpTo(v, breakState); }

void ContinueStatement::visit_children(Visitor& v, const char*) { jumpTo(v, continueState); }
void ContinueStatement::visit_children(Visitor& v, const char*) const {
    jumpTo(v, continueState);
}

}  // namespace P4::IR
