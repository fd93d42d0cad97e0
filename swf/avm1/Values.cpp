// Conversions, comparisons and the property model of the machine.
#include "swf/avm1/Vm.h"

#include "swf/player/MovieStage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace swf::avm1 {

namespace {

// Quiet NaN returned by the conversions below when a value has no numeric reading (from SWF 5 or 7
// on, depending on the case).
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The canonical array index a name stands for, or -1.
long long arrayIndex(const QString& name)
{
    // More than ten characters never names an index, which also keeps the accumulated value well
    // inside long long; an empty name is no index either.
    if (name.isEmpty() || name.size() > 10)
        return -1;
    long long v = 0;
    for (QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        // Plain decimal accumulation: "123" gives 1, then 12, then 123.
        v = v * 10 + (c.unicode() - '0');
    }
    // Only the canonical spelling counts: "0" is index 0, but "01" or "007" return -1 and stay
    // ordinary named properties.
    if (name.size() > 1 && name[0] == QLatin1Char('0'))
        return -1;
    return v;
}

} // namespace

// The mark phase uses an explicit work stack instead of recursion, so long prototype chains or
// nested arrays cannot exhaust the C++ stack. The sweep then frees every object not reached from
// these roots. Any Object* held only by native code, and not listed here, is destroyed.
void Heap::collect(const std::vector<Object*>& roots, const std::vector<const Value*>& valueRoots)
{
    std::vector<Object*> work(roots.begin(), roots.end());
    for (const Value* v : valueRoots)
        if (v->object)
            work.push_back(v->object);
    // Skipping already marked objects keeps the stack small. A duplicate can still be pushed, but
    // the check below discards it.
    auto pushValue = [&](const Value& v) {
        if (v.object && !v.object->marked)
            work.push_back(v.object);
    };
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        // Null entries are expected: fields such as proto, constructorOf, superThis and superProto
        // are pushed without testing them.
        if (!o || o->marked)
            continue;
        // The object is marked before its children are pushed, so reference cycles end here the
        // second time round.
        o->marked = true;
        if (o->proto)
            work.push_back(o->proto);
        for (const Property& p : o->props) {
            pushValue(p.value);
            if (p.getter)
                work.push_back(p.getter);
            if (p.setter)
                work.push_back(p.setter);
        }
        for (const Watcher& w : o->watchers) {
            work.push_back(w.callback);
            pushValue(w.userData);
        }
        // A script function keeps its captured scope chain and its target clip alive.
        if (o->script) {
            for (Object* s : o->script->scopes)
                work.push_back(s);
            work.push_back(o->script->target);
        }
        work.push_back(o->constructorOf);
        for (const Value& v : o->elements)
            pushValue(v);
        pushValue(o->primitive);
        work.push_back(o->superThis);
        work.push_back(o->superProto);
        for (Object* l : o->listeners)
            work.push_back(l);
        for (const Value& v : o->extra)
            pushValue(v);
    }
    // Sweep: survivors move into a new vector and have their mark cleared for the next collection.
    // Unmarked objects are destroyed when the old vector is replaced.
    std::vector<std::unique_ptr<Object>> kept;
    kept.reserve(objects_.size());
    for (auto& o : objects_) {
        if (o->marked) {
            o->marked = false;
            kept.push_back(std::move(o));
        }
    }
    objects_ = std::move(kept);
    // Resets the allocation count that frameEnded compares against its threshold before it calls
    // markAndSweep again.
    sinceCollect_ = 0;
}

// ---------------------------------------------------------------------------------------

Object* Vm::newObject(Object* proto)
{
    // A null proto falls back to protoObject, so a plain object gets Object.prototype unless a
    // caller passes another prototype.
    Object* o = heap_.make(Kind::Plain, !caseSensitive());
    o->proto = proto ? proto : protoObject;
    return o;
}

// The elements are moved in as given. Hole values stay holes, so a sparse literal keeps its gaps.
Object* Vm::newArray(std::vector<Value> elements)
{
    Object* o = heap_.make(Kind::Array, !caseSensitive());
    o->proto = protoArray;
    o->elements = std::move(elements);
    return o;
}

// The length argument is accepted but not stored anywhere.
Object* Vm::newFunction(NativeFunction fn, int length)
{
    Object* o = heap_.make(Kind::Function, !caseSensitive());
    o->proto = protoFunction;
    o->native = std::move(fn);
    (void)length;
    return o;
}

// The wrapped text lives in primitive, which is where get reads the "length" of a String object.
Object* Vm::newString(const QString& s)
{
    Object* o = heap_.make(Kind::String, !caseSensitive());
    o->proto = protoString;
    o->primitive = Value(s);
    return o;
}

// Integers with magnitude below 1e15 print through long long: 42.0 gives "42". Anything else uses
// 15 significant digits, with the exponent tidied: 1.5e-7 prints "1.5e-07" and becomes "1.5e-7",
// and 1e15 becomes "1e+15".
QString Vm::numberToString(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero also compares equal to 0, so it prints "0" rather than "-0".
    if (d == 0)
        return QStringLiteral("0");
    if (std::abs(d) < 1e15 && d == std::floor(d))
        return QString::number(static_cast<long long>(d));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        // %g always writes a sign after the 'e', so exp[0] is '+' or '-'. Leading zeros of the
        // digits are then removed, leaving at least one digit.
        const QChar sign = exp[0];
        exp = exp.mid(1);
        while (exp.size() > 1 && exp[0] == QLatin1Char('0'))
            exp.remove(0, 1);
        s = mant + QLatin1Char('e') + sign + exp;
    }
    return s;
}

// Only integers are converted: the cast truncates toward zero. For example, 255 in radix 16 gives
// "ff", and -10.7 in radix 2 gives v = -10, which prints "-1010". Radix 10, a radix outside 2–36,
// NaN and infinities all use the decimal form.
QString Vm::numberToString(double d, int radix)
{
    if (radix == 10 || radix < 2 || radix > 36 || std::isnan(d) || std::isinf(d))
        return numberToString(d);
    long long v = static_cast<long long>(d);
    const bool neg = v < 0;
    unsigned long long u = neg ? static_cast<unsigned long long>(-v) : static_cast<unsigned long long>(v);
    QString s;
    do {
        const int digit = static_cast<int>(u % static_cast<unsigned>(radix));
        s.prepend(QLatin1Char(static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10)));
        u /= static_cast<unsigned>(radix);
    } while (u);
    return neg ? QLatin1Char('-') + s : s;
}

// Clips and text fields become their dotted target path without any script call. Other objects try
// valueOf then toString, or the reverse when a string is wanted. The first result that is not an
// object wins. If neither method yields one, a fixed "[type ...]" string is returned, so the
// result is never an object.
Value Vm::toPrimitive(const Value& v, bool hintString)
{
    if (v.type != Type::Object)
        return v;
    Object* o = v.object;
    if (o->kind == Kind::Clip || o->kind == Kind::TextField)
        return Value(targetPath(o, false));
    // Dates always prefer toString, whatever hint the caller passed.
    if (o->kind == Kind::Date)
        hintString = true;
    const QString first = hintString ? QStringLiteral("toString") : QStringLiteral("valueOf");
    const QString second = hintString ? QStringLiteral("valueOf") : QStringLiteral("toString");
    for (const QString& name : {first, second}) {
        const Value fn = get(o, name);
        if (fn.isObject() && fn.object->isFunction()) {
            const Value r = call(fn, v, {});
            if (!r.isObject())
                return r;
        }
    }
    if (o->isFunction())
        return Value(QStringLiteral("[type Function]"));
    return Value(QStringLiteral("[type Object]"));
}

// version_ is the movie's SWF version, and several cases below change with it.
double Vm::toNumber(const Value& v)
{
    switch (v.type) {
    case Type::Undefined:
    case Type::Null:
        // Undefined and null give NaN from SWF 7 on, and 0 before that.
        return version_ >= 7 ? kNaN : 0.0;
    case Type::Boolean:
        return v.boolean ? 1 : 0;
    case Type::Number:
        return v.number;
    case Type::String: {
        const QString s = v.string;
        if (s.isEmpty())
            return version_ >= 5 ? kNaN : 0.0;
        // Only leading space, tab, LF and CR are skipped. Trailing whitespace is kept, so "5 "
        // fails the full-match pattern below and gives NaN from SWF 5 on.
        int i = 0;
        while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t') || s[i] == QLatin1Char('\n')
                                || s[i] == QLatin1Char('\r')))
            ++i;
        QString t = s.mid(i);
        // Hex is read and then cut to int32: "0x1F" gives 31, and "0xFFFFFFFF" gives -1. A digit
        // string that does not parse, such as "0xZ", gives NaN. A sign before "0x" is not handled
        // here, so "-0x10" reaches the decimal pattern and gives NaN.
        if (version_ >= 5 && t.size() > 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
            bool ok = false;
            const qlonglong h = t.mid(2).toLongLong(&ok, 16);
            return ok ? static_cast<double>(static_cast<std::int32_t>(h)) : kNaN;
        }
        if (t.isEmpty())
            return version_ >= 5 ? kNaN : 0.0;
        // In SWF 4, "12abc" gives 12, "abc" gives 0 and "1e2x" gives 100.
        if (version_ < 5) {
            // SWF 4 reads the decimal number the string starts with, 0 when there is none.
            static const QRegularExpression prefix(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
            const QRegularExpressionMatch m = prefix.match(t);
            return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
        }
        // A leading zero makes octal when every digit is one.
        if (version_ >= 5 && t.size() > 1) {
            const bool neg = t[0] == QLatin1Char('-');
            const QString body = (neg || t[0] == QLatin1Char('+')) ? t.mid(1) : t;
            static const QRegularExpression octal(QStringLiteral("^0[0-7]+$"));
            if (octal.match(body).hasMatch()) {
                bool ok = false;
                const qlonglong v = body.toLongLong(&ok, 8);
                if (ok)
                    return static_cast<double>(static_cast<std::int32_t>(neg ? -v : v));
            }
        }
        // Digits, a point, an exponent; nothing else (no "Infinity" words).
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        // Examples: "1e3" gives 1000, ".5" gives 0.5, "5." gives 5, and "Infinity" gives NaN.
        if (!number.match(t).hasMatch())
            return version_ >= 5 ? kNaN : 0.0;
        return t.toDouble();
    }
    case Type::Object:
        // A clip's path string would never parse as a number, so clips give NaN directly without
        // building the path.
        if (v.object->kind == Kind::Clip)
            return kNaN;
        // Other objects go through toPrimitive with its default hint; a Date still prefers
        // toString there.
        return toNumber(toPrimitive(v));
    }
    return kNaN;
}

// Strings pass through unchanged, and numbers use numberToString, so 1e21 gives "1e+21".
QString Vm::toString(const Value& v)
{
    switch (v.type) {
    case Type::Undefined:
        // Undefined prints as an empty string before SWF 7.
        return version_ >= 7 ? QStringLiteral("undefined") : QString();
    case Type::Null:
        return QStringLiteral("null");
    case Type::Boolean:
        return v.boolean ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Number:
        return numberToString(v.number);
    case Type::String:
        return v.string;
    case Type::Object: {
        const Value p = toPrimitive(v, true);
        if (p.isObject())
            return QStringLiteral("[type Object]");
        // A method that returns undefined gives "undefined" in every version, unlike a plain
        // undefined value before SWF 7.
        if (p.isUndefined())
            return QStringLiteral("undefined");
        return toString(p);
    }
    }
    return {};
}

// From SWF 7 on, any non-empty string is true, including "0". Earlier versions go through
// toNumber: "0" and "abc" are false, and "1" is true. The const_cast exists only because toNumber
// is not const.
bool Vm::toBoolean(const Value& v) const
{
    switch (v.type) {
    case Type::Undefined:
    case Type::Null:
        return false;
    case Type::Boolean:
        return v.boolean;
    case Type::Number:
        return v.number != 0 && !std::isnan(v.number);
    case Type::String: {
        if (version_ >= 7)
            return !v.string.isEmpty();
        const double d = const_cast<Vm*>(this)->toNumber(v);
        return d != 0 && !std::isnan(d);
    }
    case Type::Object:
        return true;
    }
    return false;
}

// Wraps modulo 2^32 after truncation. For example, 4294967297 gives 1, -1 gives fmod -1 plus 2^32
// = 4294967295, which reads back as -1, and 2147483648 gives -2147483648. NaN and infinities give
// 0.
std::int32_t Vm::toInt32(const Value& v)
{
    const double d = toNumber(v);
    if (std::isnan(d) || std::isinf(d))
        return 0;
    const double m = std::fmod(std::trunc(d), 4294967296.0);
    const double u = m < 0 ? m + 4294967296.0 : m;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
}

// Each primitive conversion makes a fresh wrapper object, so converting the same string twice
// yields two distinct objects. Undefined and null give nullptr, which callers must check.
Object* Vm::toObject(const Value& v)
{
    switch (v.type) {
    case Type::Object:
        return v.object;
    case Type::String:
        return newString(v.string);
    case Type::Number: {
        Object* o = heap_.make(Kind::Number, !caseSensitive());
        o->proto = protoNumber;
        o->primitive = v;
        return o;
    }
    case Type::Boolean: {
        Object* o = heap_.make(Kind::Boolean, !caseSensitive());
        o->proto = protoBoolean;
        o->primitive = v;
        return o;
    }
    default:
        return nullptr;
    }
}

// Button clips (proto protoButton) and text fields report "object". A clip whose proto was
// replaced by a registered class still reports "movieclip".
QString Vm::typeOf(const Value& v)
{
    switch (v.type) {
    case Type::Undefined: return QStringLiteral("undefined");
    case Type::Null: return QStringLiteral("null");
    case Type::Boolean: return QStringLiteral("boolean");
    case Type::Number: return QStringLiteral("number");
    case Type::String: return QStringLiteral("string");
    case Type::Object:
        if (v.object->kind == Kind::Clip && v.object->proto != protoButton)
            return QStringLiteral("movieclip");
        if (v.object->isFunction())
            return QStringLiteral("function");
        return QStringLiteral("object");
    }
    return {};
}

// Values of different types are never equal. NaN differs from itself here, and objects compare by
// identity.
bool Vm::strictEquals(const Value& a, const Value& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Type::Undefined:
    case Type::Null: return true;
    case Type::Boolean: return a.boolean == b.boolean;
    case Type::Number: return a.number == b.number;
    case Type::String: return a.string == b.string;
    case Type::Object: return a.object == b.object;
    }
    return false;
}

bool Vm::equals(const Value& a, const Value& b)
{
    // The player's == holds two NaN numbers equal (=== does not).
    if (a.isNumber() && b.isNumber())
        return a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
    // After the number case, any two values of one type follow the strict rules, so two distinct
    // objects are unequal.
    if (a.type == b.type)
        return strictEquals(a, b);
    if (a.isNullish() && b.isNullish())
        return true;
    // Exactly one side is undefined or null. A clip, text field or primitive is never equal to it.
    if (a.isNullish() || b.isNullish()) {
        // An object with neither valueOf nor toString (such as _global, which has no
        // prototype) has no primitive value: it compares like undefined.
        const Value& o = a.isNullish() ? b : a;
        if (!o.isObject() || o.object->kind == Kind::Clip || o.object->kind == Kind::TextField)
            return false;
        for (const QString& name : {QStringLiteral("valueOf"), QStringLiteral("toString")}) {
            const Value fn = get(o.object, name);
            if (fn.isObject() && fn.object->isFunction())
                return false;
        }
        return true;
    }
    // Strings compare numerically through toNumber: "10" == 10 is true. "" == 0 is false from SWF
    // 5 on, where "" gives NaN, and true in SWF 4, where "" gives 0.
    if (a.isNumber() && b.isString())
        return a.number == toNumber(b);
    if (a.isString() && b.isNumber())
        return toNumber(a) == b.number;
    // Booleans become 1 or 0 and the comparison starts over: true == "1" becomes 1 == "1", which
    // is true.
    if (a.isBoolean())
        return equals(Value(a.boolean ? 1.0 : 0.0), b);
    if (b.isBoolean())
        return equals(a, Value(b.boolean ? 1.0 : 0.0));
    // An object meeting a primitive uses its default-hint primitive.
    if (a.isObject() && !b.isObject()) {
        const Value p = toPrimitive(a);
        return !p.isObject() && equals(p, b);
    }
    if (b.isObject() && !a.isObject()) {
        const Value p = toPrimitive(b);
        return !p.isObject() && equals(a, p);
    }
    return false;
}

// Three-valued: two strings compare by UTF-16 code units, so "10" < "9" is true. Mixed operands
// compare numerically, so 10 < "9" is false. If either side is NaN, the result is undefined
// instead of a boolean.
Value Vm::lessThan(const Value& a, const Value& b)
{
    const Value pa = toPrimitive(a), pb = toPrimitive(b);
    if (pa.isString() && pb.isString())
        return Value(pa.string < pb.string);
    const double x = toNumber(pa), y = toNumber(pb);
    if (std::isnan(x) || std::isnan(y))
        return Value::undefined();
    return Value(x < y);
}

// ---------------------------------------------------------------------------------------

Value Vm::get(const Value& v, const QString& name)
{
    // Primitives borrow their prototype's members without allocating a wrapper. Only a string's
    // length is computed directly, and undefined or null read as undefined.
    if (v.isObject())
        return get(v.object, name);
    if (v.isString()) {
        if (name == QLatin1String("length"))
            return Value(static_cast<double>(v.string.size()));
        return get(protoString, name);
    }
    if (v.isNumber())
        return get(protoNumber, name);
    if (v.isBoolean())
        return get(protoBoolean, name);
    return {};
}

// Lookup order: clip and text-field special names, array length and elements, String length,
// __proto__, then the prototype chain, capped at 256 links because __proto__ can be set to form a
// cycle.
Value Vm::get(Object* o, const QString& name)
{
    if (!o)
        return {};
    Value special;
    extern bool clipGetSpecial(Vm&, Object*, const QString&, Value&);
    if ((o->kind == Kind::Clip || o->kind == Kind::TextField) && clipGetSpecial(*this, o, name, special))
        return special;
    if (o->kind == Kind::Array) {
        if (name == QLatin1String("length"))
            return Value(static_cast<double>(o->elements.size()));
        const long long i = arrayIndex(name);
        // A hole does not count as an element, so the lookup falls through to named properties and
        // prototypes.
        if (i >= 0 && i < static_cast<long long>(o->elements.size()) && !o->elements[static_cast<std::size_t>(i)].isHole())
            return o->elements[static_cast<std::size_t>(i)];
    }
    if (o->kind == Kind::String && name == QLatin1String("length"))
        return Value(static_cast<double>(o->primitive.string.size()));
    // Every own-property lookup uses key(name), never the raw name.
    const QString k = key(name);
    if (k == QLatin1String("__proto__"))
        return o->proto ? Value(o->proto) : Value();
    int guard = 0;
    for (Object* p = o; p && guard < 256; p = p->proto, ++guard) {
        if (Property* prop = p->own(k)) {
            // A property hidden in this version ends the lookup as undefined. It shadows any
            // prototype property of the same name.
            if (prop->flags & PropFlag::hiddenIn(version_))
                return {};
            if (prop->accessor()) {
                if (!prop->getter)
                    return {};
                // The getter runs with the original receiver as this, even when the accessor was
                // found on a prototype.
                return call(Value(prop->getter), Value(o), {});
            }
            return prop->value;
        }
        // Named children are checked only on the receiver, after its own properties and before its
        // prototypes. An own property shadows a child, and a child shadows inherited members.
        if (p == o && o->kind == Kind::Clip) {
            extern Object* clipChild(Vm&, Object*, const QString&);
            if (Object* child = clipChild(*this, o, name))
                return Value(child);
        }
        // A super object forwards the rest of the lookup to the prototype it stands for.
        if (p->kind == Kind::Super)
            return p->superProto ? get(p->superProto, name) : Value();
    }
    return {};
}

// Follows the same order as get, with these differences: version-hidden properties and getterless
// accessors still count as present, String length is not special, and super objects are not
// followed.
bool Vm::has(Object* o, const QString& name)
{
    if (!o)
        return false;
    Value special;
    extern bool clipGetSpecial(Vm&, Object*, const QString&, Value&);
    if ((o->kind == Kind::Clip || o->kind == Kind::TextField) && clipGetSpecial(*this, o, name, special))
        return true;
    if (o->kind == Kind::Array) {
        if (name == QLatin1String("length"))
            return true;
        const long long i = arrayIndex(name);
        if (i >= 0 && i < static_cast<long long>(o->elements.size()) && !o->elements[static_cast<std::size_t>(i)].isHole())
            return true;
    }
    const QString k = key(name);
    int guard = 0;
    for (Object* p = o; p && guard < 256; p = p->proto, ++guard) {
        if (p->own(k))
            return true;
        if (p == o && o->kind == Kind::Clip) {
            extern Object* clipChild(Vm&, Object*, const QString&);
            if (clipChild(*this, o, name))
                return true;
        }
    }
    return false;
}

// Counts only array elements, an existing __proto__ link and own properties. Clip specials,
// children and an array's "length" are not own here.
bool Vm::hasOwn(Object* o, const QString& name)
{
    if (!o)
        return false;
    if (o->kind == Kind::Array) {
        const long long i = arrayIndex(name);
        if (i >= 0 && i < static_cast<long long>(o->elements.size()) && !o->elements[static_cast<std::size_t>(i)].isHole())
            return true;
    }
    if (key(name) == QLatin1String("__proto__"))
        return o->proto != nullptr;
    return o->own(key(name)) != nullptr;
}

// Order: clip specials may consume the write, then __proto__, then array length and elements, then
// watchers, setters and plain properties.
void Vm::set(Object* o, const QString& name, const Value& value)
{
    if (!o)
        return;
    extern bool clipSetSpecial(Vm&, Object*, const QString&, const Value&);
    if ((o->kind == Kind::Clip || o->kind == Kind::TextField) && clipSetSpecial(*this, o, name, value))
        return;
    const QString k = key(name);
    if (k == QLatin1String("__proto__")) {
        // A non-object value clears the chain entirely instead of being ignored.
        o->proto = value.isObject() ? value.object : nullptr;
        return;
    }
    if (o->kind == Kind::Array) {
        // Setting length truncates or pads with holes. A fractional value truncates, so 2.7 keeps
        // two elements. Negative values, NaN and values above maxArrayLength are ignored.
        if (name == QLatin1String("length")) {
            const double n = toNumber(value);
            if (n >= 0 && n <= static_cast<double>(limits_.maxArrayLength))
                o->elements.resize(static_cast<std::size_t>(n), Value::hole());
            return;
        }
        // Writing index 5 on a one-element array grows it to six, with holes at 1–4. Indices at or
        // beyond maxArrayLength become ordinary named properties.
        const long long i = arrayIndex(name);
        if (i >= 0 && static_cast<std::size_t>(i) < limits_.maxArrayLength) {
            if (static_cast<std::size_t>(i) >= o->elements.size())
                o->elements.resize(static_cast<std::size_t>(i) + 1, Value::hole());
            // Storing a hole value writes undefined instead, so the slot becomes a real element.
            o->elements[static_cast<std::size_t>(i)] = value.isHole() ? Value() : value;
            return;
        }
    }
    Value stored = value;
    // Array elements never reach this point, so they are never watched. The callback gets (name,
    // old value, new value, userData), and its return value is what gets stored.
    if (!o->watchers.isEmpty()) {
        const auto w = o->watchers.constFind(k);
        if (w != o->watchers.constEnd() && w->callback) {
            const Watcher watcher = *w;
            o->watchers.remove(k); // a watcher that sets the property does not recurse
            stored = call(Value(watcher.callback), Value(o), {Value(name), get(o, name), value, watcher.userData});
            // The watcher is reinstalled only if the callback did not install one of its own for
            // the same name.
            if (!o->watchers.contains(k))
                o->watchers.insert(k, watcher);
        }
    }
    // A setter along the prototype chain takes the value.
    int guard = 0;
    // Walks the chain for the first property with this key. What it finds decides where the value
    // goes, and the walk ends at the first match.
    for (Object* p = o; p && guard < 256; p = p->proto, ++guard) {
        if (Property* prop = p->own(k)) {
            if (prop->flags & PropFlag::hiddenIn(version_)) {
                // A hidden property is replaced by a plain one.
                if (p == o) {
                    *prop = Property{prop->name, stored, nullptr, nullptr, 0};
                    return;
                }
                break;
            }
            // An accessor anywhere on the chain takes the write, with the original object as this.
            // With no setter, the write is dropped.
            if (prop->accessor()) {
                if (prop->setter)
                    call(Value(prop->setter), Value(o), {stored});
                return;
            }
            // A ReadOnly own property keeps its value without any error.
            if (p == o) {
                if (!(prop->flags & PropFlag::ReadOnly))
                    prop->value = stored;
                return;
            }
            break;
        }
    }
    // Reached when nothing was found, or when a plain or hidden property was inherited. A new own
    // property then shadows it, keeping the name's original spelling.
    o->ensure(k, name).value = stored;
}

// Own properties go first, and DontDelete refuses the removal. Array elements become holes without
// changing length, and inherited properties cannot be removed through an heir.
bool Vm::remove(Object* o, const QString& name)
{
    if (!o)
        return false;
    const QString k = key(name);
    if (Property* p = o->own(k)) {
        if (p->flags & PropFlag::DontDelete)
            return false;
        o->remove(k);
        return true;
    }
    if (o->kind == Kind::Array) {
        const long long i = arrayIndex(name);
        if (i >= 0 && i < static_cast<long long>(o->elements.size()) && !o->elements[static_cast<std::size_t>(i)].isHole()) {
            o->elements[static_cast<std::size_t>(i)] = Value::hole();
            return true;
        }
    }
    return false;
}

// Replaces the flags outright and bypasses clip specials, watchers, setters and ReadOnly. It is
// meant for installing built-in members.
void Vm::define(Object* o, const QString& name, const Value& value, std::uint16_t flags)
{
    Property& p = o->ensure(key(name), name);
    p.value = value;
    p.flags = flags;
}

void Vm::defineMethod(Object* o, const QString& name, NativeFunction fn, int length)
{
    // Methods are non-enumerable, so for..in does not list them.
    define(o, name, Value(newFunction(std::move(fn), length)), PropFlag::DontEnum);
}

// At each chain level, names come in this order: the clip's children, then own properties newest
// first, then array elements from the highest index down. The prototypes follow. For example, [a,
// hole, c] with property x lists "x", "2", "0".
std::vector<QString> Vm::enumerate(Object* o)
{
    std::vector<QString> names;
    QSet<QString> seen;
    int guard = 0;
    for (Object* p = o; p && guard < 256; p = p->proto, ++guard) {
        if (p == o && o->kind == Kind::Clip) {
            extern void clipChildNames(Vm&, Object*, std::vector<QString>&);
            std::vector<QString> children;
            clipChildNames(*this, o, children);
            for (const QString& c : children)
                if (!seen.contains(key(c))) {
                    seen.insert(key(c));
                    names.push_back(c);
                }
        }
        // Newest first, as the reference player lists them.
        for (auto it = p->props.rbegin(); it != p->props.rend(); ++it) {
            // Non-enumerable names still go into seen, so a DontEnum own property hides an
            // enumerable inherited one of the same name.
            const QString k = key(it->name);
            if (seen.contains(k))
                continue;
            seen.insert(k);
            if (!(it->flags & PropFlag::DontEnum))
                names.push_back(it->name);
        }
        // Element names are added after the named properties of the same level, so a property
        // literally named "1" wins over element 1.
        if (p->kind == Kind::Array) {
            for (std::size_t i = p->elements.size(); i-- > 0;) {
                if (p->elements[i].isHole())
                    continue;
                const QString n = QString::number(i);
                if (!seen.contains(n)) {
                    seen.insert(n);
                    names.push_back(n);
                }
            }
        }
    }
    return names;
}

// The walk starts at o->proto, not at o, and compares against ctor.prototype read through get. A
// constructor with no object prototype matches nothing.
bool Vm::instanceOf(Object* o, Object* ctor)
{
    if (!o || !ctor)
        return false;
    const Value protoValue = get(ctor, QStringLiteral("prototype"));
    if (!protoValue.isObject())
        return false;
    int guard = 0;
    for (Object* p = o->proto; p && guard < 256; p = p->proto, ++guard) {
        if (p == protoValue.object)
            return true;
        // Interfaces listed by implements.
        for (const Value& i : p->extra)
            if (i.isObject() && i.object == ctor)
                return true;
    }
    return false;
}

} // namespace swf::avm1
