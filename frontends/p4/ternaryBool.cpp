/*
 * Turns a three-way truth value into text for messages; a value outside the enumeration drops out
 * of the switch.
 */
#include "frontends/p4/ternaryBool.h"

namespace P4 {

cstring toString(const TernaryBool& value) {
    switch (value) {
        case TernaryBool::Yes:
            return "Yes"_cs;
        case TernaryBool::No:
            return "No"_cs;
        case TernaryBool::Maybe:
            return "Maybe"_cs;
    }
    return cstring::empty;
}

}  // namespace P4
