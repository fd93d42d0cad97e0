#pragma once
// Values of ActionScript 1/2: a small tagged union. Strings are QStrings (shared and
// immutable in use: nothing here changes one in place); objects live in the heap.
#include <QString>

#include <cstdint>

namespace swf::avm1 {

class Object;

enum class Type : std::uint8_t { Undefined, Null, Boolean, Number, String, Object };

struct Value {
    Type type = Type::Undefined;
    bool boolean = false;
    double number = 0;
    QString string;
    Object* object = nullptr;

    Value() = default;
    static Value undefined() { return {}; }
    // An array slot never written (or deleted): reads as undefined, is not enumerated and
    // is not an own property. Only arrays store it.
    static Value hole()
    {
        Value v;
        v.boolean = true;
        return v;
    }
    bool isHole() const { return type == Type::Undefined && boolean; }
    static Value null()
    {
        Value v;
        v.type = Type::Null;
        return v;
    }
    Value(bool b) : type(Type::Boolean), boolean(b) {}
    Value(double d) : type(Type::Number), number(d) {}
    Value(int i) : type(Type::Number), number(i) {}
    Value(const QString& s) : type(Type::String), string(s) {}
    Value(const char* s) : type(Type::String), string(QString::fromUtf8(s)) {}
    Value(Object* o) : type(o ? Type::Object : Type::Null), object(o) {}

    bool isUndefined() const { return type == Type::Undefined; }
    bool isNull() const { return type == Type::Null; }
    bool isNullish() const { return type == Type::Undefined || type == Type::Null; }
    bool isNumber() const { return type == Type::Number; }
    bool isString() const { return type == Type::String; }
    bool isObject() const { return type == Type::Object; }
    bool isBoolean() const { return type == Type::Boolean; }
};

} // namespace swf::avm1
