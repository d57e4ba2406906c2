#ifndef TEST_UNIT_FRONTEND_FINAL_STATES_H_
#define TEST_UNIT_FRONTEND_FINAL_STATES_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::Test {

/// The final states every parser gets from the front end's built-ins, so
/// that `accept` and `reject` resolve in programs fresh from the parser.
class AddFinalStates : public Transform {
 public:
    const IR::Node* postorder(IR::P4Parser* parser) override {
        parser->states.push_back(new IR::ParserState(IR::ID(IR::ParserState::accept), nullptr));
        parser->states.push_back(new IR::ParserState(IR::ID(IR::ParserState::reject), nullptr));
        return parser;
    }
};

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_FINAL_STATES_H_
