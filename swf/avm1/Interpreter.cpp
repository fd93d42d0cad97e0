// The byte-code interpreter: one activation per running block or function call.
#include "swf/avm1/Vm.h"

#include "swf/player/MovieStage.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace swf::avm1 {

namespace {

enum class Flow { Normal, Return, Left };

QString fromBytes(const std::string& s, int version)
{
    return version >= 6 ? QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))
                        : QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

struct Interpreter {
    Vm& vm;
    const ActionBlock& block;
    std::vector<Value> stack;
    std::vector<Value> registers;
    std::vector<Value>* sharedRegisters = nullptr;
    std::shared_ptr<std::vector<QString>> pool;
    std::vector<Object*> scopes; // outermost first: closures, activation, with
    Object* target = nullptr;      // the clip variables live on (SetTarget changes it)
    Object* baseTarget = nullptr;  // the clip the block was started on
    Object* activation = nullptr;  // locals of a function call
    Value thisValue;
    bool thisByName = true;        // false in functions that keep this in a register only
    Value returnValue;
    std::uint32_t pc = 0;
    int version = 0;

    // The stack and the register vector are registered as roots with the Vm and released by two
    // pops in the destructor, so Interpreter lifetimes must nest like any other root (last made,
    // first gone).
    Interpreter(Vm& v, const ActionBlock& b) : vm(v), block(b) { vm.pushRoot(&stack); vm.pushRoot(&registers); }
    ~Interpreter()
    {
        vm.popRoot();
        vm.popRoot();
    }

    // Popping an empty stack yields undefined instead of failing, so an action that finds too few
    // operands simply sees undefined for the missing ones.
    Value pop()
    {
        if (stack.empty())
            return {};
        Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    }
    void push(Value v) { stack.push_back(std::move(v)); }
    // When sharedRegisters is set (a function call), every register access goes to that vector and
    // the own registers vector stays unused. An index past the end returns a static scratch value
    // reset to undefined: a read gives undefined, and a write lands in the scratch value and is
    // lost at the next out-of-range access.
    Value& reg(std::size_t i)
    {
        std::vector<Value>& r = sharedRegisters ? *sharedRegisters : registers;
        static Value scratch;
        if (i >= r.size()) {
            scratch = Value();
            return scratch;
        }
        return r[i];
    }

    // -- Variables ------------------------------------------------------------------
    Value lookup(const QString& name, bool* found = nullptr)
    {
        // found starts out true and is cleared only when every place below fails to hold the name.
        if (found)
            *found = true;
        // k serves only to recognise the special names; the scope, clip and global lookups below
        // are given the name as written.
        const QString k = vm.key(name);
        if (k == QLatin1String("this")) {
            if (thisByName)
                return thisValue;
            // There the name means the clip the code runs on (SWF 6 on) or nothing (SWF 5).
            return version >= 6 && target ? Value(target) : Value();
        }
        // SWF 5 movies know no _global: there it is an ordinary, usually unset, name.
        if (k == QLatin1String("_global") && vm.version() >= 6)
            return Value(vm.global());
        // The innermost scope is searched first (with objects, then the activation, then captured
        // closures), then the clip, then _root/_level0, then the globals. A variable named _root
        // on the clip therefore shadows the real root.
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            if (vm.has(*it, name))
                return vm.get(*it, name);
        }
        if (target && vm.has(target, name))
            return vm.get(target, name);
        if (k == QLatin1String("_root") || k == QLatin1String("_level0"))
            return Value(vm.rootObject());
        if (vm.has(vm.global(), name))
            return vm.get(vm.global(), name);
        if (found)
            *found = false;
        return {};
    }

    // The object a dotted or slashed path names from here.
    Value evalPath(const QString& path)
    {
        // An empty path names the current target itself, or undefined when there is none.
        if (path.isEmpty())
            return target ? Value(target) : Value();
        // Slash paths and paths that begin with ".." are resolved by the Vm relative to the
        // target, or relative to the root when there is no target.
        if (path.contains(QLatin1Char('/')) || path.startsWith(QLatin1String("..")))
            return Value(vm.resolvePath(target ? target : vm.rootObject(), path));
        // Only the first dotted part goes through the scope chain; the rest are member reads.
        // Empty parts are skipped, so "a..b" reads as "a.b". A non-object part partway along gives
        // undefined.
        const QStringList parts = path.split(QLatin1Char('.'));
        Value cur = lookup(parts[0]);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (!cur.isObject())
                return {};
            if (parts[i].isEmpty())
                continue;
            cur = vm.get(cur.object, parts[i]);
        }
        return cur;
    }

    // Splits "a/b:c" or "a.b.c" into the path and the last name; false for a plain name.
    static bool splitPath(const QString& name, QString& path, QString& var)
    {
        // A colon takes precedence over dots and slashes: "a/b:c" gives path "a/b" and variable
        // "c", and so does "a.b:c" with path "a.b".
        const int colon = static_cast<int>(name.lastIndexOf(QLatin1Char(':')));
        if (colon >= 0) {
            path = name.left(colon);
            var = name.mid(colon + 1);
            return true;
        }
        const int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
        const int slash = static_cast<int>(name.lastIndexOf(QLatin1Char('/')));
        // The last separator decides. "a/b.c" has its dot after the slash and becomes path "a/b"
        // with variable "c", while "a.b/c" becomes a clip path with an empty variable.
        if (slash >= 0 && slash > dot) {
            // "/a/b" names a clip, not a variable.
            path = name;
            var.clear();
            return true;
        }
        // dot > 0 rather than >= 0, so a name with a leading dot such as ".x" and no other
        // separator counts as a plain name.
        if (dot > 0) {
            path = name.left(dot);
            var = name.mid(dot + 1);
            return true;
        }
        return false;
    }

    // There are three outcomes: a plain name is looked up through the scope chain, a clip path
    // yields the clip itself, and "path:var" or "path.var" reads a member of the resolved base. A
    // base that is not an object gives undefined.
    Value getVariable(const QString& name)
    {
        QString path, var;
        if (!splitPath(name, path, var))
            return lookup(name);
        if (var.isEmpty())
            return evalPath(path);
        const Value base = evalPath(path);
        if (!base.isObject())
            return {};
        return vm.get(base.object, var);
    }

    // A path form whose base is not an object, or that names a clip only (empty variable), assigns
    // nothing. A plain name is written to the innermost scope that already has it. Otherwise it
    // goes to the target clip, never to the globals, and with no target the write is dropped.
    void setVariable(const QString& name, const Value& value)
    {
        QString path, var;
        if (splitPath(name, path, var)) {
            const Value base = evalPath(path);
            if (base.isObject() && !var.isEmpty())
                vm.set(base.object, var, value);
            return;
        }
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            if (vm.has(*it, name)) {
                vm.set(*it, name, value);
                return;
            }
        }
        if (target)
            vm.set(target, name, value);
    }

    // Inside a function the local is always defined on the activation. Outside, with no path, it
    // is written straight to the target clip, and with no target it is dropped.
    void defineLocal(const QString& name, const Value& value)
    {
        // Outside functions a path in the name is followed, as by SetVariable; inside one the
        // whole name is the local's.
        QString path, var;
        if (!activation && splitPath(name, path, var)) {
            setVariable(name, value);
            return;
        }
        if (activation)
            vm.define(activation, name, value, 0);
        else if (target)
            vm.set(target, name, value);
    }

    // -- Functions ------------------------------------------------------------------
    Object* makeFunction(const QString& name, CodeRange body)
    {
        // The function keeps a pointer to this block, so the block must outlive every function
        // made from it. The constant pool is shared, not copied, so the function sees the pool
        // that was in effect when it was defined.
        Object* fn = vm.newFunction({});
        fn->script = std::make_unique<ScriptFunction>();
        fn->script->block = &block;
        fn->script->body = body;
        fn->script->name = name;
        fn->script->constants = pool;
        // SWF 5 functions close over nothing: they see their clip and the globals only.
        if (version >= 6)
            fn->script->scopes = scopes;
        fn->script->target = target;
        // For example, a function defined in a version 4 movie runs with swfVersion 5, which
        // selects version 5 or higher behaviour inside it.
        fn->script->swfVersion = std::max(version, 5); // functions are SWF 5 code even in SWF 4 movies
        // Every script function gets a fresh prototype object whose non-enumerable constructor
        // points back at the function.
        Object* proto = vm.newObject();
        vm.define(proto, QStringLiteral("constructor"), Value(fn), PropFlag::DontEnum);
        vm.define(fn, QStringLiteral("prototype"), Value(proto), PropFlag::DontEnum);
        return fn;
    }

    // This returns the current target as it stands after any SetTarget.
    Object* clipTarget()
    {
        return target;
    }

    // Gives null when there is no target; callers check for null and then do nothing.
    player::Timeline* timeline() { return target ? vm.timelineOf(target) : nullptr; }

    // The play or stop state is set before the jump, and the frame index is handed to the timeline
    // unchanged. Without a timeline nothing happens.
    void gotoFrame(int frame, bool play)
    {
        if (player::Timeline* t = timeline()) {
            if (play)
                t->play();
            else
                t->stop();
            t->gotoFrame(frame);
        }
    }

    // A frame given by number (from 1) or label, possibly "path:frame".
    void gotoFrameValue(const Value& v, bool play, int bias)
    {
        // A "path:frame" string switches to the named clip's timeline, and an unresolved path does
        // nothing. A numeric string counts from 1, with bias added: "3" with bias 0 jumps to index
        // 2. A label jumps directly without the bias. An unknown label or a NaN frame does nothing
        // and leaves the play state unchanged.
        player::Timeline* t = timeline();
        Value frameValue = v;
        if (v.isString()) {
            QString s = v.string;
            const int colon = static_cast<int>(s.lastIndexOf(QLatin1Char(':')));
            if (colon >= 0) {
                const Object* clip = vm.resolvePath(target ? target : vm.rootObject(), s.left(colon));
                t = clip ? vm.timelineOf(clip) : nullptr;
                s = s.mid(colon + 1);
            }
            if (!t)
                return;
            bool ok = false;
            const double n = s.toDouble(&ok);
            if (ok) {
                frameValue = Value(n);
            } else {
                const auto f = t->labelFrame(s.toStdString());
                if (!f)
                    return;
                if (play)
                    t->play();
                else
                    t->stop();
                t->gotoFrame(*f);
                return;
            }
        }
        if (!t)
            return;
        const double n = vm.toNumber(frameValue);
        if (std::isnan(n))
            return;
        if (play)
            t->play();
        else
            t->stop();
        t->gotoFrame(static_cast<int>(n) - 1 + bias);
    }

    // -- Running --------------------------------------------------------------------
    Flow runRange(std::uint32_t start, std::uint32_t end)
    {
        // The loop runs while pc lies in [start, end). A branch out of the range ends the run as
        // Normal with pc at the branch target, which callers such as With and Try inspect.
        pc = start;
        std::size_t skip = 0;
        while (pc >= start && pc < end) {
            // Every action ticks the time check, so any long loop is eventually stopped by a
            // ScriptAbort.
            vm.checkTime();
            // A pc that does not fall on an action's start, such as a branch into the middle of an
            // action, has no entry here and ends the run as Left.
            const std::size_t i = vm.actionAt(block, pc);
            if (i == static_cast<std::size_t>(-1))
                return Flow::Left;
            const Action& a = block.actions[i];
            // pc moves past the action before it is skipped or run, so skipped actions still
            // advance, and branches inside step can overwrite pc.
            pc = a.end();
            if (skip > 0) {
                --skip;
                continue;
            }
            // Action code 0 marks the end of the block, and reaching it ends every enclosing run
            // as Left.
            if (a.code == 0)
                return Flow::Left;
            const Flow f = step(a, skip);
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }

    Value runCall(Object* fn, const Value& thisArg, std::vector<Value>& args, Object* superHome);

    Flow step(const Action& a, std::size_t& skip);
};

// The offset-to-index map is built once per block address on first use and cached in offsets_. For
// duplicate offsets emplace keeps the first index. A block with no actions leaves the map empty,
// so it is rebuilt (to nothing) on every call and every offset misses.
std::size_t Vm::actionAt(const ActionBlock& block, std::uint32_t offset)
{
    auto& map = offsets_[&block];
    if (map.empty()) {
        for (std::size_t i = 0; i < block.actions.size(); ++i)
            map.emplace(block.actions[i].offset, i);
    }
    const auto it = map.find(offset);
    return it == map.end() ? static_cast<std::size_t>(-1) : it->second;
}

// Runs one action. It may move pc, set skip to make runRange pass over the following actions, or
// return Return or Left to unwind the enclosing runs.
Flow Interpreter::step(const Action& a, std::size_t& skip)
{
    using C = ActionCode;
    // The reference player converts the left operand first for Add, Multiply and Less, the
    // right one first for Subtract, Divide and Equals (their valueOf calls show it).
    auto binNum = [&](auto f, bool leftFirst = true) {
        const Value rb = pop();
        const Value rx = pop();
        double x = 0, b = 0;
        if (leftFirst) {
            x = vm.toNumber(rx);
            b = vm.toNumber(rb);
        } else {
            b = vm.toNumber(rb);
            x = vm.toNumber(rx);
        }
        push(Value(static_cast<double>(f(x, b))));
    };
    // The left operand is popped and converted inside the initialiser, before the right one is
    // converted.
    auto binInt = [&](auto f) {
        const Value rb = pop();
        const std::int32_t x = vm.toInt32(pop());
        const std::int32_t b = vm.toInt32(rb);
        push(Value(static_cast<double>(f(x, b))));
    };
    switch (a.code) {
    case 0x04: // NextFrame
        // Stepping forward stops the clip first, so it does not keep playing after the step; the
        // next case steps back the same way.
        if (auto* t = timeline()) {
            t->stop();
            t->nextFrame();
        }
        break;
    case 0x05:
        if (auto* t = timeline()) {
            t->stop();
            t->prevFrame();
        }
        break;
    case 0x06:
        if (auto* t = timeline())
            t->play();
        break;
    case 0x07:
        if (auto* t = timeline())
            t->stop();
        break;
    case 0x08:
        vm.stage().toggleQuality();
        break;
    case 0x09:
        vm.stage().stopSounds();
        break;
    case 0x0A: binNum([](double x, double y) { return x + y; }); break;
    case 0x0B: binNum([](double x, double y) { return x - y; }, false); break;
    case 0x0C: binNum([](double x, double y) { return x * y; }); break;
    // The right operand is converted first. In version 4 movies a zero divisor pushes the string
    // "#ERROR#". From version 5 on, plain IEEE division applies: 1/0 is Infinity and 0/0 is NaN.
    case 0x0D: {
        const double b = vm.toNumber(pop());
        const double x = vm.toNumber(pop());
        if (b == 0 && version < 5)
            push(Value(QStringLiteral("#ERROR#")));
        else
            push(Value(x / b));
        break;
    }
    case 0x0E: { // Equals (numbers)
        const double b = vm.toNumber(pop());
        const double x = vm.toNumber(pop());
        // Version 4 movies have no boolean values, so comparisons and logic results there are the
        // numbers 1 and 0.
        push(version < 5 ? Value(x == b ? 1.0 : 0.0) : Value(x == b));
        break;
    }
    case 0x0F: {
        const Value rb = pop();
        // The right operand is popped first but the left one is converted first.
        const double x = vm.toNumber(pop());
        const double b = vm.toNumber(rb);
        push(version < 5 ? Value(x < b ? 1.0 : 0.0) : Value(x < b));
        break;
    }
    case 0x10: {
        // Both operands are always popped and converted, so there is no short-circuit here. The
        // right operand converts first.
        const bool b = vm.toBoolean(pop());
        const bool x = vm.toBoolean(pop());
        push(version < 5 ? Value((x && b) ? 1.0 : 0.0) : Value(x && b));
        break;
    }
    case 0x11: {
        const bool b = vm.toBoolean(pop());
        const bool x = vm.toBoolean(pop());
        push(version < 5 ? Value((x || b) ? 1.0 : 0.0) : Value(x || b));
        break;
    }
    case 0x12: {
        const bool x = vm.toBoolean(pop());
        push(version < 5 ? Value(x ? 0.0 : 1.0) : Value(!x));
        break;
    }
    case 0x13: {
        // This compares the string forms exactly, code unit by code unit.
        const QString b = vm.toString(pop());
        const QString x = vm.toString(pop());
        push(version < 5 ? Value(x == b ? 1.0 : 0.0) : Value(x == b));
        break;
    }
    case 0x14:
    case 0x31:
        // Length counts UTF-16 code units as QString stores them, so a character outside the BMP
        // counts as 2.
        push(Value(static_cast<double>(vm.toString(pop()).size())));
        break;
    case 0x15:
    case 0x35: { // StringExtract: string, index (from 1), count
        // The pop order is count, then index, then string. For example, "hello" with index 2 and
        // count 3 gives start 1 and "ell". A negative count takes the rest of the string, an index
        // past the end gives an empty string, and an index below 1 is clamped to the first
        // character.
        const int count = vm.toInt32(pop());
        int index = vm.toInt32(pop()) - 1;
        const QString s = vm.toString(pop());
        if (index < 0)
            index = 0;
        push(Value(index >= s.size() ? QString() : s.mid(index, count < 0 ? -1 : count)));
        break;
    }
    case 0x17:
        pop();
        break;
    case 0x18:
        // The value goes through vm.toInt32, so the result is a 32-bit integer and the fraction is
        // dropped.
        push(Value(static_cast<double>(vm.toInt32(pop()))));
        break;
    case 0x1C: {
        const Value name = pop();
        // Slash, colon and dotted names are all accepted here (see getVariable).
        push(getVariable(vm.toString(name)));
        break;
    }
    case 0x1D: {
        const Value value = pop();
        const QString name = vm.toString(pop());
        setVariable(name, value);
        break;
    }
    case 0x20: { // SetTarget2
        // An object value is used directly. An empty string returns to the clip the block began
        // on, and any other path is resolved relative to that starting clip, not to the current
        // target. If the path does not resolve, target becomes null, and later variable writes and
        // timeline actions find no clip.
        const Value v = pop();
        if (v.isObject())
            target = v.object;
        else {
            const QString path = vm.toString(v);
            target = path.isEmpty() ? baseTarget : vm.resolvePath(baseTarget ? baseTarget : vm.rootObject(), path);
        }
        break;
    }
    case 0x21: {
        const QString b = vm.toString(pop());
        const QString x = vm.toString(pop());
        push(Value(x + b));
        break;
    }
    case 0x22: { // GetProperty
        // The index is popped before the clip. An empty target string means the current clip. An
        // index that propertyName does not know yields an empty name, and the result is then
        // undefined.
        const int index = vm.toInt32(pop());
        const Value t = pop();
        Object* clip = t.isObject() ? t.object : (vm.toString(t).isEmpty() ? target : vm.resolvePath(target ? target : vm.rootObject(), vm.toString(t)));
        extern QString propertyName(int);
        const QString name = propertyName(index);
        push(clip && !name.isEmpty() ? vm.get(clip, name) : Value());
        break;
    }
    case 0x23: {
        // The stack holds target, index and value, with value on top. An unresolved clip or an
        // unknown index assigns nothing.
        const Value value = pop();
        const int index = vm.toInt32(pop());
        const Value t = pop();
        Object* clip = t.isObject() ? t.object : (vm.toString(t).isEmpty() ? target : vm.resolvePath(target ? target : vm.rootObject(), vm.toString(t)));
        extern QString propertyName(int);
        const QString name = propertyName(index);
        if (clip && !name.isEmpty())
            vm.set(clip, name, value);
        break;
    }
    case 0x24: { // CloneSprite: source, name, depth
        const Value depth = pop();
        const Value name = pop();
        const Value source = pop();
        Object* src = source.isObject() ? source.object : vm.resolvePath(target ? target : vm.rootObject(), vm.toString(source));
        if (src)
            vm.callMethod(Value(src), QStringLiteral("duplicateMovieClip"), {name, Value(vm.toNumber(depth) - 16384)});
        break;
    }
    case 0x25: {
        const Value t = pop();
        // The target is removed through its own removeMovieClip method, so a clip without that
        // method is left in place.
        Object* clip = t.isObject() ? t.object : vm.resolvePath(target ? target : vm.rootObject(), vm.toString(t));
        if (clip)
            vm.callMethod(Value(clip), QStringLiteral("removeMovieClip"), {});
        break;
    }
    case 0x26: {
        const Value v = pop();
        // undefined is printed by name rather than through toString.
        vm.traceLine(v.isUndefined() ? QStringLiteral("undefined") : vm.toString(v));
        break;
    }
    case 0x27: { // StartDrag: target, lock, constrain [x1 y1 x2 y2]
        const Value t = pop();
        const Value lock = pop();
        // With constrain set, the four bounds are popped as y2, x2, y1, x1 and passed after lock
        // in the order x1, y1, x2, y2.
        const bool constrain = vm.toBoolean(pop());
        std::vector<Value> args{lock};
        if (constrain) {
            const Value y2 = pop(), x2 = pop(), y1 = pop(), x1 = pop();
            args.insert(args.end(), {x1, y1, x2, y2});
        }
        Object* clip = t.isObject() ? t.object : vm.resolvePath(target ? target : vm.rootObject(), vm.toString(t));
        if (clip)
            vm.callMethod(Value(clip), QStringLiteral("startDrag"), args);
        break;
    }
    case 0x28:
        // Ending a drag only clears vm.drag.serial.
        vm.drag.serial = 0;
        break;
    case 0x29: {
        const QString b = vm.toString(pop());
        const QString x = vm.toString(pop());
        // QString ordering compares UTF-16 code units, not locale order; the greater-than case
        // below works the same way.
        push(Value(x < b));
        break;
    }
    case 0x68: {
        const QString b = vm.toString(pop());
        const QString x = vm.toString(pop());
        push(Value(x > b));
        break;
    }
    case 0x2A:
        // The thrown value unwinds every runRange and step until a Try action's catch handler or
        // the caller of the block receives it.
        throw ScriptThrow{pop()};
    case 0x2B: { // CastOp: constructor, object
        const Value o = pop();
        const Value ctor = pop();
        // The object is popped before the constructor. The result is the object itself when it is
        // an instance, and null otherwise.
        push(o.isObject() && ctor.isObject() && vm.instanceOf(o.object, ctor.object) ? o : Value::null());
        break;
    }
    case 0x2C: { // ImplementsOp: constructor, count, interfaces
        const Value ctor = pop();
        // The interface count is clamped to 0..256, and the interfaces are popped even when the
        // constructor is not an object. They are appended to the prototype's extra list.
        const int n = std::clamp(vm.toInt32(pop()), 0, 256);
        std::vector<Value> ifaces;
        for (int i = 0; i < n; ++i)
            ifaces.push_back(pop());
        if (ctor.isObject()) {
            const Value proto = vm.get(ctor.object, QStringLiteral("prototype"));
            if (proto.isObject())
                for (const Value& i : ifaces)
                    proto.object->extra.push_back(i);
        }
        break;
    }
    case 0x30: {
        const int max = vm.toInt32(pop());
        // bounded(max) returns 0..max-1, and a max of zero or below gives 0.
        push(Value(max <= 0 ? 0.0 : static_cast<double>(QRandomGenerator::global()->bounded(max))));
        break;
    }
    case 0x32:
    case 0x36: {
        const QString s = vm.toString(pop());
        // This yields the first UTF-16 code unit, or 0 for an empty string.
        push(Value(s.isEmpty() ? 0.0 : static_cast<double>(s[0].unicode())));
        break;
    }
    case 0x33:
    case 0x37: {
        // Only the low 16 bits are kept: for example, 65 + 65536 gives "A". Code 0 gives an empty
        // string rather than a NUL character.
        const int c = vm.toInt32(pop()) & 0xFFFF;
        push(Value(c == 0 ? QString() : QString(QChar(static_cast<char16_t>(c)))));
        break;
    }
    case 0x34:
        push(Value(vm.clockMs()));
        break;
    case 0x3A: { // Delete: object, name
        // The name is on top, above the object. The result reports whether vm.remove succeeded,
        // and it is false for a non-object.
        const QString name = vm.toString(pop());
        const Value o = pop();
        push(Value(o.isObject() && vm.remove(o.object, name)));
        break;
    }
    case 0x3B: { // Delete2: name in scope
        const QString name = vm.toString(pop());
        bool done = false;
        // Only own properties count. Scopes are tried innermost first, then the clip, then the
        // globals, and the search stops at the first removal that succeeds. An own property that
        // refuses removal lets the search go on outward.
        for (auto it = scopes.rbegin(); it != scopes.rend() && !done; ++it)
            if (vm.hasOwn(*it, name))
                done = vm.remove(*it, name);
        if (!done && target && vm.hasOwn(target, name))
            done = vm.remove(target, name);
        if (!done && vm.hasOwn(vm.global(), name))
            done = vm.remove(vm.global(), name);
        push(Value(done));
        break;
    }
    case 0x3C: {
        const Value value = pop();
        // The value is on top with the name below it.
        defineLocal(vm.toString(pop()), value);
        break;
    }
    case 0x41: {
        const QString name = vm.toString(pop());
        QString path, var;
        // This declares without assigning. An existing own local keeps its value, and on clips a
        // name that is already present, inherited ones included, is left alone.
        if (activation) {
            if (!activation->own(vm.key(name)))
                vm.define(activation, name, Value(), 0);
        } else if (splitPath(name, path, var)) { // a path names the clip to declare on
            const Value base = evalPath(path);
            if (base.isObject() && !var.isEmpty() && !vm.has(base.object, var))
                vm.set(base.object, var, Value());
        } else if (target && !vm.has(target, name)) { // inherited counts as defined
            vm.set(target, name, Value());
        }
        break;
    }
    case 0x3D: { // CallFunction: name, count, args
        const QString name = vm.toString(pop());
        // The count is clamped to 0..4096. The first value popped becomes args[0], and a short
        // stack fills the remaining arguments with undefined.
        const int n = std::clamp(vm.toInt32(pop()), 0, 4096);
        std::vector<Value> args;
        for (int i = 0; i < n; ++i)
            args.push_back(pop());
        const Value fn = getVariable(name);
        // Calling the name super runs the constructor of the prototype above the caller's home. It
        // is given the caller's this, and superProto becomes the home for further super calls.
        if (fn.isObject() && fn.object->kind == Kind::Super) {
            Object* s = fn.object;
            const Value ctor = s->superProto ? vm.get(s->superProto, QStringLiteral("constructor")) : Value();
            push(vm.call(ctor, Value(s->superThis), std::move(args), s->superProto));
            break;
        }
        // A function called by name runs on the clip the script runs on.
        push(vm.call(fn, target ? Value(target) : Value(), std::move(args)));
        break;
    }
    case 0x3E:
        // The value is kept in returnValue; Return then unwinds the nested runRange calls of With
        // and Try up to runBlock.
        returnValue = pop();
        return Flow::Return;
    case 0x3F: {
        const double b = vm.toNumber(pop());
        const double x = vm.toNumber(pop());
        // fmod keeps the dividend's sign: -7 modulo 3 is -1. A zero divisor gives NaN.
        push(Value(std::fmod(x, b)));
        break;
    }
    case 0x40: { // NewObject: name, count, args
        const QString name = vm.toString(pop());
        const int n = std::clamp(vm.toInt32(pop()), 0, 4096);
        std::vector<Value> args;
        for (int i = 0; i < n; ++i)
            args.push_back(pop());
        // The constructor is found by name through getVariable, so paths work; a non-function
        // gives undefined.
        push(vm.construct(getVariable(name), std::move(args)));
        break;
    }
    case 0x53: { // NewMethod: name, object, count, args
        const Value nameValue = pop();
        const Value obj = pop();
        const int n = std::clamp(vm.toInt32(pop()), 0, 4096);
        std::vector<Value> args;
        for (int i = 0; i < n; ++i)
            args.push_back(pop());
        const QString name = vm.toString(nameValue);
        // An empty name means the object itself is the constructor, and otherwise the named member
        // of the object is.
        const Value ctor = name.isEmpty() ? obj : vm.get(obj, name);
        push(vm.construct(ctor, std::move(args)));
        break;
    }
    case 0x42: { // InitArray
        const double count = vm.toNumber(pop());
        // The check also rejects NaN, since !(NaN >= 0) holds. When the count exceeds the stack,
        // only the count is consumed and undefined is pushed. A fractional count is truncated: 2.5
        // builds two elements.
        if (!(count >= 0) || count > static_cast<double>(stack.size())) {
            push(Value()); // an impossible count makes nothing and takes nothing
            break;
        }
        const int n = static_cast<int>(count);
        std::vector<Value> elements;
        // The first value popped, the one pushed last, becomes element 0.
        for (int i = 0; i < n && !stack.empty(); ++i)
            elements.push_back(pop());
        push(Value(vm.newArray(std::move(elements))));
        break;
    }
    case 0x43: { // InitObject
        const double count = vm.toNumber(pop());
        // Each pair takes two stack entries. With 5 entries and a count of 3, 5/2 = 2, so the
        // count is rejected.
        if (!(count >= 0) || count > static_cast<double>(stack.size() / 2)) {
            push(Value()); // an impossible count makes nothing and takes nothing
            break;
        }
        const int n = static_cast<int>(count);
        Object* o = vm.newObject();
        std::vector<std::pair<QString, Value>> pairs;
        for (int i = 0; i < n && !stack.empty(); ++i) {
            // In each pair the value is on top and its name is below it.
            Value v = pop();
            pairs.emplace_back(vm.toString(pop()), v);
        }
        // Pairs are assigned in the order they were pushed, so with a duplicate name the pair
        // pushed last wins.
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
            vm.set(o, it->first, it->second);
        push(Value(o));
        break;
    }
    case 0x44:
        push(Value(vm.typeOf(pop())));
        break;
    case 0x45: {
        const Value v = pop();
        // Only clips have a target path; any other value yields undefined.
        push(v.isObject() && v.object->kind == Kind::Clip ? Value(vm.targetPath(v.object, false)) : Value());
        break;
    }
    case 0x46: { // Enumerate: name
        // null is pushed first as the terminator, and the names are pushed in reverse so that the
        // first enumerated name ends on top. A name that does not lead to an object leaves only
        // the null.
        const Value v = getVariable(vm.toString(pop()));
        push(Value::null());
        if (v.isObject()) {
            const auto names = vm.enumerate(v.object);
            for (auto it = names.rbegin(); it != names.rend(); ++it)
                push(Value(*it));
        }
        break;
    }
    case 0x55: {
        // This is the same as the previous case, except that the object comes from the stack
        // rather than by name.
        const Value v = pop();
        push(Value::null());
        if (v.isObject()) {
            const auto names = vm.enumerate(v.object);
            for (auto it = names.rbegin(); it != names.rend(); ++it)
                push(Value(*it));
        }
        break;
    }
    case 0x47: { // Add2: the right operand converts first, by valueOf alone
        const Value rb = pop();
        const Value ra = pop();
        // What valueOf returns is used even when that is an object (then NaN, or its
        // string beside a string).
        auto primitive = [&](const Value& v) -> Value {
            // Clips are never converted, and dates use the Vm's own toPrimitive. An object with no
            // callable valueOf is returned as it is.
            if (!v.isObject() || v.object->kind == Kind::Clip)
                return v;
            if (v.object->kind == Kind::Date)
                return vm.toPrimitive(v);
            const Value fn = vm.get(v.object, QStringLiteral("valueOf"));
            if (fn.isObject() && fn.object->isFunction())
                return vm.call(fn, v, {});
            return v;
        };
        // If valueOf gave a primitive, that primitive is converted. If it gave the object back, or
        // the operand was not an object or was a clip, the result is NaN. If it gave another
        // object, valueOf is called on the original once more, and the result is NaN if that is
        // still an object.
        auto number = [&](const Value& original, const Value& converted) -> double {
            if (!converted.isObject())
                return vm.toNumber(converted);
            if (!original.isObject() || original.object->kind == Kind::Clip || converted.object == original.object)
                return std::numeric_limits<double>::quiet_NaN();
            const Value again = primitive(original);
            return again.isObject() ? std::numeric_limits<double>::quiet_NaN() : vm.toNumber(again);
        };
        // The right operand's valueOf runs before the left one's.
        const Value b = primitive(rb);
        const Value x = primitive(ra);
        // Beside a string, an object valueOf left as an object is the original's toString.
        auto text = [&](const Value& original, const Value& converted) -> QString {
            // Non-objects and clips use plain toString. A toString result that is not a string
            // falls back to "[type Function]" or "[type Object]".
            if (!converted.isObject() || !original.isObject() || original.object->kind == Kind::Clip)
                return vm.toString(converted);
            const Value fn = vm.get(original.object, QStringLiteral("toString"));
            if (fn.isObject() && fn.object->isFunction()) {
                const Value r = vm.call(fn, original, {});
                if (r.isString())
                    return r.string;
            }
            return original.object->isFunction() ? QStringLiteral("[type Function]") : QStringLiteral("[type Object]");
        };
        // A string on either side, after conversion, makes this a concatenation. The left text,
        // and therefore the left toString call, is produced first.
        if (x.isString() || b.isString()) {
            const QString left = text(ra, x);
            push(Value(left + text(rb, b)));
        } else {
            const double nx = number(ra, x);
            const double nb = number(rb, b);
            push(Value(nx + nb));
        }
        break;
    }
    case 0x48: {
        const Value b = pop();
        const Value x = pop();
        // SWF 5 movies find no order with a clip on either side.
        auto isClip = [](const Value& v) {
            return v.isObject() && (v.object->kind == Kind::Clip || v.object->kind == Kind::TextField);
        };
        // When neither side is such a clip, vm.lessThan decides, and its result is pushed as it
        // comes.
        if (version < 6 && (isClip(x) || isClip(b)))
            push(Value());
        else
            push(vm.lessThan(x, b));
        break;
    }
    case 0x67: {
        const Value rb = pop();
        // The right operand is popped first but the left is converted first. The comparison then
        // swaps the sides: x > b is computed as b < x.
        const Value x = vm.toPrimitive(pop());
        const Value b = vm.toPrimitive(rb);
        push(vm.lessThan(b, x));
        break;
    }
    case 0x49: {
        const Value b = pop();
        const Value x = pop();
        const bool same = vm.equals(x, b);
        // The comparison itself goes through vm.equals; only its result type depends on the movie
        // version.
        push(version < 5 ? Value(same ? 1.0 : 0.0) : Value(same)); // SWF 4 has no booleans
        break;
    }
    case 0x66: {
        const Value b = pop();
        const Value x = pop();
        // This always pushes a real boolean, even in version 4 movies.
        push(Value(Vm::strictEquals(x, b)));
        break;
    }
    case 0x4A:
        push(Value(vm.toNumber(pop())));
        break;
    case 0x4B:
        push(Value(vm.toString(pop())));
        break;
    case 0x4C:
        // This copies the top value without popping it; an empty stack gives undefined.
        push(stack.empty() ? Value() : stack.back());
        break;
    case 0x4D: { // StackSwap: a missing entry reads as undefined, like any pop
        const Value a = pop();
        const Value b = pop();
        push(a);
        push(b);
        break;
    }
    case 0x4E: { // GetMember
        const Value name = pop();
        const Value o = pop();
        // Primitives are handed to the Value overload of vm.get, so members such as a string's
        // length can still be read.
        if (o.isObject())
            push(vm.get(o.object, vm.toString(name)));
        else
            push(vm.get(o, vm.toString(name)));
        break;
    }
    case 0x4F: { // SetMember
        const Value value = pop();
        const Value name = pop();
        const Value o = pop();
        // Assigning a member on a value that is not an object has no effect.
        if (o.isObject())
            vm.set(o.object, vm.toString(name), value);
        break;
    }
    case 0x50:
        push(Value(vm.toNumber(pop()) + 1));
        break;
    case 0x51:
        push(Value(vm.toNumber(pop()) - 1));
        break;
    case 0x52: { // CallMethod: name, object, count, args
        const Value nameValue = pop();
        const Value obj = pop();
        // The stack holds the name, then the object, then the count, then the arguments, with
        // args[0] popped first. An undefined or empty name calls the object itself with an
        // undefined this.
        const int n = std::clamp(vm.toInt32(pop()), 0, 4096);
        std::vector<Value> args;
        for (int i = 0; i < n; ++i)
            args.push_back(pop());
        const QString name = nameValue.isUndefined() ? QString() : vm.toString(nameValue);
        if (name.isEmpty()) {
            if (obj.isObject() && obj.object->kind == Kind::Super) {
                // super(...): the constructor of the prototype above the caller's.
                Object* s = obj.object;
                const Value ctor = s->superProto ? vm.get(s->superProto, QStringLiteral("constructor")) : Value();
                push(vm.call(ctor, Value(s->superThis), std::move(args), s->superProto));
                break;
            }
            push(vm.call(obj, Value(), std::move(args)));
            break;
        }
        // With a named method on super, the method is searched among own properties only, from
        // superProto upward and at most 256 levels deep. The home passed on is the object where it
        // was found, so nested super calls keep climbing. If nothing is found, fn stays undefined
        // and the call yields undefined.
        if (obj.isObject() && obj.object->kind == Kind::Super) {
            Object* s = obj.object;
            Object* home = s->superProto;
            Value fn;
            int guard = 0;
            for (; home && guard < 256; home = home->proto, ++guard) {
                if (Property* p = home->own(vm.key(name))) {
                    fn = p->value;
                    break;
                }
            }
            push(vm.call(fn, Value(s->superThis), std::move(args), home));
            break;
        }
        // The object the method was found on is the home for super.
        Object* home = nullptr;
        Value fn;
        if (obj.isObject()) {
            int guard = 0;
            const QString k = vm.key(name);
            for (Object* p = obj.object; p && guard < 256; p = p->proto, ++guard) {
                if (Property* prop = p->own(k); prop && !prop->accessor()) {
                    home = p;
                    fn = prop->value;
                    break;
                }
            }
            if (!home)
                fn = vm.get(obj.object, name);
        } else {
            fn = vm.get(obj, name);
        }
        // The original value is the this, so primitives stay primitives for the callee.
        push(vm.call(fn, obj, std::move(args), home));
        break;
    }
    case 0x54: { // InstanceOf
        const Value ctor = pop();
        const Value o = pop();
        // Any non-object on either side gives false without consulting instanceOf.
        push(Value(o.isObject() && ctor.isObject() && vm.instanceOf(o.object, ctor.object)));
        break;
    }
    case 0x60: binInt([](std::int32_t x, std::int32_t y) { return x & y; }); break;
    case 0x61: binInt([](std::int32_t x, std::int32_t y) { return x | y; }); break;
    case 0x62: binInt([](std::int32_t x, std::int32_t y) { return x ^ y; }); break;
    // The count is masked to 5 bits, so 1 << 33 gives 2. The shift is done on the unsigned value
    // so that bits shifted into the sign position are defined behaviour.
    case 0x63: binInt([](std::int32_t x, std::int32_t y) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << (y & 31)); }); break;
    // An arithmetic shift with the same masking: -8 >> 1 gives -4.
    case 0x64: binInt([](std::int32_t x, std::int32_t y) { return x >> (y & 31); }); break;
    case 0x65: {
        // The count is popped first. Through version 8 the result is read back as signed: -1 >>> 0
        // pushes -1 there, and 4294967295 from version 9 on.
        const std::int32_t b = vm.toInt32(pop());
        const std::uint32_t x = static_cast<std::uint32_t>(vm.toInt32(pop()));
        const std::uint32_t r = x >> (b & 31);
        // Older movies see the result as a signed 32-bit integer.
        push(Value(version <= 8 ? static_cast<double>(static_cast<std::int32_t>(r)) : static_cast<double>(r)));
        break;
    }
    case 0x69: { // Extends: superclass, subclass
        const Value superCtor = pop();
        const Value subCtor = pop();
        // The subclass gets a new, non-enumerable prototype chained to the superclass prototype,
        // or to none when that is not an object. It replaces whatever prototype the subclass had
        // before, and __constructor__ on it leads to the superclass. Non-object operands are
        // ignored after being popped.
        if (superCtor.isObject() && subCtor.isObject()) {
            Object* proto = vm.newObject();
            const Value superProto = vm.get(superCtor.object, QStringLiteral("prototype"));
            proto->proto = superProto.isObject() ? superProto.object : nullptr;
            vm.define(proto, QStringLiteral("__constructor__"), superCtor, PropFlag::DontEnum);
            vm.define(subCtor.object, QStringLiteral("prototype"), Value(proto), PropFlag::DontEnum);
        }
        break;
    }
    // -- Actions with operands --------------------------------------------------------
    case 0x81:
        // The operand frame is handed to gotoFrame unchanged, and the clip stops.
        if (const auto* op = std::get_if<ActionGotoFrame>(&a.operands))
            gotoFrame(op->frame, false);
        break;
    case 0x83:
        // The URL is only logged, never loaded.
        if (const auto* op = std::get_if<ActionGetUrl>(&a.operands))
            vm.stage().log(QStringLiteral("getURL: %1 (target \"%2\"), not followed")
                               .arg(fromBytes(op->url, version), fromBytes(op->target, version)));
        break;
    case 0x87:
        if (const auto* op = std::get_if<ActionStoreRegister>(&a.operands))
            reg(op->reg) = stack.empty() ? Value() : stack.back();
        break;
    case 0x88:
        if (const auto* op = std::get_if<ActionConstantPool>(&a.operands)) {
            // The new pool replaces the current one for later pushes. Functions defined earlier
            // keep their own reference to the old pool.
            auto p = std::make_shared<std::vector<QString>>();
            for (const std::string& c : op->constants)
                p->push_back(fromBytes(c, version));
            pool = p;
        }
        break;
    case 0x8A:
        if (const auto* op = std::get_if<ActionWaitForFrame>(&a.operands)) {
            // A frame below totalFrames counts as loaded. Otherwise the next skipCount actions are
            // skipped, and with no timeline nothing is skipped.
            player::Timeline* t = timeline();
            if (t && op->frame >= t->totalFrames())
                skip = op->skipCount;
        }
        break;
    case 0x8D:
        if (const auto* op = std::get_if<ActionWaitForFrame2>(&a.operands)) {
            // The frame is always popped, but only a number can cause a skip, and the test is n >
            // totalFrames. For example, with 10 frames, 10 runs the following actions and 11 skips
            // them.
            const Value f = pop();
            player::Timeline* t = timeline();
            const double n = vm.toNumber(f);
            if (t && f.isNumber() && n > t->totalFrames())
                skip = op->skipCount;
        }
        break;
    case 0x8B:
        if (const auto* op = std::get_if<ActionSetTarget>(&a.operands)) {
            // The path is resolved relative to the clip the block began on, and an empty path
            // returns to that clip.
            const QString path = fromBytes(op->target, version);
            Object* found = path.isEmpty() ? baseTarget : vm.resolvePath(baseTarget ? baseTarget : vm.rootObject(), path);
            target = found ? found : baseTarget; // a missing target leaves the script where it began
        }
        break;
    case 0x8C:
        if (const auto* op = std::get_if<ActionGotoLabel>(&a.operands)) {
            if (auto* t = timeline()) {
                // An unknown label does nothing, and the play state is left unchanged.
                if (const auto f = t->labelFrame(op->label)) {
                    t->stop();
                    t->gotoFrame(*f);
                }
            }
        }
        break;
    case 0x9F:
        if (const auto* op = std::get_if<ActionGotoFrame2>(&a.operands))
            gotoFrameValue(pop(), op->play, op->sceneBias);
        break;
    case 0x96:
        if (const auto* op = std::get_if<ActionPush>(&a.operands)) {
            // Values are pushed in operand order, so the last one ends on top. A register index or
            // constant index out of range pushes undefined.
            for (const PushValue& p : op->values) {
                switch (p.type) {
                case PushValue::Type::String: push(Value(fromBytes(p.string, version))); break;
                case PushValue::Type::Float:
                case PushValue::Type::Double: push(Value(p.number)); break;
                case PushValue::Type::Null: push(Value::null()); break;
                case PushValue::Type::Undefined: push(Value()); break;
                case PushValue::Type::Register: push(reg(static_cast<std::size_t>(p.integer))); break;
                case PushValue::Type::Boolean: push(Value(p.integer != 0)); break;
                case PushValue::Type::Integer: push(Value(static_cast<double>(p.integer))); break;
                case PushValue::Type::Constant8:
                case PushValue::Type::Constant16: {
                    const auto i = static_cast<std::size_t>(p.integer);
                    push(pool && i < pool->size() ? Value((*pool)[i]) : Value());
                    break;
                }
                }
            }
        }
        break;
    case 0x99:
        if (const auto* op = std::get_if<ActionBranch>(&a.operands))
            pc = static_cast<std::uint32_t>(static_cast<std::int64_t>(a.end()) + op->offset);
        break;
    case 0x9D:
        if (const auto* op = std::get_if<ActionBranch>(&a.operands)) {
            // The condition is popped even when the branch is not taken.
            if (vm.toBoolean(pop()))
                pc = static_cast<std::uint32_t>(static_cast<std::int64_t>(a.end()) + op->offset);
        }
        break;
    case 0x9A:
        if (const auto* op = std::get_if<ActionGetUrl2>(&a.operands)) {
            // The target is on top of the stack, with the URL below it.
            const QString tgt = vm.toString(pop());
            const QString url = vm.toString(pop());
            // A target without variables loads the movie into the resolved clip. With variables,
            // they go into the resolved clip when a target is set, and otherwise only "_level0"
            // resolves (to the root). Every other case is only logged.
            if (op->loadTarget && !op->loadVariables) {
                Object* clip = vm.resolvePath(target ? target : vm.rootObject(), tgt);
                if (clip)
                    vm.callMethod(Value(clip), QStringLiteral("loadMovie"), {Value(url)});
            } else if (op->loadVariables) {
                extern void loadVariablesInto(Vm&, Object*, const QString&);
                Object* clip = nullptr;
                if (op->loadTarget)
                    clip = vm.resolvePath(target ? target : vm.rootObject(), tgt);
                else if (tgt.startsWith(QLatin1String("_level")))
                    clip = tgt == QLatin1String("_level0") ? vm.rootObject() : nullptr;
                if (clip)
                    loadVariablesInto(vm, clip, url);
            } else {
                vm.stage().log(QStringLiteral("getURL: %1 (target \"%2\"), not followed").arg(url, tgt));
            }
        }
        break;
    case 0x9E: { // Call: frame
        // This runs another frame's actions in place without moving the playhead. The value is
        // taken as a string, possibly "path:frame". Numbers count from 1, so "3" runs index 2, and
        // labels are looked up. Unknown labels and frames out of range do nothing.
        const Value f = pop();
        player::Timeline* t = timeline();
        QString s = vm.toString(f);
        if (const int colon = static_cast<int>(s.lastIndexOf(QLatin1Char(':'))); colon >= 0) {
            const Object* clip = vm.resolvePath(target ? target : vm.rootObject(), s.left(colon));
            t = clip ? vm.timelineOf(clip) : nullptr;
            s = s.mid(colon + 1);
        }
        if (!t)
            break;
        bool ok = false;
        const double number = s.toDouble(&ok);
        long long frame = ok ? static_cast<long long>(vm.toInt32(Value(number))) - 1 : 0; // frame numbers wrap as 32-bit integers
        if (!ok) {
            const auto l = t->labelFrame(s.toStdString());
            if (!l)
                break;
            frame = *l;
        }
        if (frame < 0 || frame >= t->totalFrames())
            break;
        // The frame's actions run on the clip that owns the timeline, not on the current target.
        Object* clip = vm.clipOfTimeline(t);
        extern void runFrameActions(Vm&, player::Timeline&, int, Object*);
        runFrameActions(vm, *t, static_cast<int>(frame), clip);
        break;
    }
    case 0x9B:
        if (const auto* op = std::get_if<ActionDefineFunction>(&a.operands)) {
            const QString name = fromBytes(op->name, version);
            Object* fn = makeFunction(name, op->body);
            // Every parameter gets register 0, meaning it is passed by name on the activation.
            for (const std::string& p : op->params) {
                fn->script->paramNames.push_back(fromBytes(p, version));
                fn->script->paramRegisters.push_back(0);
            }
            // pc jumps past the body, so defining the function does not run it.
            pc = op->body.offset + op->body.size;
            // An anonymous function is pushed as a value. A named one is stored through
            // defineLocal: as a local inside a function, on the target clip outside one.
            if (name.isEmpty())
                push(Value(fn));
            else
                defineLocal(name, Value(fn));
        }
        break;
    case 0x8E:
        if (const auto* op = std::get_if<ActionDefineFunction2>(&a.operands)) {
            const QString name = fromBytes(op->name, version);
            Object* fn = makeFunction(name, op->body);
            fn->script->version2 = true;
            fn->script->flags = op->flags;
            fn->script->registerCount = op->registerCount;
            // A parameter register of 0 means the parameter is passed by name; any other register
            // receives the argument directly (see Vm::call).
            for (const FunctionParam& p : op->params) {
                fn->script->paramNames.push_back(fromBytes(p.name, version));
                fn->script->paramRegisters.push_back(p.reg);
            }
            pc = op->body.offset + op->body.size;
            if (name.isEmpty())
                push(Value(fn));
            else
                defineLocal(name, Value(fn));
        }
        break;
    case 0x94:
        if (const auto* op = std::get_if<ActionWith>(&a.operands)) {
            const Value o = pop();
            const std::uint32_t after = op->body.offset + op->body.size;
            // A non-object skips the body entirely, and the value is consumed.
            if (!o.isObject()) {
                pc = after;
                break;
            }
            // The object becomes the innermost scope for the body only. A throw out of the body
            // skips pop_back, and an enclosing Try trims scopes back to its saved depth.
            scopes.push_back(o.object);
            const Flow f = runRange(op->body.offset, after);
            scopes.pop_back();
            if (f == Flow::Return)
                return f;
            // A normal end at the body's end carries on after the With. A branch out of the body
            // also breaks, but keeps pc where the branch put it, and the outer runRange continues
            // from there.
            if (f == Flow::Normal && pc == after)
                break;
            if (f == Flow::Left)
                return f;
        }
        break;
    case 0x8F:
        if (const auto* op = std::get_if<ActionTry>(&a.operands)) {
            // end is the end of the last part present, finally or catch or try. For example, with
            // try at 100 (size 20), catch at 120 (size 10) and no finally, end is 130.
            const std::uint32_t end = op->finallyBody.size ? op->finallyBody.offset + op->finallyBody.size
                : op->catchBody.size                       ? op->catchBody.offset + op->catchBody.size
                                                           : op->tryBody.offset + op->tryBody.size;
            Flow f = Flow::Normal;
            std::optional<ScriptThrow> pending;
            // The stack and scope depths are saved so that a throw can discard whatever the try
            // body left behind.
            const std::size_t depth = stack.size();
            const std::size_t scopeDepth = scopes.size();
            try {
                f = runRange(op->tryBody.offset, op->tryBody.offset + op->tryBody.size);
            } catch (const ScriptThrow& t) {
                stack.resize(std::min(stack.size(), depth));
                scopes.resize(std::min(scopes.size(), scopeDepth));
                // Without a catch the value is held and thrown again after the finally. A throw
                // inside the catch is held the same way. Only ScriptThrow is caught, so a
                // ScriptAbort passes straight through.
                if (op->hasCatch) {
                    if (op->catchRegister)
                        reg(*op->catchRegister) = t.value;
                    else
                        defineLocal(fromBytes(op->catchName, version), t.value);
                    try {
                        f = runRange(op->catchBody.offset, op->catchBody.offset + op->catchBody.size);
                    } catch (const ScriptThrow& again) {
                        pending = again;
                    }
                } else {
                    pending = t;
                }
            }
            // pc is saved before the finally runs, because running the finally moves it.
            const std::uint32_t resumeAt = pc;
            const Value savedReturn = returnValue;
            if (op->hasFinally) {
                const Flow ff = runRange(op->finallyBody.offset, op->finallyBody.offset + op->finallyBody.size);
                // A Return inside the finally wins over any held throw or earlier return.
                // Otherwise returnValue is restored to what the try or catch left.
                if (ff == Flow::Return)
                    return ff;
                returnValue = savedReturn;
            }
            if (pending)
                throw *pending;
            if (f == Flow::Return)
                return f;
            // A normal end inside the construct continues at end: the try body ending at 120
            // resumes at 130, skipping the catch. A branch that left the construct keeps its pc.
            pc = (f == Flow::Left || resumeAt < op->tryBody.offset || resumeAt > end) ? resumeAt : end;
            if (f == Flow::Left)
                return f;
        }
        break;
    default:
        // The pc was already moved past the action in runRange, so an unknown action costs only
        // its length.
        break; // unknown actions are skipped
    }
    (void)C::End;
    return Flow::Normal;
}

// ---------------------------------------------------------------------------------------

void Vm::checkTime()
{
    // The counter is per thread, not per Vm, and the clock is read only once every 4096 calls.
    // Once aborted_ is set, each later check throws again. The limit is in milliseconds, and the
    // message shows seconds: 5000 prints 5.
    static thread_local int counter = 0;
    if (++counter < 4096)
        return;
    counter = 0;
    if (aborted_ || (frameClock_.isValid() && frameClock_.elapsed() > limits_.scriptTimeMs)) {
        aborted_ = true;
        throw ScriptAbort{QStringLiteral("a script ran longer than %1 s; the scripts of this frame were stopped")
                              .arg(limits_.scriptTimeMs / 1000.0)};
    }
}

void Vm::enterCall()
{
    // The count is restored before the throw, so the ScriptAbort leaves callDepth_ balanced; every
    // successful entry is paired with leaveCall by the guard in Vm::call.
    if (++callDepth_ > limits_.maxCallDepth) {
        --callDepth_;
        throw ScriptAbort{QStringLiteral("scripts called each other more than %1 deep; the script was stopped")
                              .arg(limits_.maxCallDepth)};
    }
}

// This sets up one Interpreter for a range and returns the value of the last Return, or undefined
// if the code did not return. A Return flow and a Left flow end the same way here. Script throws
// and aborts propagate to the caller.
Value Vm::runBlock(Object* target, const ActionBlock& block, CodeRange range, std::vector<Object*> scopes,
                   Value thisValue, std::shared_ptr<std::vector<QString>> constants, Object* activation,
                   std::vector<Value>* registers, int swfVersion, bool thisByName)
{
    Interpreter in(*this, block);
    in.version = swfVersion;
    in.thisByName = thisByName;
    in.target = target;
    in.baseTarget = target;
    in.scopes = std::move(scopes);
    in.thisValue = std::move(thisValue);
    in.pool = std::move(constants);
    in.activation = activation;
    // Function calls share the caller-made register vector. Other blocks get four registers of
    // their own.
    if (registers)
        in.sharedRegisters = registers;
    else
        in.registers.resize(4);
    pushTarget(target);
    // This guard pops the target even when the script throws. It is declared after the
    // Interpreter, so it runs before the Interpreter's roots are released.
    struct Pop {
        Vm& vm;
        ~Pop() { vm.popTarget(); }
    } popper{*this};
    in.runRange(range.offset, range.offset + range.size);
    return in.returnValue;
}

Value Vm::call(const Value& fnValue, const Value& thisArg, std::vector<Value> args, Object* superHome)
{
    // A non-function gives undefined before the call depth is counted. Native functions still
    // count toward the depth limit.
    if (!fnValue.isObject() || !fnValue.object->isFunction())
        return {};
    Object* fn = fnValue.object;
    enterCall();
    struct Leave {
        Vm& vm;
        ~Leave() { vm.leaveCall(); }
    } leave{*this};
    if (fn->native) {
        return fn->native(*this, thisArg, args);
    }
    if (!fn->script)
        return {};
    const ScriptFunction& sf = *fn->script;
    // The activation is rooted for the whole call so that locals survive any collection while the
    // body runs.
    Object* activationObj = heap_.make(Kind::Activation, !caseSensitive());
    pushObjectRoot(activationObj);
    struct PopRoot {
        Vm& vm;
        ~PopRoot() { vm.popObjectRoot(); }
    } popRoot{*this};
    Object* thisObj = thisArg.isObject() ? thisArg.object : nullptr;
    // A non-object this, including a primitive, is replaced by the function's defining clip, or by
    // the root when it has none.
    Value thisValue = thisObj ? thisArg : Value(sf.target ? sf.target : root_);
    Object* argumentsObj = newArray(args);
    define(argumentsObj, QStringLiteral("callee"), Value(fn), PropFlag::DontEnum);
    Object* superObj = nullptr;
    Object* home = superHome;
    // super is built only when a home exists and has a prototype above it. The home is the one
    // passed in, or else this's prototype.
    if (!home && thisValue.isObject())
        home = thisValue.object->proto;
    if (home && home->proto) {
        superObj = heap_.make(Kind::Super, !caseSensitive());
        superObj->superThis = thisValue.isObject() ? thisValue.object : nullptr;
        superObj->superProto = home->proto;
        superObj->proto = nullptr;
    }
    // For example, a registerCount of 0 still gives one register; register 0 is never preloaded.
    std::vector<Value> registers(sf.version2 ? std::max<int>(sf.registerCount, 1) : 4);
    pushRoot(&registers);
    struct PopStack {
        Vm& vm;
        ~PopStack() { vm.popRoot(); }
    } popStack{*this};
    if (sf.version2) {
        std::size_t r = 1;
        // A this or super both preloaded and suppressed still takes its register, left undefined.
        auto preload = [&](std::uint16_t flag, const Value& v, std::uint16_t suppress = 0) {
            if ((sf.flags & flag) && r < registers.size())
                registers[r++] = (sf.flags & suppress) ? Value() : v;
        };
        Object* tgt = sf.target ? sf.target : root_;
        preload(ActionDefineFunction2::PreloadThis, thisValue, ActionDefineFunction2::SuppressThis);
        preload(ActionDefineFunction2::PreloadArguments, Value(argumentsObj));
        preload(ActionDefineFunction2::PreloadSuper, superObj ? Value(superObj) : Value(),
                ActionDefineFunction2::SuppressSuper);
        preload(ActionDefineFunction2::PreloadRoot, Value(root_));
        preload(ActionDefineFunction2::PreloadParent, Value(parentClip(tgt)));
        preload(ActionDefineFunction2::PreloadGlobal, Value(global_));
        // Preloaded into a register, arguments and super are not names as well.
        if (!(sf.flags & (ActionDefineFunction2::SuppressArguments | ActionDefineFunction2::PreloadArguments)))
            define(activationObj, QStringLiteral("arguments"), Value(argumentsObj), 0);
        if (!(sf.flags & (ActionDefineFunction2::SuppressSuper | ActionDefineFunction2::PreloadSuper)) && superObj)
            define(activationObj, QStringLiteral("super"), Value(superObj), 0);
    } else {
        define(activationObj, QStringLiteral("arguments"), Value(argumentsObj), 0);
        if (superObj)
            define(activationObj, QStringLiteral("super"), Value(superObj), 0);
    }
    // Missing arguments become undefined, and extra ones are reachable only through arguments.
    // Register parameters are written after the preloads, so they win when they share a register,
    // and a register number past the end is ignored.
    for (std::size_t i = 0; i < sf.paramNames.size(); ++i) {
        const Value v = i < args.size() ? args[i] : Value();
        const std::uint8_t r = i < sf.paramRegisters.size() ? sf.paramRegisters[i] : 0;
        if (r != 0) {
            if (r < registers.size())
                registers[r] = v;
        } else {
            define(activationObj, sf.paramNames[i], v, 0);
        }
    }
    std::vector<Object*> scopes = sf.scopes;
    Object* runTarget = sf.target ? sf.target : root_;
    // SWF 5 functions run on the clip they are called on.
    if (sf.swfVersion < 6 && thisValue.isObject() && thisValue.object->kind == Kind::Clip)
        runTarget = thisValue.object;
    // The activation goes innermost, above the closure scopes captured when the function was
    // defined.
    scopes.push_back(activationObj);
    // A function that preloads or suppresses this does not know the name "this" for its
    // own this (see lookup).
    const bool thisByName = !sf.version2
        || !(sf.flags & (ActionDefineFunction2::PreloadThis | ActionDefineFunction2::SuppressThis));
    // The registers vector is rooted above and lives until runBlock returns, so the shared pointer
    // passed here stays valid throughout.
    return runBlock(runTarget, *sf.block, sf.body, std::move(scopes), thisValue, sf.constants,
                    activationObj, &registers, sf.swfVersion, thisByName);
}

Value Vm::callMethod(const Value& obj, const QString& name, std::vector<Value> args)
{
    // The member is read from obj, which also becomes this; if it is not a function the result is
    // undefined.
    const Value fn = get(obj, name);
    return call(fn, obj, std::move(args));
}

Value Vm::construct(const Value& ctor, std::vector<Value> args)
{
    if (!ctor.isObject() || !ctor.object->isFunction())
        return {};
    Object* fn = ctor.object;
    // A prototype that is not an object falls back to protoObject. Movies before version 7 also
    // get a constructor property on the instance.
    const Value protoValue = get(fn, QStringLiteral("prototype"));
    Object* proto = protoValue.isObject() ? protoValue.object : protoObject;
    Object* o = newObject(proto);
    define(o, QStringLiteral("__constructor__"), ctor, PropFlag::DontEnum);
    if (version_ < 7)
        define(o, QStringLiteral("constructor"), ctor, PropFlag::DontEnum);
    pushObjectRoot(o);
    Value r;
    // The new object stays rooted during the call, and the root is popped on every exit, including
    // a throw. The prototype is passed as the home, so super inside the constructor reaches the
    // prototype above it.
    try {
        // Natives see the new object as their this and may turn it into their kind.
        r = call(ctor, Value(o), std::move(args), proto);
    } catch (...) {
        popObjectRoot();
        throw;
    }
    popObjectRoot();
    // A native constructor's object result replaces the new object. A script constructor's return
    // value is ignored.
    if (fn->native && r.isObject())
        return r;
    return Value(o);
}

} // namespace swf::avm1
