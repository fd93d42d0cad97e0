// flash.geom.Point: a pair of coordinates with the arithmetic movies use on it.
#include "swf/avm1/Vm.h"

#include <cmath>
#include <limits>

namespace swf::avm1 {

namespace {

using Args = std::vector<Value>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Missing arguments come back as a default-constructed Value, so callers can index past the end of
// the argument list.
Value arg(const Args& a, std::size_t i)
{
    return i < a.size() ? a[i] : Value();
}

// Stores x and y exactly as given, with no number conversion, so clone keeps whatever values the
// source point held.
Object* makePoint(Vm& vm, Object* proto, const Value& x, const Value& y)
{
    Object* p = vm.newObject(proto);
    vm.set(p, QStringLiteral("x"), x);
    vm.set(p, QStringLiteral("y"), y);
    return p;
}

// Reads the named property from any value and converts it with the VM's number rules, so non-Point
// objects with x and y also work.
double coord(Vm& vm, const Value& point, const char* name)
{
    return vm.toNumber(vm.get(point, QString::fromLatin1(name)));
}

} // namespace

// The prototype and constructor are linked both ways before the methods are added, so instanceOf
// checks against ctor succeed for points built here.
void installGeomBuiltins(Vm& vm)
{
    Object* flash = vm.newObject();
    // Movies older than SWF 8 do not see the flash package.
    vm.define(vm.global(), QStringLiteral("flash"), Value(flash), PropFlag::DontEnum | PropFlag::Swf8Up);
    Object* geom = vm.newObject();
    vm.define(flash, QStringLiteral("geom"), Value(geom), PropFlag::DontEnum);

    Object* proto = vm.newObject(vm.protoObject);
    // With no arguments both coordinates are 0. With only one argument, y takes the default Value
    // instead of 0.
    Object* ctor = vm.newFunction([](Vm& vm, Value self, Args& a) -> Value {
        if (!self.isObject())
            return {};
        if (a.empty()) {
            vm.set(self.object, QStringLiteral("x"), Value(0.0));
            vm.set(self.object, QStringLiteral("y"), Value(0.0));
        } else {
            vm.set(self.object, QStringLiteral("x"), a[0]);
            vm.set(self.object, QStringLiteral("y"), arg(a, 1));
        }
        return {};
    });
    vm.define(ctor, QStringLiteral("prototype"), Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    vm.define(proto, QStringLiteral("constructor"), Value(ctor), PropFlag::DontEnum);
    vm.define(geom, QStringLiteral("Point"), Value(ctor), PropFlag::DontEnum);
    // Only equals and distance use this check. The other methods accept any value that has x and
    // y.
    auto isPoint = [ctor](Vm& vm, const Value& v) { return v.isObject() && vm.instanceOf(v.object, ctor); };

    vm.defineMethod(proto, QStringLiteral("toString"), [](Vm& vm, Value self, Args&) -> Value {
        return Value(QStringLiteral("(x=%1, y=%2)")
                         .arg(vm.toString(vm.get(self, QStringLiteral("x"))), vm.toString(vm.get(self, QStringLiteral("y")))));
    });
    // The result always gets the captured Point prototype, whatever prototype self has.
    vm.defineMethod(proto, QStringLiteral("add"), [proto](Vm& vm, Value self, Args& a) -> Value {
        const Value o = arg(a, 0);
        return Value(makePoint(vm, proto, Value(coord(vm, self, "x") + coord(vm, o, "x")),
                               Value(coord(vm, self, "y") + coord(vm, o, "y"))));
    });
    vm.defineMethod(proto, QStringLiteral("subtract"), [proto](Vm& vm, Value self, Args& a) -> Value {
        const Value o = arg(a, 0);
        return Value(makePoint(vm, proto, Value(coord(vm, self, "x") - coord(vm, o, "x")),
                               Value(coord(vm, self, "y") - coord(vm, o, "y"))));
    });
    vm.defineMethod(proto, QStringLiteral("clone"), [proto](Vm& vm, Value self, Args&) -> Value {
        return Value(makePoint(vm, proto, vm.get(self, QStringLiteral("x")), vm.get(self, QStringLiteral("y"))));
    });
    // Compares the raw stored values with the VM's equality. Anything that is not a Point makes
    // the result false without reading its coordinates.
    vm.defineMethod(proto, QStringLiteral("equals"), [isPoint](Vm& vm, Value self, Args& a) -> Value {
        const Value o = arg(a, 0);
        if (!isPoint(vm, o))
            return Value(false);
        return Value(vm.equals(vm.get(self, QStringLiteral("x")), vm.get(o, QStringLiteral("x")))
                     && vm.equals(vm.get(self, QStringLiteral("y")), vm.get(o, QStringLiteral("y"))));
    });
    // Changes self in place and returns nothing. For example, (1,2).offset(3,4) leaves self at
    // (4,6).
    vm.defineMethod(proto, QStringLiteral("offset"), [](Vm& vm, Value self, Args& a) -> Value {
        if (!self.isObject())
            return {};
        vm.set(self.object, QStringLiteral("x"), Value(coord(vm, self, "x") + vm.toNumber(arg(a, 0))));
        vm.set(self.object, QStringLiteral("y"), Value(coord(vm, self, "y") + vm.toNumber(arg(a, 1))));
        return {};
    });
    // Scales the vector to the requested length. For example, (3,4) has length 5, and
    // normalize(10) gives scale 2, so the point becomes (6,8).
    vm.defineMethod(proto, QStringLiteral("normalize"), [](Vm& vm, Value self, Args& a) -> Value {
        if (!self.isObject())
            return {};
        const double x = coord(vm, self, "x"), y = coord(vm, self, "y");
        const double length = std::hypot(x, y);
        // Written as a negation so that a NaN length also returns here, since NaN > 0 is false.
        if (!(length > 0))
            return {}; // nothing to scale: zero or not a number
        const double scale = vm.toNumber(arg(a, 0)) / length;
        vm.set(self.object, QStringLiteral("x"), Value(x * scale));
        vm.set(self.object, QStringLiteral("y"), Value(y * scale));
        return {};
    });
    // length is an accessor property. It is recomputed from x and y on every read rather than
    // stored.
    Property& length = proto->ensure(vm.key(QStringLiteral("length")), QStringLiteral("length"));
    length.flags = PropFlag::DontEnum;
    length.getter = vm.newFunction([](Vm& vm, Value self, Args&) -> Value {
        return Value(std::hypot(coord(vm, self, "x"), coord(vm, self, "y")));
    });

    // Static function on the constructor, so the this value is ignored. It returns a default Value
    // when the first argument is not a Point.
    vm.defineMethod(ctor, QStringLiteral("distance"), [isPoint](Vm& vm, Value, Args& a) -> Value {
        const Value p = arg(a, 0), q = arg(a, 1);
        if (!isPoint(vm, p))
            return {};
        return Value(std::hypot(coord(vm, p, "x") - coord(vm, q, "x"), coord(vm, p, "y") - coord(vm, q, "y")));
    });
    vm.defineMethod(ctor, QStringLiteral("interpolate"), [proto](Vm& vm, Value, Args& a) -> Value {
        const Value p = arg(a, 0), q = arg(a, 1);
        // When the fraction is omitted, f is NaN and both result coordinates become NaN. For
        // example, p=(10,0), q=(0,0) and f=0.25 give x = 0 + (10-0)*0.25 = 2.5. f=1 yields p and
        // f=0 yields q.
        const double f = a.size() > 2 ? vm.toNumber(a[2]) : kNaN;
        const double qx = coord(vm, q, "x"), qy = coord(vm, q, "y");
        return Value(makePoint(vm, proto, Value(qx + (coord(vm, p, "x") - qx) * f), Value(qy + (coord(vm, p, "y") - qy) * f)));
    });
    vm.defineMethod(ctor, QStringLiteral("polar"), [proto](Vm& vm, Value, Args& a) -> Value {
        const double length = vm.toNumber(arg(a, 0));
        // A missing angle makes both coordinates NaN. For example, polar(2, 0) gives (2*cos 0,
        // 2*sin 0) = (2,0).
        const double angle = a.size() > 1 ? vm.toNumber(a[1]) : kNaN;
        return Value(makePoint(vm, proto, Value(length * std::cos(angle)), Value(length * std::sin(angle))));
    });
}

} // namespace swf::avm1
