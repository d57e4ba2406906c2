#ifndef IR_ANNOTATIONS_H_
#define IR_ANNOTATIONS_H_

#include "ir/ir.h"

namespace P4::IR {

/// Editing of annotation lists. Annotations with the same name count as the
/// same annotation.
class Annotations {
 public:
    Annotations() = delete;

    /// A new list without the "name" annotations.
    static Vector<Annotation> withoutNameAnnotation(const Vector<Annotation>& annotations);
    /// Drops every annotation named like `annot`, then appends it.
    static void addOrReplace(Vector<Annotation>& annotations, const Annotation* annot);
    static void addOrReplace(Vector<Annotation>& annotations, cstring name,
                             const Expression* expr, bool structured = false);
    /// Appends `annot` unless one of that name is there.
    static void addIfNew(Vector<Annotation>& annotations, const Annotation* annot);
    static void addIfNew(Vector<Annotation>& annotations, cstring name, const Expression* expr,
                         bool structured = false);
    /// A copy of the list with a "name" annotation: its own, else `name`.
    static Vector<Annotation> maybeAddNameAnnotation(const Vector<Annotation>& annotations,
                                                     cstring name);
    /// A copy of the list whose only "name" annotation is `name`.
    static Vector<Annotation> setNameAnnotation(const Vector<Annotation>& annotations,
                                                cstring name);
};

}  // namespace P4::IR

#endif  // IR_ANNOTATIONS_H_
