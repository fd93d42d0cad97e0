// MovieClip, Button, TextField, Key, Mouse, Stage, Sound, Color, System, SharedObject.
#include "swf/avm1/Vm.h"

#include "swf/player/MovieStage.h"

#include <cmath>
#include <memory>
#include <limits>

namespace swf::avm1 {

using player::DisplayObject;
using player::Timeline;

// Installs the script-visible player objects (MovieClip, Button and TextField prototypes, Key,
// Mouse, Stage, Sound, Color, System, SharedObject) on the Vm's global object, and copies variable
// values into edit texts bound to them. Script methods reach the player through Vm helpers
// (timelineOf, displayOf, clipObject, stage) and change DisplayObject placement fields directly.
// Script depths are shifted by kDepthOffset into display-list depths, and positions are scaled by
// 20 between script pixels and stage twips. Sound and Color objects keep their state in
// Object::extra, and Key, Mouse and Stage reuse the AsBroadcaster listener methods, so
// AsBroadcaster must be on the global object before installPlayerBuiltins runs.
QTransform clipToStage(Vm& vm, Object* clip);

namespace {

using Args = std::vector<Value>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Script depth 5 becomes list depth 16389. Script depths below -16384 or above 49151 fall outside
// the 0..65535 list range and are rejected by callers.
constexpr int kDepthOffset = 16384; // script depth 0 is list depth 16384

// Missing arguments read as an undefined Value, so builtins can read optional parameters without
// checking the argument count.
Value arg(const Args& a, std::size_t i)
{
    return i < a.size() ? a[i] : Value();
}

// Null for anything that is not a clip object; every method below treats a null clip as "do
// nothing" or "return undefined".
Object* clipOf(const Value& v)
{
    return v.isObject() && v.object->kind == Kind::Clip ? v.object : nullptr;
}

// Built once from DefineSprite{0, 1, {}} and shared by every createEmptyMovieClip clip.
// duplicateMovieClip compares a clip's character pointer with this address to recognise such
// clips.
const TagBody& emptySprite()
{
    static const TagBody body = DefineSprite{0, 1, {}};
    return body;
}

// A string that parses as a number is taken as a frame number; any other string is looked up as a
// label. A number is 1-based and truncated, so 1 gives index 0 and 2.7 gives index 1. An unknown
// label or a NaN number returns before play state or frame change.
void gotoValue(Vm& vm, Object* clip, const Value& frame, bool play)
{
    Timeline* t = vm.timelineOf(clip);
    if (!t)
        return;
    int index = -1;
    if (frame.isString()) {
        bool ok = false;
        const double n = frame.string.toDouble(&ok);
        if (ok)
            index = static_cast<int>(n) - 1;
        else if (const auto l = t->labelFrame(frame.string.toStdString()))
            index = *l;
        else
            return;
    } else {
        const double n = vm.toNumber(frame);
        if (std::isnan(n))
            return;
        index = static_cast<int>(n) - 1;
    }
    // Play state is set before the jump, so gotoAndStop on an unknown frame index still stops the
    // timeline once gotoFrame runs.
    if (play)
        t->play();
    else
        t->stop();
    t->gotoFrame(index);
}

Object* placeNew(Vm& vm, Object* parent, std::uint16_t characterId, const TagBody* character, const QString& name,
                 double depth, Object* init)
{
    Timeline* t = vm.timelineOf(parent);
    if (!t || std::isnan(depth))
        return nullptr;
    const double listDepth = depth + kDepthOffset;
    if (listDepth < 0 || listDepth > 65535)
        return nullptr;
    // Callers pass either a character id with a null body (attachMovie) or id 0 with the shared
    // empty sprite (createEmptyMovieClip).
    DisplayObject* d = t->placeScriptObject(static_cast<std::uint16_t>(listDepth), character, characterId, name.toStdString());
    if (!d)
        return nullptr;
    Object* clip = vm.clipObject(*d);
    if (init) {
        for (const QString& n : vm.enumerate(init))
            vm.set(clip, n, vm.get(init, n));
    }
    return clip;
}

} // namespace

// Walks every timeline depth-first with an explicit stack, starting at the root. A sprite is only
// pushed for later and never treated as an edit text itself.
void updateBoundText(Vm& vm)
{
    // Edit texts bound to a variable show its value.
    std::vector<Timeline*> work{&vm.stage().root()};
    while (!work.empty()) {
        Timeline* t = work.back();
        work.pop_back();
        for (auto& [depth, obj] : t->displayList()) {
            if (obj->sprite) {
                work.push_back(obj->sprite.get());
                continue;
            }
            const auto* edit = obj->character ? std::get_if<DefineEditText>(obj->character) : nullptr;
            if (!edit || edit->variableName.empty())
                continue;
            Object* owner = vm.clipOfTimeline(t);
            // Variable names are decoded as UTF-8 from version 6 on and as Latin-1 before that.
            const QString path = vm.version() >= 6 ? QString::fromUtf8(edit->variableName) : QString::fromLatin1(edit->variableName);
            Object* base = owner;
            QString var = path;
            // Splits at whichever of ':' or '.' comes last. For example, "_root.score" gives base
            // path "_root" and variable "score", and "a.b:c" splits at index 3 into "a.b" and "c".
            // With no separator the variable is looked up on the field's own clip.
            const int split = static_cast<int>(std::max(path.lastIndexOf(QLatin1Char(':')), path.lastIndexOf(QLatin1Char('.'))));
            if (split >= 0) {
                base = vm.resolvePath(owner, path.left(split));
                var = path.mid(split + 1);
            }
            // An unresolved base or a missing variable leaves the field's current text unchanged.
            if (!base || !vm.has(base, var))
                continue;
            // Any exception raised while converting the value to a string is dropped, so one field
            // cannot stop the rest of the walk.
            try {
                obj->text = vm.toString(vm.get(base, var));
            } catch (...) {
            }
        }
    }
}

// On a match it sets out and returns true. "text" and "htmlText" both return the same stored text,
// and "length" is the QString size in UTF-16 units. For other names, or a field with no display
// object, it returns false and leaves out untouched.
bool textGetSpecial(Vm& vm, Object* field, const QString& name, Value& out)
{
    DisplayObject* d = vm.displayOf(field);
    if (!d)
        return false;
    if (name == QLatin1String("text") || name == QLatin1String("htmlText")) {
        out = Value(d->text);
        return true;
    }
    if (name == QLatin1String("length")) {
        out = Value(static_cast<double>(d->text.size()));
        return true;
    }
    return false;
}

void installPlayerBuiltins(Vm& vm)
{
    Object* global = vm.global();
    Object* mc = vm.newObject();
    vm.protoClip = mc;
    // The constructor only returns self; clips get their state from the display object they wrap,
    // not from this call.
    Object* mcCtor = vm.newFunction([](Vm&, Value self, Args&) -> Value { return self; });
    vm.define(mcCtor, QStringLiteral("prototype"), Value(mc), PropFlag::DontEnum);
    vm.define(mc, QStringLiteral("constructor"), Value(mcCtor), PropFlag::DontEnum);
    vm.define(global, QStringLiteral("MovieClip"), Value(mcCtor), PropFlag::DontEnum);

    // Wraps a function that takes a Timeline& as a script method that returns undefined and does
    // nothing when self is not a clip with a timeline. The lambdas passed below capture nothing,
    // so they convert to plain function pointers.
    auto timelineMethod = [&vm, mc](const char* name, void (*f)(Timeline&)) {
        vm.defineMethod(mc, QString::fromLatin1(name), [f](Vm& vm, Value self, Args&) -> Value {
            if (Timeline* t = vm.timelineOf(clipOf(self)))
                f(*t);
            return {};
        });
    };
    timelineMethod("play", [](Timeline& t) { t.play(); });
    timelineMethod("stop", [](Timeline& t) { t.stop(); });
    // Stopping first keeps the playhead on the frame it steps to, instead of playing on from
    // there.
    timelineMethod("nextFrame", [](Timeline& t) {
        t.stop();
        t.nextFrame();
    });
    timelineMethod("prevFrame", [](Timeline& t) {
        t.stop();
        t.prevFrame();
    });
    vm.defineMethod(mc, QStringLiteral("gotoAndPlay"), [](Vm& vm, Value self, Args& a) -> Value {
        gotoValue(vm, clipOf(self), arg(a, 0), true);
        return {};
    });
    vm.defineMethod(mc, QStringLiteral("gotoAndStop"), [](Vm& vm, Value self, Args& a) -> Value {
        gotoValue(vm, clipOf(self), arg(a, 0), false);
        return {};
    });
    // Converts the list depth back to a script depth, e.g. list depth 16389 gives 5. Objects
    // placed by the timeline below list depth 16384 report negative depths.
    vm.defineMethod(mc, QStringLiteral("getDepth"), [](Vm& vm, Value self, Args&) -> Value {
        DisplayObject* d = vm.displayOf(clipOf(self));
        return d ? Value(static_cast<double>(d->depth) - kDepthOffset) : Value();
    });
    // Uses the key of the last display-list entry as the highest depth. A highest list depth of
    // 16389 gives 6. An empty list, or one holding only timeline depths such as 1, gives 0 because
    // of the max with 0.
    vm.defineMethod(mc, QStringLiteral("getNextHighestDepth"), [](Vm& vm, Value self, Args&) -> Value {
        Timeline* t = vm.timelineOf(clipOf(self));
        if (!t)
            return {};
        int next = 0;
        if (!t->displayList().empty())
            next = std::max(0, static_cast<int>(t->displayList().rbegin()->first) - kDepthOffset + 1);
        return Value(static_cast<double>(next));
    });
    // A NaN argument stays NaN after the offset is added and returns undefined. A depth with no
    // object also returns undefined.
    vm.defineMethod(mc, QStringLiteral("getInstanceAtDepth"), [](Vm& vm, Value self, Args& a) -> Value {
        Timeline* t = vm.timelineOf(clipOf(self));
        const double depth = vm.toNumber(arg(a, 0)) + kDepthOffset;
        if (!t || std::isnan(depth))
            return {};
        const auto it = t->displayList().find(static_cast<std::uint16_t>(depth));
        return it == t->displayList().end() ? Value() : Value(vm.clipObject(*it->second));
    });
    // Arguments are export name, instance name, depth and an optional init object. An export name
    // that maps to no character gives id 0 and returns undefined without placing anything.
    vm.defineMethod(mc, QStringLiteral("attachMovie"), [](Vm& vm, Value self, Args& a) -> Value {
        const std::uint16_t id = vm.characterByExportName(vm.toString(arg(a, 0)));
        if (!id)
            return {};
        const Value init = arg(a, 3);
        Object* clip = placeNew(vm, clipOf(self), id, nullptr, vm.toString(arg(a, 1)), vm.toNumber(arg(a, 2)),
                                init.isObject() ? init.object : nullptr);
        return clip ? Value(clip) : Value();
    });
    // Arguments are instance name and depth. The new clip uses the shared one-frame empty sprite
    // with character id 0.
    vm.defineMethod(mc, QStringLiteral("createEmptyMovieClip"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* clip = placeNew(vm, clipOf(self), 0, &emptySprite(), vm.toString(arg(a, 0)), vm.toNumber(arg(a, 1)), nullptr);
        return clip ? Value(clip) : Value();
    });
    // Arguments are new name, depth and an optional init object. The copy goes into the source's
    // parent. Clips made by createEmptyMovieClip are rebuilt from the shared empty sprite; all
    // others are rebuilt from their placement character id.
    vm.defineMethod(mc, QStringLiteral("duplicateMovieClip"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* src = clipOf(self);
        DisplayObject* d = vm.displayOf(src);
        if (!d)
            return {};
        Object* parent = vm.parentClip(src);
        const Value init = arg(a, 2);
        const bool ownSprite = d->character == &emptySprite();
        Object* clip = placeNew(vm, parent, ownSprite ? 0 : d->placement.characterId, ownSprite ? &emptySprite() : nullptr,
                                vm.toString(arg(a, 0)), vm.toNumber(arg(a, 1)), init.isObject() ? init.object : nullptr);
        // Matrix, colour transform, clip actions and visibility are copied only after placeNew has
        // placed the clip and applied init. If placement failed, clip is null and nothing is
        // copied.
        if (DisplayObject* copy = vm.displayOf(clip)) {
            copy->placement.matrix = d->placement.matrix;
            copy->placement.colorTransform = d->placement.colorTransform;
            copy->placement.clipActions = d->placement.clipActions;
            copy->placement.visible = d->placement.visible;
        }
        return clip ? Value(clip) : Value();
    });
    vm.defineMethod(mc, QStringLiteral("removeMovieClip"), [](Vm& vm, Value self, Args&) -> Value {
        Object* clip = clipOf(self);
        DisplayObject* d = vm.displayOf(clip);
        // Only objects at script depths (0 and above) can be removed.
        if (!d || !d->container || d->depth < kDepthOffset)
            return {};
        // Removal is by list depth in the owning container; a clip without a container is left
        // alone.
        d->container->removeAt(d->depth);
        return {};
    });
    // The target is either another clip, whose list depth is used directly, or a script depth that
    // is shifted by the offset, e.g. swapDepths(0) swaps with list depth 16384. A clip in a
    // different container, a NaN depth or a shifted depth outside 0..65535 does nothing.
    vm.defineMethod(mc, QStringLiteral("swapDepths"), [](Vm& vm, Value self, Args& a) -> Value {
        DisplayObject* d = vm.displayOf(clipOf(self));
        if (!d || !d->container)
            return {};
        const Value other = arg(a, 0);
        double depth;
        if (DisplayObject* o = vm.displayOf(clipOf(other))) {
            if (o->container != d->container)
                return {};
            depth = o->depth;
        } else {
            depth = vm.toNumber(other) + kDepthOffset;
        }
        if (std::isnan(depth) || depth < 0 || depth > 65535)
            return {};
        d->container->swapDepths(d->depth, static_cast<std::uint16_t>(depth));
        return {};
    });
    // Bounds come from the stage in twips. When a different clip is passed as target space, the
    // rectangle is mapped to stage space through this clip and then back through the inverse of
    // the other clip's stage transform. Results are divided by 20 into pixels, e.g. a left edge of
    // 200 twips gives xMin 10.
    vm.defineMethod(mc, QStringLiteral("getBounds"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* clip = clipOf(self);
        DisplayObject* d = vm.displayOf(clip);
        Object* r = vm.newObject();
        QRectF b = d ? vm.stage().objectBounds(*d) : QRectF();
        const Value space = arg(a, 0);
        if (Object* other = clipOf(space); other && other != clip) {
            bool ok = true;
            b = (clipToStage(vm, clip) * clipToStage(vm, other).inverted(&ok)).mapRect(b);
        }
        // A null rectangle (no display object, or zero width and height) sets all four fields to
        // the same fixed value instead of real bounds.
        if (b.isNull()) {
            for (const char* n : {"xMin", "xMax", "yMin", "yMax"})
                vm.set(r, QString::fromLatin1(n), Value(6710886.35));
            return Value(r);
        }
        vm.set(r, QStringLiteral("xMin"), Value(b.left() / 20));
        vm.set(r, QStringLiteral("xMax"), Value(b.right() / 20));
        vm.set(r, QStringLiteral("yMin"), Value(b.top() / 20));
        vm.set(r, QStringLiteral("yMax"), Value(b.bottom() / 20));
        return Value(r);
    });
    // Changes the point object in place and returns undefined. x and y are scaled to twips, mapped
    // through the clip's stage transform, and scaled back. For a clip translated to stage x 10 px
    // with no scaling, x 3 becomes 13.
    vm.defineMethod(mc, QStringLiteral("localToGlobal"), [](Vm& vm, Value self, Args& a) -> Value {
        const Value p = arg(a, 0);
        if (!p.isObject())
            return {};
        const QPointF q = clipToStage(vm, clipOf(self)).map(QPointF(vm.toNumber(vm.get(p.object, QStringLiteral("x"))) * 20,
                                                                     vm.toNumber(vm.get(p.object, QStringLiteral("y"))) * 20));
        vm.set(p.object, QStringLiteral("x"), Value(q.x() / 20));
        vm.set(p.object, QStringLiteral("y"), Value(q.y() / 20));
        return {};
    });
    // Inverse of localToGlobal: the point is mapped through the inverted clip-to-stage transform,
    // again in twips, and written back into the same object.
    vm.defineMethod(mc, QStringLiteral("globalToLocal"), [](Vm& vm, Value self, Args& a) -> Value {
        const Value p = arg(a, 0);
        if (!p.isObject())
            return {};
        bool ok = true;
        const QPointF q = clipToStage(vm, clipOf(self)).inverted(&ok).map(
            QPointF(vm.toNumber(vm.get(p.object, QStringLiteral("x"))) * 20, vm.toNumber(vm.get(p.object, QStringLiteral("y"))) * 20));
        vm.set(p.object, QStringLiteral("x"), Value(q.x() / 20));
        vm.set(p.object, QStringLiteral("y"), Value(q.y() / 20));
        return {};
    });
    // With two or more arguments, tests the point (x, y) in stage pixels. A true third argument
    // uses the object's shape through objectHit; otherwise it uses the bounding box mapped to
    // stage space. With one argument, it tests whether the stage-space bounding boxes of the two
    // clips overlap. A missing display object on either side gives false.
    vm.defineMethod(mc, QStringLiteral("hitTest"), [](Vm& vm, Value self, Args& a) -> Value {
        Object* clip = clipOf(self);
        DisplayObject* d = vm.displayOf(clip);
        if (!d)
            return Value(false);
        const QTransform toStage = clipToStage(vm, clip);
        if (a.size() >= 2) {
            const QPointF p(vm.toNumber(a[0]) * 20, vm.toNumber(a[1]) * 20);
            if (a.size() >= 3 && vm.toBoolean(a[2]))
                return Value(vm.stage().objectHit(*d, toStage, p));
            return Value(toStage.mapRect(vm.stage().objectBounds(*d)).contains(p));
        }
        Object* other = clipOf(arg(a, 0));
        DisplayObject* od = vm.displayOf(other);
        if (!od)
            return Value(false);
        const QRectF mine = toStage.mapRect(vm.stage().objectBounds(*d));
        const QRectF theirs = clipToStage(vm, other).mapRect(vm.stage().objectBounds(*od));
        return Value(mine.intersects(theirs));
    });
    vm.defineMethod(mc, QStringLiteral("startDrag"), [](Vm& vm, Value self, Args& a) -> Value {
        DisplayObject* d = vm.displayOf(clipOf(self));
        if (!d)
            return {};
        // The whole drag state is reset first, so a constraint rectangle from an earlier drag does
        // not carry over.
        vm.drag = {};
        vm.drag.serial = d->serial;
        vm.drag.lockCenter = vm.toBoolean(arg(a, 0));
        // The parent transform stays the identity for a clip with no owning container clip, so the
        // mouse position is then used unchanged.
        QTransform parent;
        if (d->container && d->container->owner())
            parent = clipToStage(vm, vm.clipObject(*d->container->owner()));
        bool ok = true;
        // vm.mouse is mapped into the parent's space, and offset is the clip's current translation
        // minus that point, so the grab point keeps its distance from the pointer.
        const QPointF local = parent.inverted(&ok).map(vm.mouse);
        vm.drag.offset = QPointF(d->placement.matrix.translateX.value, d->placement.matrix.translateY.value) - local;
        // The constraint rectangle is set only when all five arguments are given. The four numbers
        // are stored as passed, without scaling to twips.
        if (a.size() >= 5) {
            vm.drag.constrained = true;
            vm.drag.left = vm.toNumber(a[1]);
            vm.drag.top = vm.toNumber(a[2]);
            vm.drag.right = vm.toNumber(a[3]);
            vm.drag.bottom = vm.toNumber(a[4]);
        }
        return {};
    });
    vm.defineMethod(mc, QStringLiteral("stopDrag"), [](Vm& vm, Value, Args&) -> Value {
        // Only the serial is cleared; the other drag fields keep their last values.
        vm.drag.serial = 0;
        return {};
    });
    // Loaded and total bytes both report the movie body size, so a movie always appears fully
    // loaded.
    vm.defineMethod(mc, QStringLiteral("getBytesLoaded"), [](Vm& vm, Value, Args&) -> Value {
        return Value(static_cast<double>(vm.stage().movie().bodySize));
    });
    vm.defineMethod(mc, QStringLiteral("getBytesTotal"), [](Vm& vm, Value, Args&) -> Value {
        return Value(static_cast<double>(vm.stage().movie().bodySize));
    });
    // Only logs the requested address; nothing is loaded and the call returns undefined.
    vm.defineMethod(mc, QStringLiteral("loadMovie"), [](Vm& vm, Value, Args& a) -> Value {
        vm.stage().log(QStringLiteral("loadMovie: %1, not loaded").arg(vm.toString(arg(a, 0))));
        return {};
    });
    // Only logs the address and target window; the link is not followed.
    vm.defineMethod(mc, QStringLiteral("getURL"), [](Vm& vm, Value, Args& a) -> Value {
        vm.stage().log(QStringLiteral("getURL: %1 (target \"%2\"), not followed").arg(vm.toString(arg(a, 0)), vm.toString(arg(a, 1))));
        return {};
    });
    vm.defineMethod(mc, QStringLiteral("getSWFVersion"), [](Vm& vm, Value, Args&) -> Value { return Value(static_cast<double>(vm.version())); });

    // Button and TextField share the display properties.
    Object* button = vm.newObject();
    vm.protoButton = button;
    Object* buttonCtor = vm.newFunction([](Vm&, Value self, Args&) -> Value { return self; });
    vm.define(buttonCtor, QStringLiteral("prototype"), Value(button), PropFlag::DontEnum);
    vm.define(global, QStringLiteral("Button"), Value(buttonCtor), PropFlag::DontEnum);
    Object* text = vm.newObject();
    vm.protoTextField = text;
    Object* textCtor = vm.newFunction([](Vm&, Value self, Args&) -> Value { return self; });
    vm.define(textCtor, QStringLiteral("prototype"), Value(text), PropFlag::DontEnum);
    vm.define(global, QStringLiteral("TextField"), Value(textCtor), PropFlag::DontEnum);

    // Key
    Object* key = vm.newObject();
    // Key broadcasts through the listener methods copied below, which work on the _listeners array
    // defined here. Key code constants are read-only, non-enumerable and cannot be deleted.
    vm.keyObject = key;
    vm.define(global, QStringLiteral("Key"), Value(key), PropFlag::DontEnum);
    vm.define(key, QStringLiteral("_listeners"), Value(vm.newArray()), PropFlag::DontEnum);
    const std::pair<const char*, int> keys[] = {{"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
                                                {"DOWN", 40}, {"END", 35}, {"ENTER", 13}, {"ESCAPE", 27}, {"HOME", 36},
                                                {"INSERT", 45}, {"LEFT", 37}, {"PGDN", 34}, {"PGUP", 33}, {"RIGHT", 39},
                                                {"SHIFT", 16}, {"SPACE", 32}, {"TAB", 9}, {"UP", 38}, {"ALT", 18}};
    for (const auto& [name, code] : keys)
        vm.define(key, QString::fromLatin1(name), Value(static_cast<double>(code)), PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly);
    // Codes are checked against 1..255 before keyDown is indexed; code 0, negative codes and
    // larger values give false.
    vm.defineMethod(key, QStringLiteral("isDown"), [](Vm& vm, Value, Args& a) -> Value {
        const int c = vm.toInt32(arg(a, 0));
        return Value(c > 0 && c < 256 && vm.keyDown[c] != 0);
    });
    // Toggle states such as caps lock are not tracked; this always returns false.
    vm.defineMethod(key, QStringLiteral("isToggled"), [](Vm&, Value, Args&) -> Value { return Value(false); });
    vm.defineMethod(key, QStringLiteral("getCode"), [](Vm& vm, Value, Args&) -> Value { return Value(static_cast<double>(vm.lastKey)); });
    vm.defineMethod(key, QStringLiteral("getAscii"), [](Vm& vm, Value, Args&) -> Value { return Value(static_cast<double>(vm.lastAscii)); });
    // Takes .object without a type check, so AsBroadcaster must already be an object on global.
    // The same function values are shared by Key, Mouse and Stage.
    Object* bc = vm.get(global, QStringLiteral("AsBroadcaster")).object;
    for (const char* m : {"addListener", "removeListener", "broadcastMessage"}) {
        const Value fn = vm.get(bc, QString::fromLatin1(m));
        vm.define(key, QString::fromLatin1(m), fn, PropFlag::DontEnum);
    }

    // Mouse
    Object* mouse = vm.newObject();
    vm.mouseObject = mouse;
    vm.define(global, QStringLiteral("Mouse"), Value(mouse), PropFlag::DontEnum);
    vm.define(mouse, QStringLiteral("_listeners"), Value(vm.newArray()), PropFlag::DontEnum);
    for (const char* m : {"addListener", "removeListener", "broadcastMessage"})
        vm.define(mouse, QString::fromLatin1(m), vm.get(bc, QString::fromLatin1(m)), PropFlag::DontEnum);
    // show and hide change nothing and both return 1.
    vm.defineMethod(mouse, QStringLiteral("show"), [](Vm&, Value, Args&) -> Value { return Value(1.0); });
    vm.defineMethod(mouse, QStringLiteral("hide"), [](Vm&, Value, Args&) -> Value { return Value(1.0); });

    // Stage
    Object* stage = vm.newObject();
    vm.stageObject = stage;
    vm.define(global, QStringLiteral("Stage"), Value(stage), PropFlag::DontEnum);
    vm.define(stage, QStringLiteral("_listeners"), Value(vm.newArray()), PropFlag::DontEnum);
    for (const char* m : {"addListener", "removeListener", "broadcastMessage"})
        vm.define(stage, QString::fromLatin1(m), vm.get(bc, QString::fromLatin1(m)), PropFlag::DontEnum);
    // Width and height are read once, at install time, from the header frame rectangle and rounded
    // to whole pixels, e.g. 550.4 gives 550.
    const Rect& frame = vm.stage().movie().header.frameRect;
    const double width = std::round(frame.width().toPixels()), height = std::round(frame.height().toPixels());
    Object* widthGetter = vm.newFunction([width](Vm&, Value, Args&) -> Value { return Value(width); });
    Object* heightGetter = vm.newFunction([height](Vm&, Value, Args&) -> Value { return Value(height); });
    // ensure returns the existing property slot or creates it, so width and height are
    // getter-backed properties rather than stored values.
    Property& w = stage->ensure(vm.key(QStringLiteral("width")), QStringLiteral("width"));
    w.getter = widthGetter;
    w.flags = PropFlag::DontEnum;
    Property& h = stage->ensure(vm.key(QStringLiteral("height")), QStringLiteral("height"));
    h.getter = heightGetter;
    h.flags = PropFlag::DontEnum;
    vm.define(stage, QStringLiteral("scaleMode"), Value(QStringLiteral("showAll")), PropFlag::DontEnum);
    vm.define(stage, QStringLiteral("align"), Value(QString()), PropFlag::DontEnum);
    vm.define(stage, QStringLiteral("showMenu"), Value(true), PropFlag::DontEnum);
    // Full screen is only ever asked for: the state changes and listeners hear of it.
    auto fullScreen = std::make_shared<bool>(false);
    Property& ds = stage->ensure(vm.key(QStringLiteral("displayState")), QStringLiteral("displayState"));
    ds.flags = PropFlag::DontEnum;
    ds.getter = vm.newFunction([fullScreen](Vm&, Value, Args&) -> Value {
        return Value(*fullScreen ? QStringLiteral("fullScreen") : QStringLiteral("normal"));
    });
    // Compares case-insensitively. Only "fullscreen" and "normal" are accepted, and onFullScreen
    // is broadcast with the new state only when the state actually changes; any other string, or a
    // repeat of the current state, does nothing.
    ds.setter = vm.newFunction([fullScreen](Vm& vm, Value, Args& a) -> Value {
        const QString v = vm.toString(arg(a, 0)).toLower();
        const bool want = v == QLatin1String("fullscreen");
        if ((want || v == QLatin1String("normal")) && want != *fullScreen) {
            *fullScreen = want;
            vm.broadcast(vm.stageObject, QStringLiteral("onFullScreen"), {Value(want)});
        }
        return {};
    });

    // Sound: through the mixer when the player has one.
    Object* sp = vm.newObject();
    vm.protoSound = sp;
    // Setting kind to Sound is what lets soundState accept the object. An object not built through
    // this constructor has no sound state, so the methods below do nothing or return their
    // defaults for it.
    Object* soundCtor = vm.newFunction([](Vm& vm, Value self, Args&) -> Value {
        if (self.isObject()) {
            self.object->kind = Kind::Sound;
            self.object->extra = {Value(0.0), Value(100.0), Value(0.0)}; // sound id, volume, pan
        }
        (void)vm;
        return self;
    });
    vm.define(soundCtor, QStringLiteral("prototype"), Value(sp), PropFlag::DontEnum);
    vm.define(sp, QStringLiteral("constructor"), Value(soundCtor), PropFlag::DontEnum);
    vm.define(global, QStringLiteral("Sound"), Value(soundCtor), PropFlag::DontEnum);
    // Returns the extra slots only for Sound objects that hold at least the three expected values;
    // otherwise it returns null.
    auto soundState = [](const Value& self) -> std::vector<Value>* {
        return self.isObject() && self.object->kind == Kind::Sound && self.object->extra.size() >= 3 ? &self.object->extra : nullptr;
    };
    // An unknown export name stores 0, and start then does nothing, because it requires an id
    // above 0.
    vm.defineMethod(sp, QStringLiteral("attachSound"), [soundState](Vm& vm, Value self, Args& a) -> Value {
        if (auto* s = soundState(self))
            (*s)[0] = Value(static_cast<double>(vm.characterByExportName(vm.toString(arg(a, 0)))));
        return {};
    });
    // Arguments are offset and loop count. A NaN offset becomes 0, and loops is at least 1, so 0
    // or -3 become 1. The stored volume and pan are truncated to int when passed. Nothing plays
    // without an audio mixer or an attached sound.
    vm.defineMethod(sp, QStringLiteral("start"), [soundState](Vm& vm, Value self, Args& a) -> Value {
        auto* s = soundState(self);
        player::SoundControl* audio = vm.stage().context().audio;
        if (!s || !audio || (*s)[0].number <= 0)
            return {};
        const double offset = a.empty() ? 0 : vm.toNumber(a[0]);
        const int loops = a.size() > 1 ? std::max(1, vm.toInt32(a[1])) : 1;
        audio->startSound(static_cast<std::uint16_t>((*s)[0].number), loops, std::isnan(offset) ? 0 : offset,
                          static_cast<int>((*s)[1].number), static_cast<int>((*s)[2].number));
        return {};
    });
    // With an argument, stops the sound with that export name, and an unknown name stops nothing.
    // Without an argument, stops this object's attached sound, or every sound when nothing is
    // attached or self is not a Sound.
    vm.defineMethod(sp, QStringLiteral("stop"), [soundState](Vm& vm, Value self, Args& a) -> Value {
        auto* s = soundState(self);
        player::SoundControl* audio = vm.stage().context().audio;
        if (!audio)
            return {};
        if (!a.empty()) {
            if (const std::uint16_t id = vm.characterByExportName(vm.toString(a[0])))
                audio->stopSound(id);
        } else if (s && (*s)[0].number > 0) {
            audio->stopSound(static_cast<std::uint16_t>((*s)[0].number));
        } else {
            audio->stopAllSounds();
        }
        return {};
    });
    // Only stores the value, without clamping; start is the only method here that passes it to
    // audio.
    vm.defineMethod(sp, QStringLiteral("setVolume"), [soundState](Vm& vm, Value self, Args& a) -> Value {
        if (auto* s = soundState(self))
            (*s)[1] = Value(vm.toNumber(arg(a, 0)));
        return {};
    });
    // Non-Sound objects report the default volume 100.
    vm.defineMethod(sp, QStringLiteral("getVolume"), [soundState](Vm&, Value self, Args&) -> Value {
        auto* s = soundState(self);
        return s ? (*s)[1] : Value(100.0);
    });
    vm.defineMethod(sp, QStringLiteral("setPan"), [soundState](Vm& vm, Value self, Args& a) -> Value {
        if (auto* s = soundState(self))
            (*s)[2] = Value(vm.toNumber(arg(a, 0)));
        return {};
    });
    vm.defineMethod(sp, QStringLiteral("getPan"), [soundState](Vm&, Value self, Args&) -> Value {
        auto* s = soundState(self);
        return s ? (*s)[2] : Value(0.0);
    });

    // Color: the colour transform of a clip.
    Object* cp = vm.newObject();
    vm.protoColor = cp;
    // Stores the target argument, either a clip or a path string, as extra[0]; it is resolved only
    // when a method runs.
    Object* colorCtor = vm.newFunction([](Vm&, Value self, Args& a) -> Value {
        if (self.isObject()) {
            self.object->kind = Kind::Color;
            self.object->extra = {arg(a, 0)};
        }
        return self;
    });
    vm.define(colorCtor, QStringLiteral("prototype"), Value(cp), PropFlag::DontEnum);
    vm.define(cp, QStringLiteral("constructor"), Value(colorCtor), PropFlag::DontEnum);
    vm.define(global, QStringLiteral("Color"), Value(colorCtor), PropFlag::DontEnum);
    // Does not check kind, only that extra has an element. A string target is resolved against the
    // current target at call time, so the same Color can reach different clips from different
    // scripts.
    auto colorTarget = [](Vm& vm, const Value& self) -> DisplayObject* {
        if (!self.isObject() || self.object->extra.empty())
            return nullptr;
        const Value t = self.object->extra[0];
        Object* clip = clipOf(t);
        if (!clip && t.isString())
            clip = vm.resolvePath(vm.currentTarget(), t.string);
        return vm.displayOf(clip);
    };
    // Zeroes the red, green and blue multipliers so the add terms alone give the colour; alpha is
    // left unchanged. For example, 0xFF8000 gives redAdd 255, greenAdd 128 and blueAdd 0. The
    // scriptOwned flag records that script set this colour transform.
    vm.defineMethod(cp, QStringLiteral("setRGB"), [colorTarget](Vm& vm, Value self, Args& a) -> Value {
        DisplayObject* d = colorTarget(vm, self);
        if (!d)
            return {};
        const std::uint32_t rgb = static_cast<std::uint32_t>(vm.toInt32(arg(a, 0)));
        ColorTransform& c = d->placement.colorTransform;
        c.redMult = c.greenMult = c.blueMult = Fixed8{0};
        c.redAdd = static_cast<std::int16_t>((rgb >> 16) & 0xFF);
        c.greenAdd = static_cast<std::int16_t>((rgb >> 8) & 0xFF);
        c.blueAdd = static_cast<std::int16_t>(rgb & 0xFF);
        d->scriptOwned |= player::ScriptOwned::Color;
        return {};
    });
    // Rebuilds the value from the add terms only, each masked to 8 bits, so multipliers are
    // ignored and an add of -1 reads back as 0xFF.
    vm.defineMethod(cp, QStringLiteral("getRGB"), [colorTarget](Vm& vm, Value self, Args&) -> Value {
        DisplayObject* d = colorTarget(vm, self);
        if (!d)
            return {};
        const ColorTransform& c = d->placement.colorTransform;
        return Value(static_cast<double>(((c.redAdd & 0xFF) << 16) | ((c.greenAdd & 0xFF) << 8) | (c.blueAdd & 0xFF)));
    });
    // Multipliers are shown as percentages of raw/256, so raw 256 gives 100 and raw 128 gives 50.
    // Add terms are returned unscaled.
    vm.defineMethod(cp, QStringLiteral("getTransform"), [colorTarget](Vm& vm, Value self, Args&) -> Value {
        DisplayObject* d = colorTarget(vm, self);
        if (!d)
            return {};
        const ColorTransform& c = d->placement.colorTransform;
        Object* o = vm.newObject();
        vm.set(o, QStringLiteral("ra"), Value(c.redMult.raw * 100.0 / 256));
        vm.set(o, QStringLiteral("rb"), Value(static_cast<double>(c.redAdd)));
        vm.set(o, QStringLiteral("ga"), Value(c.greenMult.raw * 100.0 / 256));
        vm.set(o, QStringLiteral("gb"), Value(static_cast<double>(c.greenAdd)));
        vm.set(o, QStringLiteral("ba"), Value(c.blueMult.raw * 100.0 / 256));
        vm.set(o, QStringLiteral("bb"), Value(static_cast<double>(c.blueAdd)));
        vm.set(o, QStringLiteral("aa"), Value(c.alphaMult.raw * 100.0 / 256));
        vm.set(o, QStringLiteral("ab"), Value(static_cast<double>(c.alphaAdd)));
        return Value(o);
    });
    // Only keys present on the argument object are changed. Percent multipliers are converted back
    // and truncated, so 50 gives raw 128 and 33 gives 84. Add terms are clamped to the int16
    // range, so 40000 becomes 32767.
    vm.defineMethod(cp, QStringLiteral("setTransform"), [colorTarget](Vm& vm, Value self, Args& a) -> Value {
        DisplayObject* d = colorTarget(vm, self);
        const Value t = arg(a, 0);
        if (!d || !t.isObject())
            return {};
        ColorTransform& c = d->placement.colorTransform;
        auto mult = [&](const char* n, Fixed8& f) {
            if (vm.has(t.object, QString::fromLatin1(n)))
                f = Fixed8{static_cast<std::int32_t>(vm.toNumber(vm.get(t.object, QString::fromLatin1(n))) * 256 / 100)};
        };
        auto add = [&](const char* n, std::int16_t& v) {
            if (vm.has(t.object, QString::fromLatin1(n)))
                v = static_cast<std::int16_t>(std::clamp(vm.toNumber(vm.get(t.object, QString::fromLatin1(n))), -32768.0, 32767.0));
        };
        mult("ra", c.redMult);
        mult("ga", c.greenMult);
        mult("ba", c.blueMult);
        mult("aa", c.alphaMult);
        add("rb", c.redAdd);
        add("gb", c.greenAdd);
        add("bb", c.blueAdd);
        add("ab", c.alphaAdd);
        d->scriptOwned |= player::ScriptOwned::Color;
        return {};
    });

    // System
    Object* system = vm.newObject();
    vm.define(global, QStringLiteral("System"), Value(system), PropFlag::DontEnum);
    Object* caps = vm.newObject();
    vm.define(system, QStringLiteral("capabilities"), Value(caps), PropFlag::DontEnum);
    Object* security = vm.newObject();
    vm.define(system, QStringLiteral("security"), Value(security), PropFlag::DontEnum);
    // Movies play from local files with access to other local files only.
    vm.define(security, QStringLiteral("sandboxType"), Value(QStringLiteral("localWithFile")), PropFlag::DontEnum);
    for (const char* m : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"})
        vm.defineMethod(security, QString::fromLatin1(m), [](Vm&, Value, Args&) -> Value { return {}; });
    // Capabilities are fixed values set as ordinary properties, and getVersion below returns the
    // same version string.
    vm.set(caps, QStringLiteral("version"), Value(QStringLiteral("LNX 10,0,0,0")));
    vm.set(caps, QStringLiteral("os"), Value(QStringLiteral("Linux")));
    vm.set(caps, QStringLiteral("playerType"), Value(QStringLiteral("StandAlone")));
    vm.set(caps, QStringLiteral("language"), Value(QStringLiteral("en")));
    vm.set(caps, QStringLiteral("hasAudio"), Value(true));
    vm.set(caps, QStringLiteral("screenResolutionX"), Value(1920.0));
    vm.set(caps, QStringLiteral("screenResolutionY"), Value(1080.0));
    vm.set(caps, QStringLiteral("isDebugger"), Value(false));
    vm.set(caps, QStringLiteral("manufacturer"), Value(QStringLiteral("Quillmoor")));
    // Flags 0 leave useCodepage enumerable, unlike the other System members.
    vm.define(system, QStringLiteral("useCodepage"), Value(false), 0);
    vm.defineMethod(global, QStringLiteral("getVersion"), [](Vm&, Value, Args&) -> Value { return Value(QStringLiteral("LNX 10,0,0,0")); });

    // SharedObject kept in memory for the session.
    Object* soProto = vm.newObject();
    Object* so = vm.newFunction([](Vm&, Value self, Args&) -> Value { return self; });
    vm.define(so, QStringLiteral("prototype"), Value(soProto), PropFlag::DontEnum);
    vm.define(global, QStringLiteral("SharedObject"), Value(so), PropFlag::DontEnum);
    // Objects are cached by name in vm.sharedObjects, so repeated calls with the same name return
    // the same object for the rest of the session. data is defined DontDelete so scripts cannot
    // remove it.
    vm.defineMethod(so, QStringLiteral("getLocal"), [soProto](Vm& vm, Value, Args& a) -> Value {
        const QString name = vm.toString(arg(a, 0));
        auto it = vm.sharedObjects.find(name);
        if (it != vm.sharedObjects.end())
            return Value(it->second);
        Object* o = vm.newObject(soProto);
        o->kind = Kind::SharedObject;
        vm.define(o, QStringLiteral("data"), Value(vm.newObject()), PropFlag::DontDelete);
        vm.sharedObjects.emplace(name, o);
        return Value(o);
    });
    // flush reports success without writing anything anywhere.
    vm.defineMethod(soProto, QStringLiteral("flush"), [](Vm&, Value, Args&) -> Value { return Value(true); });
    // Replaces data with a fresh empty object; scripts still holding the old data object keep that
    // old object.
    vm.defineMethod(soProto, QStringLiteral("clear"), [](Vm& vm, Value self, Args&) -> Value {
        if (self.isObject())
            vm.define(self.object, QStringLiteral("data"), Value(vm.newObject()), PropFlag::DontDelete);
        return {};
    });
    // getSize always reports 0, whatever data holds.
    vm.defineMethod(soProto, QStringLiteral("getSize"), [](Vm&, Value, Args&) -> Value { return Value(0.0); });
    (void)kNaN;
}

} // namespace swf::avm1
