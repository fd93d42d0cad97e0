// Object, Function, Array, String, Number, Boolean, Math, Date and the global functions.
#include "swf/avm1/Vm.h"

#include "swf/player/MovieStage.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace swf::avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Args = std::vector<Value>;

// Missing arguments read as undefined, so every builtin can ask for argument i without checking
// how many were passed.
Value arg(const Args& a, std::size_t i)
{
    return i < a.size() ? a[i] : Value();
}

// Primitive receivers give null, so methods that need an object answer their fallback value for
// them.
Object* thisObject(const Value& v)
{
    return v.isObject() ? v.object : nullptr;
}

// Whether a native constructor runs for `new` (this is the fresh object) or as a function.
bool constructing(const Value& thisValue, Object* proto)
{
    // A `new` call is recognised only by its receiver: a plain object whose prototype is this
    // constructor's prototype and that carries an own __constructor__ property.
    return thisValue.isObject() && thisValue.object->kind == Kind::Plain && thisValue.object->proto == proto
        && thisValue.object->own(QStringLiteral("__constructor__"));
}

// Links a constructor and its prototype both ways and publishes it on the global object under
// `name`. Only the prototype link is DontDelete; the global name and the constructor link are
// merely hidden from enumeration.
Object* makeCtor(Vm& vm, const QString& name, NativeFunction fn, Object* proto)
{
    Object* ctor = vm.newFunction(std::move(fn));
    vm.define(ctor, QStringLiteral("prototype"), Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    vm.define(proto, QStringLiteral("constructor"), Value(ctor), PropFlag::DontEnum);
    vm.define(vm.global(), name, Value(ctor), PropFlag::DontEnum);
    return ctor;
}

// Methods that move elements write every slot: the holes they pass become undefined.
void fillHoles(std::vector<Value>& elements)
{
    for (Value& v : elements)
        if (v.isHole())
            v = Value();
}

// A hole read out of an array becomes undefined, so pop and shift never hand a hole to a script.
Value plain(const Value& v)
{
    return v.isHole() ? Value() : v;
}

// Undefined elements print as "undefined" from SWF 7 on and as nothing before: [1, undefined, 2]
// joined with "-" is "1-undefined-2" in SWF 7 but "1--2" in SWF 6.
QString joinArray(Vm& vm, Object* a, const QString& sep)
{
    QString out;
    for (std::size_t i = 0; i < a->elements.size(); ++i) {
        if (i)
            out += sep;
        const Value& v = a->elements[i];
        out += v.isUndefined() ? (vm.version() >= 7 ? QStringLiteral("undefined") : QString()) : vm.toString(v);
    }
    return out;
}

// Substring positions wrap as 32-bit integers, as the player reads them.
double int32Arg(Vm& vm, const Value& v)
{
    // For example 4294967297 reads as 1 and 2147483648 as -2147483648, before any clamping to the
    // string's length.
    return static_cast<double>(vm.toInt32(v));
}

// Listener lists match entries with ==, so undefined and null are one listener; objects
// match by identity only, which keeps scripts (valueOf) out of the search.
bool sameListener(Vm& vm, const Value& a, const Value& b)
{
    if (a.isObject() || b.isObject())
        return Vm::strictEquals(a, b);
    return vm.equals(a, b);
}

// Maps an index that may be negative onto 0..len: NaN gives 0, fractions are cut toward zero,
// negatives count back from len. With len 5: -2 gives 3, -9 gives 0, 2.7 gives 2 and 8 gives 5.
double relIndex(double v, double len)
{
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    if (v < 0)
        return std::max(0.0, len + v);
    return std::min(v, len);
}

// Sort flags of Array.sort and sortOn.
constexpr int kCaseInsensitive = 1, kDescending = 2, kUnique = 4, kReturnIndexes = 8, kNumeric = 16;

// Answers -1, 0 or 1. With NUMERIC a NaN compares equal to everything, since neither < nor > holds
// for it. Otherwise both sides become strings compared by UTF-16 code units, so "10" sorts before
// "9" unless NUMERIC is set.
int compareValues(Vm& vm, const Value& a, const Value& b, int flags)
{
    if (flags & kNumeric) {
        const double x = vm.toNumber(a), y = vm.toNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Undefined sorts last.
    if (a.isUndefined() != b.isUndefined())
        return a.isUndefined() ? 1 : -1;
    QString x = vm.toString(a), y = vm.toString(b);
    if (flags & kCaseInsensitive) {
        x = x.toLower();
        y = y.toLower();
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Sorts positions rather than values, so RETURNINDEXEDARRAY can report where each element came
// from. The values are read from a copy that is pushed as a root for the whole sort and popped on
// both the normal and the exception path, since compare functions and getters run script in
// between.
Value sortArray(Vm& vm, Object* a, const Value& compare, int flags, const QStringList& fields)
{
    std::vector<std::size_t> order(a->elements.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<Value> elements = a->elements;
    vm.pushRoot(&elements);
    // Fields are compared in order and the first one that differs decides. A compare function's
    // result goes through toNumber and is cut to an int, so 0.7 counts as equal. DESCENDING
    // negates whichever result was chosen.
    auto cmp = [&](std::size_t x, std::size_t y) -> int {
        const Value& va = elements[x];
        const Value& vb = elements[y];
        int r = 0;
        if (!fields.isEmpty()) {
            for (const QString& f : fields) {
                r = compareValues(vm, vm.get(va, f), vm.get(vb, f), flags);
                if (r)
                    break;
            }
        } else if (compare.isObject()) {
            r = static_cast<int>(vm.toNumber(vm.call(compare, Value(), {va, vb})));
        } else {
            r = compareValues(vm, va, vb, flags);
        }
        return (flags & kDescending) ? -r : r;
    };
    bool duplicate = false;
    try {
        // stable_sort keeps equal elements in their original order. Any comparison of two
        // different positions that comes out equal marks a duplicate, which is all UNIQUESORT
        // looks at.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            const int r = cmp(x, y);
            if (r == 0 && x != y)
                duplicate = true;
            return r < 0;
        });
    } catch (...) {
        // A script error from a compare function or getter leaves the sort here; the root is
        // popped before rethrowing so pushes and pops stay paired.
        vm.popRoot();
        throw;
    }
    vm.popRoot();
    // A rejected UNIQUESORT answers 0 and leaves the array in its old order, because elements are
    // only written back further down.
    if ((flags & kUnique) && duplicate)
        return Value(0.0);
    // The index array lists original positions in sorted order and leaves the array itself
    // untouched: sorting [30, 10, 20] with NUMERIC gives [1, 2, 0].
    if (flags & kReturnIndexes) {
        std::vector<Value> idx;
        for (std::size_t i : order)
            idx.push_back(Value(static_cast<double>(i)));
        return Value(vm.newArray(std::move(idx)));
    }
    std::vector<Value> sorted;
    for (std::size_t i : order)
        sorted.push_back(elements[i]);
    // Only the order changes; holes are carried to their new places as holes.
    a->elements = std::move(sorted);
    return Value(a);
}


// Reads digits until the first one not valid in the radix and ignores the rest, so "12px" gives 12
// and "px" gives NaN. One leading sign is taken. Radix 0 means none was given: a 0x prefix then
// chooses 16, a leading 0 can choose 8, and everything else is 10.
double parseIntValue(const QString& text, int radix)
{
    QString s = text.trimmed();
    bool neg = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        neg = s[0] == QLatin1Char('-');
        s.remove(0, 1);
    }
    if (radix == 0) {
        if (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X"))) {
            radix = 16;
            s.remove(0, 2);
        } else if (s.size() > 1 && s[0] == QLatin1Char('0') && s.indexOf(QRegularExpression(QStringLiteral("[^0-7]"))) != 1) {
            radix = 8;
        } else {
            radix = 10;
        }
    } else if (radix == 16 && (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X")))) {
        s.remove(0, 2);
    }
    // A radix outside 2..36, such as 1 or 37, gives NaN before any digit is read.
    if (radix < 2 || radix > 36)
        return kNaN;
    double v = 0;
    int digits = 0;
    for (QChar c : s) {
        int d = -1;
        const char16_t u = c.unicode();
        // Letters in either case count from 10, so in radix 36 "z" is 35; a letter at or above the
        // radix stops the scan like any other character.
        if (u >= '0' && u <= '9') d = u - '0';
        else if (u >= 'a' && u <= 'z') d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'Z') d = u - 'A' + 10;
        if (d < 0 || d >= radix)
            break;
        // Accumulating in a double keeps long inputs from wrapping; past 2^53 the low digits are
        // lost to rounding.
        v = v * radix + d;
        ++digits;
    }
    // A sign or prefix with no digit after it, like "-" or "0x", gives NaN rather than 0.
    if (!digits)
        return kNaN;
    return neg ? -v : v;
}

} // namespace

// Works on the UTF-8 bytes: ASCII letters and digits stay, every other byte becomes %XX in upper
// case. A space becomes "%20" and "é" becomes "%C3%A9".
QString escapeUrl(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    QString out;
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += QLatin1Char(static_cast<char>(c));
        else
            out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Collects raw bytes and decodes them as UTF-8 only at the end, so "%C3%A9" turns back into one
// character. A % that is not followed by two characters that read as hex is kept as plain text.
QString unescapeUrl(const QString& s)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('%') && i + 2 < s.size() + 0 && i + 2 <= s.size() - 1 + 0) {
            bool ok = false;
            const int v = s.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(static_cast<char>(v));
                i += 2;
                continue;
            }
        }
        bytes.append(s.mid(i, 1).toUtf8());
    }
    return QString::fromUtf8(bytes);
}

// Builds the core classes in dependency order: the Object and Function prototypes, then the global
// object, then each constructor through makeCtor, which links it to its prototype and to the
// global.
void installCoreBuiltins(Vm& vm)
{
    // The two objects everything else hangs from.
    vm.protoObject = vm.heap().make(Kind::Plain, !vm.caseSensitive());
    vm.protoFunction = vm.heap().make(Kind::Plain, !vm.caseSensitive());
    vm.protoFunction->proto = vm.protoObject;
    Object* global = vm.heap().make(Kind::Plain, !vm.caseSensitive());
    global->proto = nullptr; // _global has no prototype: it has no valueOf or toString
    // The global object is reached through global(); set it before anything is defined.
    vm.setGlobal(global);

    Object* op = vm.protoObject;
    // An object argument passes through, so Object(o) is o itself. A primitive is wrapped by
    // toObject under new or from SWF 6 on. With null or undefined, new answers the fresh receiver
    // and a plain call a new empty object.
    makeCtor(vm, QStringLiteral("Object"), [](Vm& vm, Value self, Args& a) -> Value {
        const Value v = arg(a, 0);
        if (v.isObject())
            return v;
        const bool isNew = constructing(self, vm.protoObject);
        // In SWF 5 movies Object(primitive), called as a plain function, hands the primitive back.
        if (!v.isNullish())
            return isNew || vm.version() >= 6 ? Value(vm.toObject(v)) : v;
        return isNew ? self : Value(vm.newObject());
    }, op);
    // Functions report "[type Function]" and every other object "[object Object]"; nothing else
    // about the receiver is consulted.
    vm.defineMethod(op, QStringLiteral("toString"), [](Vm& vm, Value self, Args&) -> Value {
        Object* o = thisObject(self);
        if (o && o->isFunction())
            return Value(QStringLiteral("[type Function]"));
        (void)vm;
        return Value(QStringLiteral("[object Object]"));
    });
    vm.defineMethod(op, QStringLiteral("toLocaleString"), [](Vm& vm, Value self, Args&) -> Value {
        // Dispatches through the receiver's own toString, so overriding toString changes
        // toLocaleString as well.
        return vm.callMethod(self, QStringLiteral("toString"), {});
    });
    vm.defineMethod(op, QStringLiteral("valueOf"), [](Vm&, Value self, Args&) -> Value { return self; });
    vm.defineMethod(op, QStringLiteral("hasOwnProperty"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* o = thisObject(self);
        if (!o || a.empty())
            return Value(false);
        // The player never reports an empty name as an own property, even once set.
        const QString name = vm.toString(a[0]);
        return Value(!name.isEmpty() && vm.hasOwn(o, name));
    });
    vm.defineMethod(op, QStringLiteral("isPropertyEnumerable"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* o = thisObject(self);
        if (!o)
            return Value(false);
        // Array indexes have no entry in the property table, so for arrays a missing entry falls
        // back to hasOwn; for any other object a missing property is not enumerable.
        Property* p = o->own(vm.key(vm.toString(arg(a, 0))));
        if (!p)
            return Value(o->kind == Kind::Array && vm.hasOwn(o, vm.toString(arg(a, 0))));
        return Value(!(p->flags & PropFlag::DontEnum));
    });
    vm.defineMethod(op, QStringLiteral("isPrototypeOf"), [](Vm&, Value self, Args& a) -> Value {
        Object* o = thisObject(self);
        const Value v = arg(a, 0);
        if (!o || !v.isObject())
            return Value(false);
        // The walk starts at the argument's prototype, so an object is never its own prototype,
        // and stops after 256 links, so a prototype cycle ends with false instead of looping.
        int guard = 0;
        for (Object* p = v.object->proto; p && guard < 256; p = p->proto, ++guard)
            if (p == o)
                return Value(true);
        return Value(false);
    });
    vm.defineMethod(op, QStringLiteral("addProperty"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* o = thisObject(self);
        const QString name = vm.toString(arg(a, 0));
        const Value getter = arg(a, 1), setter = arg(a, 2);
        // The property needs a non-empty name and a getter function; without them nothing is
        // changed and the answer is false.
        if (!o || name.isEmpty() || !getter.isObject() || !getter.object->isFunction())
            return Value(false);
        // Any stored value is cleared so that reads go through the getter; a setter that is not a
        // function is stored as none.
        Property& p = o->ensure(vm.key(name), name);
        p.value = Value();
        p.getter = getter.object;
        p.setter = setter.isObject() && setter.object->isFunction() ? setter.object : nullptr;
        return Value(true);
    });
    vm.defineMethod(op, QStringLiteral("watch"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* o = thisObject(self);
        const Value cb = arg(a, 1);
        if (!o || !cb.isObject() || !cb.object->isFunction())
            return Value(false);
        // The third argument is stored along with the callback, keyed by the same name that
        // lookups use.
        o->watchers.insert(vm.key(vm.toString(arg(a, 0))), Watcher{cb.object, arg(a, 2)});
        return Value(true);
    });
    vm.defineMethod(op, QStringLiteral("unwatch"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* o = thisObject(self);
        // True only when a watcher for that name existed and was removed.
        return Value(o && o->watchers.remove(vm.key(vm.toString(arg(a, 0)))) > 0);
    });
    Object* objectCtor = vm.get(global, QStringLiteral("Object")).object;
    // Binds an exported symbol's character id to a constructor. An unknown export name gives id 0
    // and answers false; a second argument that is not a function drops any earlier binding and
    // still answers true.
    vm.defineMethod(objectCtor, QStringLiteral("registerClass"), [](Vm& vm, Value, Args& a) -> Value {
        const std::uint16_t id = vm.characterByExportName(vm.toString(arg(a, 0)));
        const Value c = arg(a, 1);
        if (!id)
            return Value(false);
        if (c.isObject() && c.object->isFunction())
            vm.registeredClasses[id] = c.object;
        else
            vm.registeredClasses.erase(id);
        return Value(true);
    });

    // Function
    Object* fp = vm.protoFunction;
    // Function() answers its receiver; it never builds a function from text.
    makeCtor(vm, QStringLiteral("Function"), [](Vm&, Value self, Args&) -> Value { return self; }, fp);
    vm.defineMethod(fp, QStringLiteral("call"), [](Vm& vm, Value self, Args& a) -> Value {
        const Value thisArg = arg(a, 0);
        // Everything after the first argument becomes the call's arguments; a null or undefined
        // this is passed on as undefined.
        Args rest(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
        return vm.call(self, thisArg.isNullish() ? Value() : thisArg, std::move(rest));
    });
    vm.defineMethod(fp, QStringLiteral("apply"), [](Vm& vm, Value self, Args& a) -> Value {
        const Value thisArg = arg(a, 0);
        Args rest;
        const Value list = arg(a, 1);
        if (list.isObject()) {
            // Any object with a length works as an argument list, read index by index through get.
            // The count is clamped to 0..4096: a length of 10000 passes 4096 arguments and a
            // negative one passes none.
            const int n = std::clamp(static_cast<int>(vm.toNumber(vm.get(list.object, QStringLiteral("length")))), 0, 4096);
            for (int i = 0; i < n; ++i)
                rest.push_back(vm.get(list.object, QString::number(i)));
        }
        return vm.call(self, thisArg.isNullish() ? Value() : thisArg, std::move(rest));
    });

    // Array
    Object* ap = vm.heap().make(Kind::Array, !vm.caseSensitive());
    ap->proto = op;
    vm.protoArray = ap;
    Object* arrayCtor = makeCtor(vm, QStringLiteral("Array"), [](Vm& vm, Value, Args& a) -> Value {
        // A single number gives that many holes, so new Array(3) has length 3 and no set elements;
        // a fraction such as 2.5 is cut to 2, and a negative number or one of 2^22 or more gives
        // an empty array.
        if (a.size() == 1 && a[0].isNumber()) {
            const double n = a[0].number;
            std::vector<Value> e;
            if (n >= 0 && n < (1 << 22))
                e.resize(static_cast<std::size_t>(n), Value::hole());
            return Value(vm.newArray(std::move(e)));
        }
        // Any other arguments become the elements as given, so new Array("3") is a one-element
        // array holding "3".
        return Value(vm.newArray(a));
    }, ap);
    // These values must equal the k flag constants above, which sortArray and compareValues test.
    vm.define(arrayCtor, QStringLiteral("CASEINSENSITIVE"), Value(1.0), PropFlag::DontEnum);
    vm.define(arrayCtor, QStringLiteral("DESCENDING"), Value(2.0), PropFlag::DontEnum);
    vm.define(arrayCtor, QStringLiteral("UNIQUESORT"), Value(4.0), PropFlag::DontEnum);
    vm.define(arrayCtor, QStringLiteral("RETURNINDEXEDARRAY"), Value(8.0), PropFlag::DontEnum);
    vm.define(arrayCtor, QStringLiteral("NUMERIC"), Value(16.0), PropFlag::DontEnum);
    // The array methods below act only on real arrays; on other receivers most of them answer
    // undefined and change nothing.
    auto arr = [](const Value& self) -> Object* {
        return self.isObject() && self.object->kind == Kind::Array ? self.object : nullptr;
    };
    vm.defineMethod(ap, QStringLiteral("push"), [arr](Vm&, Value self, Args& a) -> Value {
        Object* o = arr(self);
        if (!o)
            return {};
        // Arguments are appended one by one, so an array argument is added as a single element,
        // not spread out.
        for (const Value& v : a)
            o->elements.push_back(v);
        return Value(static_cast<double>(o->elements.size()));
    });
    vm.defineMethod(ap, QStringLiteral("pop"), [arr](Vm&, Value self, Args&) -> Value {
        Object* o = arr(self);
        if (!o || o->elements.empty())
            return {};
        Value v = plain(o->elements.back());
        o->elements.pop_back();
        return v;
    });
    vm.defineMethod(ap, QStringLiteral("shift"), [arr](Vm&, Value self, Args&) -> Value {
        Object* o = arr(self);
        if (!o || o->elements.empty())
            return {};
        Value v = plain(o->elements.front());
        // Erasing the first element moves the rest down one place; holes on the way become
        // undefined.
        o->elements.erase(o->elements.begin());
        fillHoles(o->elements);
        return v;
    });
    vm.defineMethod(ap, QStringLiteral("unshift"), [arr](Vm&, Value self, Args& a) -> Value {
        Object* o = arr(self);
        if (!o)
            return {};
        // Inserted in argument order: unshift(1, 2) on [3] gives [1, 2, 3].
        o->elements.insert(o->elements.begin(), a.begin(), a.end());
        fillHoles(o->elements);
        return Value(static_cast<double>(o->elements.size()));
    });
    vm.defineMethod(ap, QStringLiteral("join"), [arr](Vm& vm, Value self, Args& a) -> Value {
        Object* o = arr(self);
        if (!o)
            return {};
        // An explicit undefined separator also falls back to a comma; any other value is used
        // through toString.
        return Value(joinArray(vm, o, a.empty() || a[0].isUndefined() ? QStringLiteral(",") : vm.toString(a[0])));
    });
    vm.defineMethod(ap, QStringLiteral("toString"), [arr](Vm& vm, Value self, Args&) -> Value {
        Object* o = arr(self);
        return o ? Value(joinArray(vm, o, QStringLiteral(","))) : Value();
    });
    vm.defineMethod(ap, QStringLiteral("reverse"), [arr](Vm&, Value self, Args&) -> Value {
        Object* o = arr(self);
        if (o) {
            // Reversal moves every element, so holes end up as undefined; the receiver itself is
            // returned.
            std::reverse(o->elements.begin(), o->elements.end());
            fillHoles(o->elements);
        }
        return self;
    });
    vm.defineMethod(ap, QStringLiteral("concat"), [arr](Vm& vm, Value self, Args& a) -> Value {
        Object* o = arr(self);
        // A receiver that is not an array starts from no elements. Array arguments are flattened
        // one level and everything else is appended whole: [1].concat([2, [3]], 4) gives [1, 2,
        // [3], 4].
        std::vector<Value> e = o ? o->elements : std::vector<Value>{};
        fillHoles(e);
        for (const Value& v : a) {
            if (v.isObject() && v.object->kind == Kind::Array)
                e.insert(e.end(), v.object->elements.begin(), v.object->elements.end());
            else
                e.push_back(v);
        }
        fillHoles(e);
        return Value(vm.newArray(std::move(e)));
    });
    vm.defineMethod(ap, QStringLiteral("slice"), [arr](Vm& vm, Value self, Args& a) -> Value {
        Object* o = arr(self);
        if (!o)
            return {};
        const double len = static_cast<double>(o->elements.size());
        // Both ends go through relIndex, so on [a, b, c, d] slice(-3, -1) is [b, c]; an end at or
        // before the start gives an empty array.
        const double s = relIndex(a.size() > 0 ? vm.toNumber(a[0]) : 0, len);
        const double e = a.size() > 1 && !a[1].isUndefined() ? relIndex(vm.toNumber(a[1]), len) : len;
        std::vector<Value> out;
        for (double i = s; i < e; ++i)
            out.push_back(o->elements[static_cast<std::size_t>(i)]);
        return Value(vm.newArray(std::move(out)));
    });
    vm.defineMethod(ap, QStringLiteral("splice"), [arr](Vm& vm, Value self, Args& a) -> Value {
        Object* o = arr(self);
        // An undefined start or count leaves the array alone.
        if (!o || a.empty() || a[0].isUndefined() || (a.size() > 1 && a[1].isUndefined()))
            return {};
        // Holes become undefined before anything moves, so both the removed part and what stays
        // hold none.
        fillHoles(o->elements);
        const double len = static_cast<double>(o->elements.size());
        const auto s = static_cast<std::size_t>(relIndex(vm.toNumber(a[0]), len));
        // Without a count everything from the start to the end is removed.
        std::size_t count = o->elements.size() - s;
        if (a.size() > 1) {
            const double c = vm.toNumber(a[1]);
            if (c < 0)
                return {}; // a negative count leaves the array alone too
            // A count larger than what remains is cut to it: splice(1, 10) on four elements
            // removes three. A NaN count removes nothing, and a fraction is cut toward zero.
            count = std::isnan(c) ? 0 : std::min<std::size_t>(count, static_cast<std::size_t>(c));
        }
        std::vector<Value> removed(o->elements.begin() + static_cast<long>(s), o->elements.begin() + static_cast<long>(s + count));
        o->elements.erase(o->elements.begin() + static_cast<long>(s), o->elements.begin() + static_cast<long>(s + count));
        // New elements go in at the start position, after the removal.
        if (a.size() > 2)
            o->elements.insert(o->elements.begin() + static_cast<long>(s), a.begin() + 2, a.end());
        return Value(vm.newArray(std::move(removed)));
    });
    vm.defineMethod(ap, QStringLiteral("sort"), [arr](Vm& vm, Value self, Args& a) -> Value {
        Object* o = arr(self);
        if (!o)
            return {};
        Value cmp;
        int flags = 0;
        // A first argument that is neither a compare function nor flags makes the call answer
        // undefined.
        if (!a.empty() && !a[0].isNumber() && !(a[0].isObject() && a[0].object->isFunction()))
            return {};
        // A function in first place is the compare function and the flags move to the second
        // argument; otherwise the first argument is the flags, so sort(Array.NUMERIC |
        // Array.DESCENDING) passes 18.
        if (!a.empty() && a[0].isObject())
            cmp = a[0];
        const Value f = cmp.isObject() ? arg(a, 1) : arg(a, 0);
        // A fractional flag value is cut to an int; a flag argument that is not a number leaves
        // the flags at 0.
        if (f.isNumber())
            flags = static_cast<int>(f.number);
        return sortArray(vm, o, cmp, flags, {});
    });
    vm.defineMethod(ap, QStringLiteral("sortOn"), [arr](Vm& vm, Value self, Args& a) -> Value {
        Object* o = arr(self);
        if (!o)
            return {};
        QStringList fields;
        const Value f = arg(a, 0);
        // An array argument gives a list of field names compared in order; any other value,
        // undefined included, becomes one name through toString. The same flags apply to every
        // field.
        if (f.isObject() && f.object->kind == Kind::Array) {
            for (const Value& v : f.object->elements)
                fields << vm.toString(v);
        } else {
            fields << vm.toString(f);
        }
        const Value flags = arg(a, 1);
        return sortArray(vm, o, Value(), flags.isNumber() ? static_cast<int>(flags.number) : 0, fields);
    });

    // String
    Object* sp = vm.heap().make(Kind::String, !vm.caseSensitive());
    sp->proto = op;
    sp->primitive = Value(QString());
    vm.protoString = sp;
    Object* stringCtor = makeCtor(vm, QStringLiteral("String"), [](Vm& vm, Value self, Args& a) -> Value {
        const QString s = a.empty() ? QString() : vm.toString(a[0]);
        // Under new the fresh receiver becomes a String wrapper in place; called as a function,
        // String answers the primitive string.
        if (constructing(self, vm.protoString)) {
            self.object->kind = Kind::String;
            self.object->primitive = Value(s);
            return self;
        }
        return Value(s);
    }, sp);
    // A String wrapper gives its stored primitive without running toString; anything else is
    // converted, so these methods also work when borrowed by other objects.
    auto str = [](Vm& vm, const Value& self) -> QString {
        if (self.isObject() && self.object->kind == Kind::String)
            return self.object->primitive.string;
        return vm.toString(self);
    };
    vm.defineMethod(sp, QStringLiteral("toString"), [str](Vm& vm, Value self, Args&) -> Value { return Value(str(vm, self)); });
    vm.defineMethod(sp, QStringLiteral("valueOf"), [str](Vm& vm, Value self, Args&) -> Value { return Value(str(vm, self)); });
    vm.defineMethod(sp, QStringLiteral("charAt"), [str](Vm& vm, Value self, Args& a) -> Value {
        const QString s = str(vm, self);
        const double i = vm.toInt32(arg(a, 0)); // indexes wrap as 32-bit integers
        // An index outside the string gives the empty string.
        if (i < 0 || i >= s.size())
            return Value(QString());
        return Value(QString(s[static_cast<qsizetype>(i)]));
    });
    vm.defineMethod(sp, QStringLiteral("charCodeAt"), [str](Vm& vm, Value self, Args& a) -> Value {
        const QString s = str(vm, self);
        const double i = vm.toInt32(arg(a, 0)); // indexes wrap as 32-bit integers
        if (i >= s.size() && i >= 0 && vm.version() < 6)
            return Value(0.0); // SWF 5 movies read past the end as code 0
        if (i < 0 || i >= s.size())
            return Value(kNaN);
        return Value(static_cast<double>(s[static_cast<qsizetype>(i)].unicode()));
    });
    vm.defineMethod(sp, QStringLiteral("indexOf"), [str](Vm& vm, Value self, Args& a) -> Value {
        const QString s = str(vm, self);
        if (a.empty())
            return {};
        // A start past the end answers -1 even for an empty needle; a negative start searches from
        // the beginning.
        const std::int32_t from = a.size() > 1 ? vm.toInt32(a[1]) : 0; // wraps as a 32-bit integer
        const QString needle = vm.toString(a[0]);
        if (from > s.size())
            return Value(-1.0);
        return Value(static_cast<double>(s.indexOf(needle, std::max<qsizetype>(0, from))));
    });
    vm.defineMethod(sp, QStringLiteral("lastIndexOf"), [str](Vm& vm, Value self, Args& a) -> Value {
        const QString s = str(vm, self);
        if (a.empty())
            return {};
        qsizetype from = s.size();
        if (a.size() > 1 && !a[1].isUndefined()) { // an undefined start searches the whole string
            const double f = vm.toInt32(a[1]); // wraps as a 32-bit integer
            // The start is clamped to -1..length and a match must begin at or before it; a start
            // below zero answers -1 without searching.
            from = static_cast<qsizetype>(std::max(-1.0, std::min(f, static_cast<double>(s.size()))));
        }
        if (from < 0)
            return Value(-1.0);
        return Value(static_cast<double>(s.lastIndexOf(vm.toString(arg(a, 0)), from)));
    });
    vm.defineMethod(sp, QStringLiteral("substr"), [str](Vm& vm, Value self, Args& a) -> Value {
        const QString s = str(vm, self);
        if (a.empty())
            return {}; // without arguments the player answers undefined
        const double len = static_cast<double>(s.size());
        const double start = relIndex(int32Arg(vm, arg(a, 0)), len);
        double count = a.size() > 1 && !a[1].isUndefined() ? int32Arg(vm, a[1]) : len;
        // For example "hello".substr(1, -2): count becomes -2 + 5 = 3, and 1 + 3 is below 5, so
        // the answer is "ell". "hello".substr(-3, 2) starts at 2 and gives "ll".
        if (count < 0) {
            // A negative count is counted back from the end; reaching the end gives nothing.
            count += len;
            if (start + count >= len)
                count = 0;
        }
        if (std::isnan(count) || count < 0)
            count = 0;
        // mid stops at the string's end, so a count longer than what remains just takes the rest.
        return Value(s.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(std::min(count, len))));
    });
    vm.defineMethod(sp, QStringLiteral("substring"), [str](Vm& vm, Value self, Args& a) -> Value {
        const QString s = str(vm, self);
        if (a.empty())
            return {};
        const double len = static_cast<double>(s.size());
        // Unlike slice, negative bounds clamp to 0 and bounds in the wrong order are swapped:
        // "hello".substring(4, 1) is "ell".
        auto clampIndex = [&](double v) { return std::isnan(v) ? 0.0 : std::clamp(std::trunc(v), 0.0, len); };
        double start = clampIndex(int32Arg(vm, arg(a, 0)));
        double end = a.size() > 1 && !a[1].isUndefined() ? clampIndex(int32Arg(vm, a[1])) : len;
        if (start > end)
            std::swap(start, end);
        return Value(s.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start)));
    });
    vm.defineMethod(sp, QStringLiteral("slice"), [str](Vm& vm, Value self, Args& a) -> Value {
        const QString s = str(vm, self);
        if (a.empty())
            return {}; // without arguments the player answers undefined
        const double len = static_cast<double>(s.size());
        const double start = relIndex(int32Arg(vm, arg(a, 0)), len);
        const double end = a.size() > 1 && !a[1].isUndefined() ? relIndex(int32Arg(vm, a[1]), len) : len;
        // Negative bounds count back from the end; an end at or before the start gives "", so
        // "hello".slice(3, 1) is empty where substring would swap.
        if (end <= start)
            return Value(QString());
        return Value(s.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start)));
    });
    vm.defineMethod(sp, QStringLiteral("split"), [str](Vm& vm, Value self, Args& a) -> Value {
        const QString s = str(vm, self);
        std::vector<Value> parts;
        const bool swf5 = vm.version() < 6;
        const bool noSeparator = a.empty() || a[0].isUndefined();
        if (noSeparator && !swf5) {
            parts.push_back(Value(s));
            return Value(vm.newArray(std::move(parts))); // the limit is not looked at
        }
        {
            // SWF 5 movies split at commas without a separator and keep the string whole
            // for an empty one.
            const QString sep = noSeparator ? QStringLiteral(",") : vm.toString(a[0]);
            if (sep.isEmpty() && swf5) {
                parts.push_back(Value(s));
            } else if (sep.isEmpty()) {
                // An empty separator splits into single UTF-16 code units, so a character outside
                // the Basic Multilingual Plane becomes two elements.
                for (QChar c : s)
                    parts.push_back(Value(QString(c)));
            } else {
                // Empty parts are kept: "a,,b" split at "," gives "a", "" and "b".
                for (const QString& p : s.split(sep))
                    parts.push_back(Value(p));
            }
        }
        if (a.size() > 1 && !a[1].isUndefined()) {
            const double limit = vm.toInt32(a[1]); // null counts as 0
            // A limit only shortens: splitting "a,b" with a limit of 10 keeps both parts.
            if (limit < static_cast<double>(parts.size()))
                parts.resize(static_cast<std::size_t>(std::max(0.0, limit))); // a negative limit keeps nothing
        }
        return Value(vm.newArray(std::move(parts)));
    });
    vm.defineMethod(sp, QStringLiteral("toUpperCase"), [str](Vm& vm, Value self, Args&) -> Value { return Value(str(vm, self).toUpper()); });
    vm.defineMethod(sp, QStringLiteral("toLowerCase"), [str](Vm& vm, Value self, Args&) -> Value { return Value(str(vm, self).toLower()); });
    vm.defineMethod(sp, QStringLiteral("concat"), [str](Vm& vm, Value self, Args& a) -> Value {
        QString s = str(vm, self);
        for (const Value& v : a)
            s += vm.toString(v);
        return Value(s);
    });
    vm.defineMethod(stringCtor, QStringLiteral("fromCharCode"), [](Vm& vm, Value, Args& a) -> Value {
        QString s;
        for (const Value& v : a) {
            // Each code is cut to 16 bits, so 65601 (65536 + 65) gives "A".
            const int c = vm.toInt32(v) & 0xFFFF;
            if (!c)
                break; // the player's strings end at a zero
            s += QChar(static_cast<char16_t>(c));
        }
        return Value(s);
    });

    // Number
    Object* np = vm.heap().make(Kind::Number, !vm.caseSensitive());
    np->proto = op;
    np->primitive = Value(0.0);
    vm.protoNumber = np;
    // Number() with no argument is 0 both as a function and under new.
    Object* numberCtor = makeCtor(vm, QStringLiteral("Number"), [](Vm& vm, Value self, Args& a) -> Value {
        const double d = a.empty() ? 0.0 : vm.toNumber(a[0]);
        if (constructing(self, vm.protoNumber)) {
            self.object->kind = Kind::Number;
            self.object->primitive = Value(d);
            return self;
        }
        return Value(d);
    }, np);
    vm.define(numberCtor, QStringLiteral("MAX_VALUE"), Value(std::numeric_limits<double>::max()), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    // MIN_VALUE is the smallest positive subnormal double, about 4.9e-324, not the smallest normal
    // one.
    vm.define(numberCtor, QStringLiteral("MIN_VALUE"), Value(std::numeric_limits<double>::denorm_min()), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    vm.define(numberCtor, QStringLiteral("NaN"), Value(kNaN), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    vm.define(numberCtor, QStringLiteral("POSITIVE_INFINITY"), Value(std::numeric_limits<double>::infinity()), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    vm.define(numberCtor, QStringLiteral("NEGATIVE_INFINITY"), Value(-std::numeric_limits<double>::infinity()), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    auto num = [](Vm& vm, const Value& self) -> double {
        if (self.isObject() && self.object->kind == Kind::Number)
            return self.object->primitive.number;
        return vm.toNumber(self);
    };
    vm.defineMethod(np, QStringLiteral("toString"), [num](Vm& vm, Value self, Args& a) -> Value {
        // The radix defaults to 10 when missing or undefined; any other value is handed to
        // numberToString after toInt32.
        const int radix = a.empty() || a[0].isUndefined() ? 10 : vm.toInt32(a[0]);
        return Value(Vm::numberToString(num(vm, self), radix));
    });
    vm.defineMethod(np, QStringLiteral("valueOf"), [num](Vm& vm, Value self, Args&) -> Value { return Value(num(vm, self)); });

    // Boolean
    Object* bp = vm.heap().make(Kind::Boolean, !vm.caseSensitive());
    bp->proto = op;
    bp->primitive = Value(false);
    vm.protoBoolean = bp;
    makeCtor(vm, QStringLiteral("Boolean"), [](Vm& vm, Value self, Args& a) -> Value {
        // With no argument the value is false; under new that false is wrapped, while a plain call
        // answers undefined below.
        const bool b = !a.empty() && vm.toBoolean(a[0]);
        if (constructing(self, vm.protoBoolean)) {
            self.object->kind = Kind::Boolean;
            self.object->primitive = Value(b);
            return self;
        }
        if (a.empty())
            return {}; // Boolean() called with nothing answers undefined
        return Value(b);
    }, bp);
    auto boolOf = [](Vm& vm, const Value& self) -> bool {
        if (self.isObject() && self.object->kind == Kind::Boolean)
            return self.object->primitive.boolean;
        return vm.toBoolean(self);
    };
    vm.defineMethod(bp, QStringLiteral("toString"), [boolOf](Vm& vm, Value self, Args&) -> Value {
        return Value(boolOf(vm, self) ? QStringLiteral("true") : QStringLiteral("false"));
    });
    vm.defineMethod(bp, QStringLiteral("valueOf"), [boolOf](Vm& vm, Value self, Args&) -> Value { return Value(boolOf(vm, self)); });

    // Error: message and name live on the prototype until an error sets its own message.
    Object* ep = vm.newObject(op);
    vm.define(ep, QStringLiteral("name"), Value(QStringLiteral("Error")), PropFlag::DontEnum);
    vm.define(ep, QStringLiteral("message"), Value(QStringLiteral("Error")), PropFlag::DontEnum);
    makeCtor(vm, QStringLiteral("Error"), [ep](Vm& vm, Value self, Args& a) -> Value {
        // Called without new, Error answers undefined and makes nothing.
        if (!constructing(self, ep))
            return {};
        // An undefined message sets nothing, so the error keeps the inherited "Error" text.
        if (!a.empty() && !a[0].isUndefined())
            vm.set(self.object, QStringLiteral("message"), a[0]);
        return self;
    }, ep);
    vm.defineMethod(ep, QStringLiteral("toString"), [](Vm& vm, Value self, Args&) -> Value {
        // Answers the message alone, without the name: new Error("x").toString() is "x".
        return self.isObject() ? vm.get(self.object, QStringLiteral("message")) : Value();
    });

    // Math
    Object* math = vm.newObject();
    vm.define(global, QStringLiteral("Math"), Value(math), PropFlag::DontEnum);
    const std::pair<const char*, double> constants[] = {{"E", M_E}, {"LN10", M_LN10}, {"LN2", M_LN2}, {"LOG10E", M_LOG10E},
                                                        {"LOG2E", M_LOG2E}, {"PI", M_PI}, {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2}};
    for (const auto& [name, value] : constants)
        vm.define(math, QString::fromLatin1(name), Value(value), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    // round is floor(x + 0.5), so halves always go up: 2.5 gives 3 and -2.5 gives -2.
    const std::pair<const char*, double (*)(double)> unary[] = {
        {"abs", [](double x) { return std::fabs(x); }}, {"acos", [](double x) { return std::acos(x); }},
        {"asin", [](double x) { return std::asin(x); }}, {"atan", [](double x) { return std::atan(x); }},
        {"ceil", [](double x) { return std::ceil(x); }}, {"cos", [](double x) { return std::cos(x); }},
        {"exp", [](double x) { return std::exp(x); }}, {"floor", [](double x) { return std::floor(x); }},
        {"log", [](double x) { return std::log(x); }}, {"round", [](double x) { return std::floor(x + 0.5); }},
        {"sin", [](double x) { return std::sin(x); }}, {"sqrt", [](double x) { return std::sqrt(x); }},
        {"tan", [](double x) { return std::tan(x); }}};
    for (const auto& [name, f] : unary) {
        // The closure captures its own copy of the function pointer, taken out of the structured
        // binding.
        auto fn = f;
        vm.defineMethod(math, QString::fromLatin1(name), [fn](Vm& vm, Value, Args& a) -> Value {
            if (a.empty())
                return Value(kNaN);
            const double x = vm.toNumber(a[0]);
            // A second argument is still made a number (its valueOf runs); later ones are not.
            if (a.size() > 1)
                vm.toNumber(a[1]);
            return Value(fn(x));
        });
    }
    vm.defineMethod(math, QStringLiteral("atan2"), [](Vm& vm, Value, Args& a) -> Value {
        if (a.size() < 2)
            return Value(kNaN);
        const double x = vm.toNumber(a[0]); // first argument first: valueOf may trace
        const double y = vm.toNumber(a[1]);
        // std::atan2 takes y first, so the script's first argument is the y coordinate:
        // Math.atan2(1, 0) is π/2.
        return Value(std::atan2(x, y));
    });
    vm.defineMethod(math, QStringLiteral("pow"), [](Vm& vm, Value, Args& a) -> Value {
        if (a.empty())
            return Value(kNaN);
        const double x = vm.toNumber(a[0]); // first argument first: valueOf may trace
        const double y = a.size() > 1 ? vm.toNumber(a[1]) : kNaN; // pow(1, NaN) is 1
        return Value(std::pow(x, y));
    });
    vm.defineMethod(math, QStringLiteral("min"), [](Vm& vm, Value, Args& a) -> Value {
        if (a.empty())
            return Value(std::numeric_limits<double>::infinity());
        double r = vm.toNumber(a[0]);
        if (a.size() == 1)
            return Value(kNaN); // one number has no smaller or larger partner
        for (std::size_t i = 1; i < std::min<std::size_t>(a.size(), 2); ++i) { // two arguments at most
            const double x = vm.toNumber(a[i]);
            // A NaN argument wins over any number, so min(1, NaN) is NaN; and since only two
            // arguments are read, min(3, 1, 0) answers 1.
            if (std::isnan(x) || x < r)
                r = x;
        }
        return Value(r);
    });
    vm.defineMethod(math, QStringLiteral("max"), [](Vm& vm, Value, Args& a) -> Value {
        if (a.empty())
            return Value(-std::numeric_limits<double>::infinity());
        double r = vm.toNumber(a[0]);
        if (a.size() == 1)
            return Value(kNaN); // one number has no smaller or larger partner
        for (std::size_t i = 1; i < std::min<std::size_t>(a.size(), 2); ++i) { // two arguments at most
            const double x = vm.toNumber(a[i]);
            // A NaN first argument stays, since 5 > NaN is false: max(NaN, 5) is NaN.
            if (std::isnan(x) || x > r)
                r = x;
        }
        return Value(r);
    });
    vm.defineMethod(math, QStringLiteral("random"), [](Vm& vm, Value, Args& a) -> Value {
        for (std::size_t i = 0; i < std::min<std::size_t>(a.size(), 2); ++i)
            vm.toNumber(a[i]); // like the other functions, up to two arguments become numbers
        // generateDouble gives a value in [0, 1).
        return Value(QRandomGenerator::global()->generateDouble());
    });

    // Global functions.
    vm.defineMethod(global, QStringLiteral("parseInt"), [](Vm& vm, Value, Args& a) -> Value {
        // A missing radix is 0, which lets parseIntValue look at prefixes; a given radix goes
        // through toInt32 first, so 16.9 means 16.
        return Value(parseIntValue(vm.toString(arg(a, 0)), a.size() > 1 ? vm.toInt32(a[1]) : 0));
    });
    vm.defineMethod(global, QStringLiteral("parseFloat"), [](Vm& vm, Value, Args& a) -> Value {
        const QString s = vm.toString(arg(a, 0)).trimmed();
        // Only the longest leading decimal number counts: "3.5e2px" gives 350 and ".5" gives 0.5,
        // while "Infinity" or "e5" give NaN, since the pattern needs a digit first.
        static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
        const auto m = re.match(s);
        return Value(m.hasMatch() ? m.captured(0).toDouble() : kNaN);
    });
    vm.defineMethod(global, QStringLiteral("isNaN"), [](Vm& vm, Value, Args& a) -> Value { return Value(std::isnan(vm.toNumber(arg(a, 0)))); });
    vm.defineMethod(global, QStringLiteral("isFinite"), [](Vm& vm, Value, Args& a) -> Value { return Value(std::isfinite(vm.toNumber(arg(a, 0)))); });
    vm.defineMethod(global, QStringLiteral("escape"), [](Vm& vm, Value, Args& a) -> Value { return Value(escapeUrl(vm.toString(arg(a, 0)))); });
    vm.defineMethod(global, QStringLiteral("unescape"), [](Vm& vm, Value, Args& a) -> Value { return Value(unescapeUrl(vm.toString(arg(a, 0)))); });
    vm.define(global, QStringLiteral("NaN"), Value(kNaN), PropFlag::DontEnum);
    vm.define(global, QStringLiteral("Infinity"), Value(std::numeric_limits<double>::infinity()), PropFlag::DontEnum);
    // Whole milliseconds of the vm clock, rounded down.
    vm.defineMethod(global, QStringLiteral("getTimer"), [](Vm& vm, Value, Args&) -> Value { return Value(std::floor(vm.clockMs())); });
    vm.defineMethod(global, QStringLiteral("ASSetPropFlags"), [](Vm& vm, Value, Args& a) -> Value {
        const Value o = arg(a, 0);
        if (!o.isObject())
            return {};
        // Arguments are the object, the names, the flag bits to set and the bits to clear.
        const int set = vm.toInt32(arg(a, 2));
        const int clear = vm.toInt32(arg(a, 3));
        QStringList names;
        const Value list = arg(a, 1);
        // null as the names means every property; an array gives the names one by one; any other
        // value is read as a comma-separated list, so "a,b" touches a and b.
        const bool all = list.isNull();
        if (list.isObject() && list.object->kind == Kind::Array) {
            for (const Value& v : list.object->elements)
                names << vm.toString(v);
        } else if (!all) {
            names = vm.toString(list).split(QLatin1Char(','));
        }
        for (Property& p : o.object->props) {
            if (all || names.contains(p.name, vm.caseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive))
                p.flags = static_cast<std::uint16_t>((p.flags & ~clear) | set);
        }
        return {};
    });
    // Two call forms: (function, period, args...) and (object, method name, period, args...). A
    // function in first place always takes the first form.
    auto addInterval = [](Vm& vm, Args& a, bool once) -> Value {
        Vm::Interval iv;
        std::size_t next = 0;
        const Value first = arg(a, 0);
        if (first.isObject() && first.object->isFunction()) {
            iv.fn = first;
            next = 1;
        } else if (first.isObject() && a.size() >= 2) {
            iv.fn = first;
            iv.method = vm.toString(a[1]);
            next = 2;
        } else {
            return {};
        }
        if (!once && arg(a, next).isUndefined())
            return {}; // an interval needs a period
        // The period is at least 1 ms, so setInterval(f, 0) gets a period of 1, as does setTimeout
        // without a delay.
        iv.periodMs = std::max(1, vm.toInt32(arg(a, next)));
        // Arguments after the period are passed along; the min keeps the start of the range valid
        // when none follow.
        iv.args.assign(a.begin() + static_cast<long>(std::min(a.size(), next + 1)), a.end());
        // The first firing is due one period after the current vm clock.
        iv.nextDueMs = vm.clockMs() + iv.periodMs;
        iv.once = once;
        // Intervals and timeouts draw ids from one counter and live in one map, so clearInterval
        // and clearTimeout remove either kind.
        const int id = vm.nextInterval++;
        vm.intervals.emplace(id, std::move(iv));
        return Value(static_cast<double>(id));
    };
    vm.defineMethod(global, QStringLiteral("setInterval"), [addInterval](Vm& vm, Value, Args& a) -> Value { return addInterval(vm, a, false); });
    vm.defineMethod(global, QStringLiteral("clearInterval"), [](Vm& vm, Value, Args& a) -> Value {
        vm.intervals.erase(vm.toInt32(arg(a, 0)));
        return {};
    });
    vm.defineMethod(global, QStringLiteral("setTimeout"), [addInterval](Vm& vm, Value, Args& a) -> Value { return addInterval(vm, a, true); });
    vm.defineMethod(global, QStringLiteral("clearTimeout"), [](Vm& vm, Value, Args& a) -> Value {
        vm.intervals.erase(vm.toInt32(arg(a, 0)));
        return {};
    });

    // AsBroadcaster
    Object* bc = vm.newFunction([](Vm&, Value self, Args&) -> Value { return self; });
    vm.define(global, QStringLiteral("AsBroadcaster"), Value(bc), PropFlag::DontEnum);
    vm.defineMethod(bc, QStringLiteral("broadcastMessage"), [](Vm& vm, Value self, Args& a) -> Value {
        if (!self.isObject() || a.empty())
            return {};
        const Value list = vm.get(self.object, QStringLiteral("_listeners"));
        if (!list.isObject())
            return {};
        const QString event = vm.toString(a[0]);
        Args rest(a.begin() + 1, a.end());
        // Only a real array counts, and it is copied first, so listeners added or removed by a
        // handler take effect from the next broadcast.
        const std::vector<Value> listeners = list.object->kind == Kind::Array ? list.object->elements : std::vector<Value>{};
        for (const Value& l : listeners) {
            if (event.isEmpty())
                vm.call(l, Value(), rest); // an empty name calls the listener itself, as CallMethod does
            else
                vm.callMethod(l, event, rest);
        }
        // The answer tells whether there were listeners, not whether any of them handled the
        // event.
        return Value(!listeners.empty());
    });
    vm.defineMethod(bc, QStringLiteral("addListener"), [](Vm& vm, Value self, Args& a) -> Value {
        if (!self.isObject())
            return {};
        const Value list = vm.get(self.object, QStringLiteral("_listeners"));
        if (!list.isObject() || list.object->kind != Kind::Array)
            return Value(false);
        auto& e = list.object->elements;
        // An equal entry is removed before appending, so adding a listener twice leaves one entry,
        // moved to the end.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (sameListener(vm, *it, arg(a, 0))) {
                e.erase(it);
                break;
            }
        e.push_back(arg(a, 0));
        return Value(true);
    });
    vm.defineMethod(bc, QStringLiteral("removeListener"), [](Vm& vm, Value self, Args& a) -> Value {
        if (!self.isObject())
            return {};
        const Value list = vm.get(self.object, QStringLiteral("_listeners"));
        if (!list.isObject() || list.object->kind != Kind::Array)
            return Value(false);
        auto& e = list.object->elements;
        // Only the first matching entry is removed.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (sameListener(vm, *it, arg(a, 0))) {
                e.erase(it);
                return Value(true);
            }
        return Value(false);
    });
    vm.defineMethod(bc, QStringLiteral("initialize"), [](Vm& vm, Value, Args& a) -> Value {
        const Value o = arg(a, 0);
        if (!o.isObject())
            return {};
        // The methods are read from the global AsBroadcaster at call time, so replacing them there
        // changes what later initialize calls copy.
        Object* bc = vm.get(vm.global(), QStringLiteral("AsBroadcaster")).object;
        for (const char* m : {"broadcastMessage", "addListener", "removeListener"})
            vm.define(o.object, QString::fromLatin1(m), vm.get(bc, QString::fromLatin1(m)), PropFlag::DontEnum);
        // Each initialize gives the object a new, empty _listeners array, dropping any listeners
        // it had.
        vm.define(o.object, QStringLiteral("_listeners"), Value(vm.newArray()), PropFlag::DontEnum);
        return {};
    });

    // Date: a time value in milliseconds since 1970 (UTC), shown in local time.
    Object* dp = vm.newObject();
    vm.protoDate = dp;
    // No argument is now, one is a time value in ms, two or more are local year, 0-based month,
    // day, hours, minutes, seconds and ms, with the day defaulting to 1 and years 0..99 read as
    // 1900..1999.
    Object* dateCtor = makeCtor(vm, QStringLiteral("Date"), [](Vm& vm, Value self, Args& a) -> Value {
        double t;
        if (a.empty()) {
            t = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
        } else if (a.size() == 1) {
            t = vm.toNumber(a[0]);
        } else {
            double f[7] = {0, 0, 1, 0, 0, 0, 0};
            for (std::size_t i = 0; i < 7 && i < a.size(); ++i)
                f[i] = vm.toNumber(a[i]);
            if (f[0] >= 0 && f[0] < 100)
                f[0] += 1900;
            // Months and days are added to January 1 rather than set, so they roll over: month 12
            // of 2000 is January 2001, and day 0 is the last day of the month before.
            const QDate d = QDate(static_cast<int>(f[0]), 1, 1).addMonths(static_cast<int>(f[1])).addDays(static_cast<qint64>(f[2]) - 1);
            const QDateTime dt(d, QTime(0, 0), Qt::LocalTime);
            // Time fields are added as milliseconds after local midnight, so they roll over too:
            // 25 hours adds one day and one hour.
            t = static_cast<double>(dt.toMSecsSinceEpoch()) + f[3] * 3600000 + f[4] * 60000 + f[5] * 1000 + f[6];
        }
        // Called as a function, Date answers the computed time as a formatted string instead of an
        // object.
        if (!constructing(self, vm.protoDate))
            return Value(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t)).toString(QStringLiteral("ddd MMM d HH:mm:ss 'GMT'tt yyyy")));
        self.object->kind = Kind::Date;
        self.object->primitive = Value(t);
        return self;
    }, dp);
    // A receiver that is not a Date reads as NaN, which the getters below turn into NaN answers.
    auto timeOf = [](const Value& self) -> double {
        return self.isObject() && self.object->kind == Kind::Date ? self.object->primitive.number : kNaN;
    };
    // The same time value seen in local time and in UTC; both go through the one table of getters.
    auto local = [timeOf](const Value& self) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(timeOf(self))); };
    auto utc = [timeOf](const Value& self) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(timeOf(self)), Qt::UTC); };
    vm.defineMethod(dp, QStringLiteral("getTime"), [timeOf](Vm&, Value self, Args&) -> Value { return Value(timeOf(self)); });
    vm.defineMethod(dp, QStringLiteral("valueOf"), [timeOf](Vm&, Value self, Args&) -> Value { return Value(timeOf(self)); });
    struct Getter {
        const char* name;
        int (*f)(const QDateTime&);
    };
    // Month is 0-based and Day counts Sunday as 0: Qt's dayOfWeek runs from 1 (Monday) to 7
    // (Sunday), and % 7 maps 7 to 0.
    const Getter getters[] = {
        {"FullYear", [](const QDateTime& d) { return d.date().year(); }},
        {"Year", [](const QDateTime& d) { return d.date().year() - 1900; }},
        {"Month", [](const QDateTime& d) { return d.date().month() - 1; }},
        {"Date", [](const QDateTime& d) { return d.date().day(); }},
        {"Day", [](const QDateTime& d) { return d.date().dayOfWeek() % 7; }},
        {"Hours", [](const QDateTime& d) { return d.time().hour(); }},
        {"Minutes", [](const QDateTime& d) { return d.time().minute(); }},
        {"Seconds", [](const QDateTime& d) { return d.time().second(); }},
        {"Milliseconds", [](const QDateTime& d) { return d.time().msec(); }},
    };
    for (const Getter& g : getters) {
        auto f = g.f;
        vm.defineMethod(dp, QStringLiteral("get") + QString::fromLatin1(g.name), [f, local, timeOf](Vm&, Value self, Args&) -> Value {
            return std::isnan(timeOf(self)) ? Value(kNaN) : Value(static_cast<double>(f(local(self))));
        });
        // getYear has no UTC twin.
        if (QString::fromLatin1(g.name) != QLatin1String("Year"))
            vm.defineMethod(dp, QStringLiteral("getUTC") + QString::fromLatin1(g.name), [f, utc, timeOf](Vm&, Value self, Args&) -> Value {
                return std::isnan(timeOf(self)) ? Value(kNaN) : Value(static_cast<double>(f(utc(self))));
            });
    }
    vm.defineMethod(dp, QStringLiteral("setTime"), [](Vm& vm, Value self, Args& a) -> Value {
        if (!self.isObject())
            return {};
        // Answers the stored time value after the argument goes through toNumber.
        self.object->primitive = Value(vm.toNumber(arg(a, 0)));
        return self.object->primitive;
    });
    vm.defineMethod(dp, QStringLiteral("getTimezoneOffset"), [local](Vm&, Value self, Args&) -> Value {
        // Minutes, positive west of UTC: a zone at UTC+2 gives -120.
        return Value(-local(self).offsetFromUtc() / 60.0);
    });
    vm.defineMethod(dp, QStringLiteral("toString"), [local, timeOf](Vm&, Value self, Args&) -> Value {
        if (std::isnan(timeOf(self)))
            return Value(QStringLiteral("Invalid Date"));
        const QDateTime d = local(self);
        // The zone prints as GMT with a sign and four digits, so an offset of 330 minutes gives
        // GMT+0530, and the year comes last.
        const int off = d.offsetFromUtc() / 60;
        return Value(d.toString(QStringLiteral("ddd MMM d HH:mm:ss")) + QStringLiteral(" GMT%1%2%3 ")
                         .arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                         .arg(std::abs(off) / 60, 2, 10, QLatin1Char('0'))
                         .arg(std::abs(off) % 60, 2, 10, QLatin1Char('0'))
                     + QString::number(d.date().year()));
    });
    // Same field rules as the constructor, but midnight is taken in UTC and the answer is a
    // number, not an object: Date.UTC(2000, 0) is 946684800000.
    vm.defineMethod(dateCtor, QStringLiteral("UTC"), [](Vm& vm, Value, Args& a) -> Value {
        double f[7] = {0, 0, 1, 0, 0, 0, 0};
        for (std::size_t i = 0; i < 7 && i < a.size(); ++i)
            f[i] = vm.toNumber(a[i]);
        if (f[0] >= 0 && f[0] < 100)
            f[0] += 1900;
        const QDate d = QDate(static_cast<int>(f[0]), 1, 1).addMonths(static_cast<int>(f[1])).addDays(static_cast<qint64>(f[2]) - 1);
        const QDateTime dt(d, QTime(0, 0), Qt::UTC);
        return Value(static_cast<double>(dt.toMSecsSinceEpoch()) + f[3] * 3600000 + f[4] * 60000 + f[5] * 1000 + f[6]);
    });
}

} // namespace swf::avm1
