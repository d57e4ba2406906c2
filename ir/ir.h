#ifndef IR_IR_H_
#define IR_IR_H_

// The IR node classes: the hand-written roots and containers, and the
// classes generated from the node-definition files.

#include "ir/id.h"
#include "ir/indexed_vector.h"
#include "ir/ir-generated.h"
#include "ir/namemap.h"
#include "ir/node.h"
#include "ir/vector.h"

#endif  // IR_IR_H_
