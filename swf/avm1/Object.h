#pragma once
// Script objects: properties in creation order with flags, getters/setters and watchers,
// a prototype, and what the kind of object carries (functions, arrays, clips, boxed
// primitives). All of them live in the Heap, which frees them by mark and sweep.
#include "swf/avm1/Value.h"
#include "swf/format/Actions.h"

#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace swf::avm1 {

class Vm;
struct Scope;

namespace PropFlag {
inline constexpr std::uint16_t DontEnum = 1, DontDelete = 2, ReadOnly = 4;
// Bits that hide a property from movies of some versions (set through ASSetPropFlags).
inline constexpr std::uint16_t Swf6Up = 0x80, NotSwf6 = 0x100, Swf7Up = 0x400, Swf8Up = 0x1000,
                               Swf9Up = 0x2000, Swf10Up = 0x4000;
// The version bits that hide a property from a movie of `version`.
inline constexpr std::uint16_t hiddenIn(int version)
{
    return static_cast<std::uint16_t>((version < 6 ? Swf6Up : 0) | (version == 6 ? NotSwf6 : 0)
        | (version < 7 ? Swf7Up : 0) | (version < 8 ? Swf8Up : 0) | (version < 9 ? Swf9Up : 0)
        | (version < 10 ? Swf10Up : 0));
}
}

struct Property {
    QString name;
    Value value;
    Object* getter = nullptr; // addProperty
    Object* setter = nullptr;
    std::uint16_t flags = 0;
    bool accessor() const { return getter != nullptr || setter != nullptr; }
};

struct Watcher {
    Object* callback = nullptr;
    Value userData;
};

using NativeFunction = std::function<Value(Vm& vm, Value thisValue, std::vector<Value>& args)>;

// A function written in the movie: its code and what it closed over.
struct ScriptFunction {
    const ActionBlock* block = nullptr;
    CodeRange body;
    QString name;
    std::vector<QString> paramNames;
    std::vector<std::uint8_t> paramRegisters; // DefineFunction2: 0 = not in a register
    std::uint8_t registerCount = 0;
    std::uint16_t flags = 0;
    bool version2 = false;
    std::shared_ptr<std::vector<QString>> constants; // the pool in force at definition
    std::vector<Object*> scopes;                     // closed-over scopes, outermost first
    Object* target = nullptr;                        // the clip it was defined on
    int swfVersion = 0;
};

enum class Kind : std::uint8_t {
    Plain, Function, Array, Clip, Boolean, Number, String, Date, Arguments, Activation, Sound, Color,
    TextField, Xml, XmlNode, SharedObject, LoadVars, Super
};

class Object {
public:
    explicit Object(Kind k = Kind::Plain) : kind(k) {}
    Kind kind;
    Object* proto = nullptr;
    bool marked = false;

    // Properties in creation order; the index is by key (lower-case in case-insensitive
    // movies).
    std::vector<Property> props;
    QHash<QString, int> index;
    QHash<QString, Watcher> watchers;

    // Kind-specific state.
    NativeFunction native;
    std::unique_ptr<ScriptFunction> script;
    Object* constructorOf = nullptr; // a function's prototype object (as "prototype" is a property too)
    std::vector<Value> elements;     // Array
    Value primitive;                 // Boolean, Number, String, Date (time value)
    std::uint64_t clip = 0;          // Clip, TextField, Color (of a clip), Sound (of a clip): display serial; 0 root
    bool clipIsRoot = false;
    Object* superThis = nullptr;     // Super: the this of the call
    Object* superProto = nullptr;    // Super: the prototype to look methods up from
    std::vector<Object*> listeners;  // broadcasters kept natively (Key, Mouse, Stage)
    std::vector<Value> extra;        // natives keep what they need here (marked)

    bool isFunction() const { return kind == Kind::Function; }

    Property* own(const QString& key)
    {
        const auto it = index.constFind(key);
        return it == index.constEnd() ? nullptr : &props[static_cast<std::size_t>(*it)];
    }
    Property& ensure(const QString& key, const QString& name)
    {
        if (Property* p = own(key))
            return *p;
        index.insert(key, static_cast<int>(props.size()));
        props.push_back(Property{name, {}, nullptr, nullptr, 0});
        return props.back();
    }
    bool remove(const QString& key)
    {
        const auto it = index.constFind(key);
        if (it == index.constEnd())
            return false;
        props.erase(props.begin() + *it);
        index.clear();
        for (int i = 0; i < static_cast<int>(props.size()); ++i)
            index.insert(keyOfStored(i), i);
        return true;
    }
    // The key a stored property was indexed with.
    QString keyOfStored(int i) const { return caseInsensitive ? props[static_cast<std::size_t>(i)].name.toLower() : props[static_cast<std::size_t>(i)].name; }
    bool caseInsensitive = false;
};

// Owns every script object; frees the unreachable ones on collect().
class Heap {
public:
    Object* make(Kind kind, bool caseInsensitive)
    {
        objects_.push_back(std::make_unique<Object>(kind));
        objects_.back()->caseInsensitive = caseInsensitive;
        ++sinceCollect_;
        return objects_.back().get();
    }
    std::size_t size() const { return objects_.size(); }
    std::size_t sinceCollect() const { return sinceCollect_; }
    // Marks from `roots` and frees what was not reached.
    void collect(const std::vector<Object*>& roots, const std::vector<const Value*>& valueRoots);

private:
    std::vector<std::unique_ptr<Object>> objects_;
    std::size_t sinceCollect_ = 0;
};

} // namespace swf::avm1
