#pragma once
// The ActionScript 1/2 machine: runs action blocks for the stage, keeps the script objects
// of the display list, globals, intervals and listeners, and fires clip and button events.
#include "swf/avm1/Object.h"
#include "swf/player/ActionRunner.h"

#include <QElapsedTimer>
#include <QPointF>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace swf::player {
struct DisplayObject;
class Timeline;
}

namespace swf::avm1 {

struct VmLimits {
    int scriptTimeMs = 15000; // one frame's scripts together
    int maxCallDepth = 256;
    std::size_t maxArrayLength = 1u << 22;
    std::size_t maxStringLength = 1u << 26;
};

// Thrown through the interpreter by ActionThrow.
struct ScriptThrow {
    Value value;
};
// Ends every script of the frame (time or recursion limit).
struct ScriptAbort {
    QString reason;
};

class Vm final : public player::ActionRunner {
public:
    Vm(player::MovieStage& stage, VmLimits limits = {});
    ~Vm() override;

    void run(player::MovieStage& stage, player::Timeline& target, const ActionBlock& block) override;
    void objectConstructed(player::MovieStage&, player::DisplayObject&) override;
    void objectLoaded(player::MovieStage&, player::DisplayObject&) override;
    void objectRemoved(player::MovieStage&, player::DisplayObject&) override;
    void frameStarting(player::MovieStage&) override;
    void frameEnded(player::MovieStage&) override;

    // Input seen by Key, Mouse and clip events.
    void mouseMoved(QPointF stagePoint);
    void mouseButton(bool down);
    void keyChanged(int flashKeyCode, int charCode, bool down);

    int version() const { return version_; }
    bool caseSensitive() const { return version_ >= 7; }
    player::MovieStage& stage() { return stage_; }
    Heap& heap() { return heap_; }
    Object* global() const { return global_; }
    void setGlobal(Object* global) { global_ = global; }

    // -- Values ---------------------------------------------------------------------
    QString key(const QString& name) const { return caseSensitive() ? name : name.toLower(); }
    Object* newObject(Object* proto = nullptr);
    Object* newArray(std::vector<Value> elements = {});
    Object* newFunction(NativeFunction fn, int length = 0);
    Object* newString(const QString& s);
    Value toPrimitive(const Value& v, bool hintString = false);
    double toNumber(const Value& v);
    QString toString(const Value& v);
    bool toBoolean(const Value& v) const;
    std::int32_t toInt32(const Value& v);
    Object* toObject(const Value& v);
    QString typeOf(const Value& v);
    static QString numberToString(double d);
    static QString numberToString(double d, int radix);
    bool equals(const Value& a, const Value& b);
    static bool strictEquals(const Value& a, const Value& b);
    Value lessThan(const Value& a, const Value& b);

    // -- Properties -------------------------------------------------------------------
    Value get(Object* o, const QString& name);
    Value get(const Value& v, const QString& name);
    void set(Object* o, const QString& name, const Value& value);
    bool has(Object* o, const QString& name);
    bool hasOwn(Object* o, const QString& name);
    bool remove(Object* o, const QString& name);
    void define(Object* o, const QString& name, const Value& value, std::uint16_t flags = PropFlag::DontEnum);
    void defineMethod(Object* o, const QString& name, NativeFunction fn, int length = 0);
    std::vector<QString> enumerate(Object* o);
    Value call(const Value& fn, const Value& thisValue, std::vector<Value> args, Object* superProto = nullptr);
    Value callMethod(const Value& obj, const QString& name, std::vector<Value> args);
    Value construct(const Value& ctor, std::vector<Value> args);
    bool instanceOf(Object* o, Object* ctor);

    // -- Clips ------------------------------------------------------------------------
    Object* clipObject(player::DisplayObject& obj);
    Object* rootObject() { return root_; }
    player::DisplayObject* displayOf(const Object* clip) const;
    player::Timeline* timelineOf(const Object* clip) const;
    Object* clipOfTimeline(player::Timeline* t);
    Object* resolvePath(Object* base, const QString& path);
    QString targetPath(Object* clip, bool slash);
    Object* parentClip(Object* clip);

    // Ends the script that runs at once (errors of natives are quiet in AVM1).
    void traceLine(const QString& line);

    // Built-ins call back into these.
    Object* protoObject = nullptr;
    Object* protoFunction = nullptr;
    Object* protoArray = nullptr;
    Object* protoString = nullptr;
    Object* protoNumber = nullptr;
    Object* protoBoolean = nullptr;
    Object* protoClip = nullptr;
    Object* protoButton = nullptr;
    Object* protoTextField = nullptr;
    Object* protoDate = nullptr;
    Object* protoSound = nullptr;
    Object* protoColor = nullptr;
    Object* keyObject = nullptr;
    Object* mouseObject = nullptr;
    Object* stageObject = nullptr;
    struct Interval {
        Value fn;        // a function, or the object of a method
        QString method;  // empty: call fn
        std::vector<Value> args;
        int periodMs = 0;
        double nextDueMs = 0;
        bool once = false; // setTimeout
    };
    std::map<int, Interval> intervals;
    int nextInterval = 1;
    double clockMs() const;
    int keyDown[256] = {};
    int lastKey = 0, lastAscii = 0;
    QPointF mouse;
    struct Drag {
        std::uint64_t serial = 0;
        bool lockCenter = false;
        QPointF offset;
        bool constrained = false;
        double left = 0, top = 0, right = 0, bottom = 0;
    } drag;
    void updateDrag();
    std::unordered_map<QString, Object*> sharedObjects;
    // Variables files asked for by LoadVars and loadVariables; they arrive at the end of
    // the next frame, as a download would.
    struct PendingLoad {
        Object* target = nullptr; // a LoadVars object or a clip
        QString url;
        bool clip = false;
        std::uint64_t dueTick = 0;
    };
    std::vector<PendingLoad> pendingLoads;
    void finishLoads();
    void broadcast(Object* broadcaster, const QString& event, std::vector<Value> args);
    // Clip event by name ("onEnterFrame") and the clip action bit, queued for later.
    void queueClipEvent(Object* clip, std::uint32_t clipEventBit, const QString& handler);
    void runClipEventNow(Object* clip, std::uint32_t clipEventBit, const QString& handler);
    // Where the current script runs (for attachMovie and friends).
    Object* currentTarget();
    std::uint16_t characterByExportName(const QString& name) const;
    QString exportName(std::uint16_t id) const;
    std::unordered_map<std::uint16_t, Object*> registeredClasses;
    QString sourcePath;

private:
    friend struct Interpreter;
    void installBuiltins();
    void ensureVersion();
    void markAndSweep();

public:
    Value runBlock(Object* target, const ActionBlock& block, CodeRange range, std::vector<Object*> scopes,
                   Value thisValue, std::shared_ptr<std::vector<QString>> constants, Object* activation,
                   std::vector<Value>* registers, int swfVersion, bool thisByName = true);

private:
    player::MovieStage& stage_;
    VmLimits limits_;
    Heap heap_;
    int version_ = 0;
    Object* global_ = nullptr;
    Object* root_ = nullptr;
    std::unordered_map<std::uint64_t, Object*> clips_;                 // display serial -> clip
    std::unordered_map<std::uint64_t, player::DisplayObject*> live_;   // display serial -> object
    std::unordered_map<std::uint64_t, Object*> timelineClips_;         // timeline id -> clip
    std::vector<Value*> tempRoots_;
    std::vector<std::vector<Value>*> stackRoots_;
    std::vector<Object*> objectRoots_;
    int callDepth_ = 0;
    int instanceCounter_ = 0;
    int runDepth_ = 0;
    QElapsedTimer frameClock_;
    bool aborted_ = false;
    std::chrono::steady_clock::time_point start_;
    std::unordered_map<const ActionBlock*, std::unordered_map<std::uint32_t, std::size_t>> offsets_;
    std::vector<Object*> currentTargets_;
    friend class Builtins;
    friend struct RootGuard;

public:
    // Index of the action at a byte offset of a block.
    std::size_t actionAt(const ActionBlock& block, std::uint32_t offset);
    void checkTime();
    void enterCall();
    void leaveCall() { --callDepth_; }
    void pushRoot(std::vector<Value>* stack) { stackRoots_.push_back(stack); }
    void popRoot() { stackRoots_.pop_back(); }
    void pushObjectRoot(Object* o) { objectRoots_.push_back(o); }
    void popObjectRoot() { objectRoots_.pop_back(); }
    void pushTarget(Object* o) { currentTargets_.push_back(o); }
    void popTarget() { currentTargets_.pop_back(); }
};

// Installs Object, Function, Array, String, Number, Boolean, Math, Date and the globals.
void installCoreBuiltins(Vm& vm);
// MovieClip, Button, TextField, Key, Mouse, Stage, Sound, Color, System, SharedObject,
// LoadVars, XML.
void installPlayerBuiltins(Vm& vm);
void installLoadBuiltins(Vm& vm);
void installGeomBuiltins(Vm& vm);
// escape() and unescape(): %XX of the UTF-8 bytes of all but letters and digits.
QString escapeUrl(const QString& s);
QString unescapeUrl(const QString& s);

} // namespace swf::avm1
