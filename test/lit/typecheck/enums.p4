// Enumerations, and the bounds and values of serializable enum members.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

enum Plain { A, B }
enum bit<8> U8 { Zero = 0, Max = 255, Over = 256 }
// CHECK-DAG: enums.p4([[# @LINE-1]]): {{.*}}error: Over: Serialized enum constant value 256 is out of bounds of the underlying type bit<8>; the value 256 requires 9 bits but the underlying unsigned type bit<8> only contains 8 bits
enum int<8> S8 { High = 127, TooHigh = 128 }
// CHECK-DAG: enums.p4([[# @LINE-1]]): {{.*}}error: TooHigh: Serialized enum constant value 128 is out of bounds of the underlying type int<8>; the value 128 requires 9 bits but the underlying signed type int<8> only contains 8 bits
enum bit<4> Small { Five = 5, Exact = 4w3 }
type bit<8> T8;
enum T8 OverNew { X = 1 }
// CHECK-DAG: enums.p4([[# @LINE-1]]): {{.*}}error: T8: Illegal type for enum; only bit<> and int<> are allowed; note that type-declared types are not allowed even if they are fixed-size
typedef bool Flag;
enum Flag OverBool { Y = 1 }
// CHECK-DAG: enums.p4([[# @LINE-1]]): {{.*}}error: Flag: Illegal type for enum; only bit<> and int<> are allowed
bit<8> one() { return 1; }
enum bit<8> Called { A = one(), B = 2 }
// CHECK-DAG: enums.p4([[# @LINE-1]]): {{.*}}error: one(): Cannot evaluate initializer to a compile-time constant
// CHECK: errors encountered
