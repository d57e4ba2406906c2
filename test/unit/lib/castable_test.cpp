/*
 * Exercises the run-time type system behind ICastable: type ids, is and isA queries, and casts
 * through to and checkedTo. A small class tree with virtual bases supplies the objects, and the
 * tests query one object through several of its base subobjects. Expected pointers come from
 * static_cast, so a cast that finds the right type but returns an unadjusted address fails.
 */
#include "lib/castable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "lib/dbprint.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

// A small hierarchy shaped like the IR's: interfaces as virtual bases, so
// that casting to them must adjust the pointer.
class IShape : public virtual ICastable {
 public:
    virtual int corners() const = 0;
    DECLARE_TYPEINFO(IShape);
};

class INamed : public virtual ICastable {
 public:
    virtual std::string name() const = 0;
    DECLARE_TYPEINFO(INamed);
};

// Only IShape is named as a base in the type information; IHasDbPrint merely supplies the printed
// form. dbprint calls corners() virtually, so a Circle prints shape#0 while a Square would print
// shape#4.
class Shape : public IShape, public IHasDbPrint {
 public:
    int corners() const override { return 0; }
    void dbprint(std::ostream &out) const override { out << "shape#" << corners(); }
    DECLARE_TYPEINFO(Shape, IShape);
};

// Both bases must be listed in the macro, since queries follow that list: INamed is found directly
// and IShape through Shape.
class Square : public Shape, public INamed {
 public:
    int corners() const override { return 4; }
    std::string name() const override { return "square"; }
    DECLARE_TYPEINFO(Square, Shape, INamed);
};

class Circle : public Shape {
    DECLARE_TYPEINFO(Circle, Shape);
};

// Takes an explicitly chosen id and names no base, so it is unrelated to the shapes.
class Plain : public ICastable {
    DECLARE_TYPEINFO_WITH_TYPEID(Plain, 0xff26fa2667687832ULL);
};

TEST(Castable, ExternalIdsAreDistinctAndMarked) {
    RTTI::TypeId ids[] = {IShape::static_typeId(), INamed::static_typeId(),
                          Shape::static_typeId(), Square::static_typeId(),
                          Circle::static_typeId()};
    // The top byte of these ids is 0xff, so the shift by 56 leaves just that mark.
    for (auto id : ids) EXPECT_EQ(id >> 56, 0xffu) << std::hex << id;
    for (std::size_t i = 0; i < std::size(ids); ++i)
        for (std::size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]);
    EXPECT_EQ(Plain::static_typeId(), 0xff26fa2667687832ULL);
    EXPECT_EQ(Plain().typeId(), 0xff26fa2667687832ULL);
    // The first argument becomes the top byte and the second fills the low part: 33 is 0x21.
    EXPECT_EQ(RTTI::withTopByte(1, 33), 0x0100000000000021ULL);
}

TEST(Castable, IsAAndCastsFollowTheHierarchy) {
    Square square;
    const ICastable &obj = square;
    EXPECT_EQ(obj.typeId(), Square::static_typeId());
    EXPECT_TRUE(obj.is<Square>());
    EXPECT_TRUE(obj.is<Shape>());
    EXPECT_TRUE(obj.is<IShape>());
    EXPECT_TRUE(obj.is<INamed>());
    EXPECT_FALSE(obj.is<Circle>());
    // The invalid id matches no type, and the cast with it further down gives null.
    EXPECT_FALSE(obj.isA(RTTI::InvalidTypeId));
    EXPECT_FALSE(obj.isA(Plain::static_typeId()));

    // Casts land on the right subobject, whatever pointer they start from.
    EXPECT_EQ(obj.to<Square>(), &square);
    EXPECT_EQ(obj.to<Shape>(), static_cast<const Shape *>(&square));
    EXPECT_EQ(obj.to<INamed>(), static_cast<const INamed *>(&square));
    EXPECT_EQ(obj.to<INamed>()->name(), "square");
    EXPECT_EQ(obj.to<IShape>()->corners(), 4);
    // Starts from the INamed side, so reaching IShape is a cast across to a sibling branch.
    const ICastable &viaNamed = *static_cast<const INamed *>(&square);
    EXPECT_EQ(viaNamed.to<Square>(), &square);
    EXPECT_EQ(viaNamed.to<IShape>(), static_cast<const IShape *>(&square));
    EXPECT_EQ(obj.to<Circle>(), nullptr);
    EXPECT_EQ(obj.toImpl(RTTI::InvalidTypeId), nullptr);

    Circle circle;
    EXPECT_TRUE(circle.is<Shape>());
    EXPECT_FALSE(circle.is<INamed>());
    EXPECT_EQ(circle.to<INamed>(), nullptr);
    EXPECT_EQ(circle.to<Circle>(), &circle);  // non-const form

    Shape shape;
    EXPECT_FALSE(shape.is<Square>());
    // A null object stays null even though the requested id matches.
    EXPECT_EQ(Shape::TypeInfo::dyn_cast<Shape>(Shape::static_typeId(), nullptr), nullptr);
}

TEST(Castable, CheckedToFailsWithTheObjectAndTargetName) {
    Circle circle;
    const ICastable &obj = circle;
    EXPECT_EQ(obj.checkedTo<Shape>(), static_cast<const Shape *>(&circle));
    try {
        obj.checkedTo<Square>();
        FAIL() << "cast accepted";
    } catch (const Util::CompilerBug &e) {
        // The message combines the object's own dbprint text with the target type's name, which is
        // why Circle appears as shape#0.
        EXPECT_NE(std::string(e.what()).find("Cast failed: shape#0 is not a Square"),
                  std::string::npos)
            << e.what();
    }
    Plain plain;
    // Plain defines no dbprint, yet the failed cast must still end in the same exception type.
    EXPECT_THROW(plain.checkedTo<Shape>(), Util::CompilerBug);
}

}  // namespace
}  // namespace P4
