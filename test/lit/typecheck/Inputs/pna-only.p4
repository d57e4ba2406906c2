#include <pna.p4>
