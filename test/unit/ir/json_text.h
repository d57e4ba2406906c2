#ifndef TEST_UNIT_IR_JSON_TEXT_H_
#define TEST_UNIT_IR_JSON_TEXT_H_

// IR JSON documents of one node, written and read back, for the tests.

#include <sstream>
#include <string>

#include "ir/ir.h"
#include "ir/json_generator.h"
#include "ir/json_loader.h"

namespace P4::Test {

inline std::string write(const IR::Node* node, bool sourceInfo = false) {
    std::ostringstream out;
    JSONGenerator json(out, sourceInfo);
    json.emit(node);
    return out.str();
}

/// The node of a whole document "test.json", built through its "Node_Type"
/// unless a factory is given.
inline const IR::Node* read(const std::string& text, JSONLoader::NodeFactory factory = nullptr) {
    std::istringstream in(text);
    JSONLoader loader(in, "test.json");
    return loader.get_node(factory);
}

}  // namespace P4::Test

#endif  // TEST_UNIT_IR_JSON_TEXT_H_
