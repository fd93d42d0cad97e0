// The machine's side of the display list: clip objects, paths, events, intervals and the
// collection of unreachable objects between frames.
#include "swf/avm1/Vm.h"

#include "swf/player/MovieStage.h"

#include <QtMath>

#include <cmath>
#include <optional>

namespace swf::avm1 {

using player::DisplayObject;
using player::MovieStage;
using player::Timeline;

// Maps a numeric property index to its name: 0 gives "_x", 13 gives "_name" and 21 gives
// "_ymouse". Indices outside the table give an empty string.
QString propertyName(int index)
{
    static const char* const names[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes",
                                        "_alpha", "_visible", "_width", "_height", "_rotation", "_target",
                                        "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
                                        "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};
    if (index < 0 || index >= static_cast<int>(std::size(names)))
        return {};
    return QString::fromLatin1(names[index]);
}

// The builtins must be installed first, because the root object's proto is protoClip. The root is
// also registered under the stage root timeline's id.
Vm::Vm(MovieStage& stage, VmLimits limits) : stage_(stage), limits_(limits)
{
    version_ = stage.movie().header.version;
    installBuiltins();
    root_ = heap_.make(Kind::Clip, !caseSensitive());
    root_->clipIsRoot = true;
    root_->proto = protoClip;
    timelineClips_[stage.root().id()] = root_;
}

Vm::~Vm() = default;

void Vm::installBuiltins()
{
    installCoreBuiltins(*this);
    installPlayerBuiltins(*this);
    installLoadBuiltins(*this);
    installGeomBuiltins(*this);
}

// Movie time is derived from ticks, not wall time: 30 ticks at 12 fps give 2500 ms. A frame rate
// of zero or less counts as 12.
double Vm::clockMs() const
{
    const double rate = stage_.movie().header.frameRate.toDouble();
    return static_cast<double>(stage_.tickCount()) * 1000.0 / (rate > 0 ? rate : 12.0);
}

void Vm::traceLine(const QString& line)
{
    stage_.trace(line);
}

// -- Clips -------------------------------------------------------------------------------

Object* Vm::clipObject(DisplayObject& obj)
{
    // At most one script object exists per display object serial, so repeated calls return the
    // same identity.
    auto it = clips_.find(obj.serial);
    if (it != clips_.end())
        return it->second;
    // Registering in live_ is what lets displayOf resolve this object later.
    live_[obj.serial] = &obj;
    const bool text = obj.character && std::holds_alternative<DefineEditText>(*obj.character);
    Object* o = heap_.make(text ? Kind::TextField : Kind::Clip, !caseSensitive());
    o->clip = obj.serial;
    // Text fields come from DefineEditText characters. Buttons stay Kind::Clip but get
    // protoButton, which is what typeOf tests.
    o->proto = text ? protoTextField : (obj.button ? protoButton : protoClip);
    clips_.emplace(obj.serial, o);
    if (obj.sprite)
        timelineClips_[obj.sprite->id()] = o;
    return o;
}

// The root has no DisplayObject. Objects removed from the stage are erased from live_, so an old
// script object resolves to null here.
DisplayObject* Vm::displayOf(const Object* clip) const
{
    if (!clip || clip->clipIsRoot)
        return nullptr;
    const auto it = live_.find(clip->clip);
    return it == live_.end() ? nullptr : it->second;
}

// The root maps to the stage's root timeline. Other objects map to their sprite timeline, or to
// null for non-sprites and removed objects.
Timeline* Vm::timelineOf(const Object* clip) const
{
    if (!clip)
        return nullptr;
    if (clip->clipIsRoot)
        return &stage_.root();
    DisplayObject* d = displayOf(clip);
    return d ? d->sprite.get() : nullptr;
}

// May create the script object on demand through clipObject.
Object* Vm::clipOfTimeline(Timeline* t)
{
    if (!t)
        return nullptr;
    if (t == &stage_.root())
        return root_;
    if (DisplayObject* owner = t->owner())
        return clipObject(*owner);
    return nullptr;
}

// Null for the root and for removed objects. A top-level child's parent is root_.
Object* Vm::parentClip(Object* clip)
{
    DisplayObject* d = displayOf(clip);
    if (!d || !d->container)
        return nullptr;
    return clipOfTimeline(d->container);
}

// With nothing on the target stack, the root is the target.
Object* Vm::currentTarget()
{
    return currentTargets_.empty() ? root_ : currentTargets_.back();
}

// Names are gathered upward until the root or a removed ancestor. A clip b inside a gives "/a/b"
// or "_level0.a.b", and the root gives "/" or "_level0".
QString Vm::targetPath(Object* clip, bool slash)
{
    QStringList parts;
    Object* c = clip;
    int guard = 0;
    while (c && !c->clipIsRoot && guard++ < 256) {
        DisplayObject* d = displayOf(c);
        if (!d)
            break;
        parts.prepend(QString::fromStdString(d->placement.name));
        c = parentClip(c);
    }
    if (slash)
        return QLatin1Char('/') + parts.join(QLatin1Char('/'));
    return parts.isEmpty() ? QStringLiteral("_level0") : QStringLiteral("_level0.") + parts.join(QLatin1Char('.'));
}

// Segments may be separated by '/', '.' or ':', and a leading '/' starts at the root. Keywords
// match case-insensitively. Any other segment is a property or child lookup through get. A
// non-object result makes the path null and ends the walk.
Object* Vm::resolvePath(Object* base, const QString& path)
{
    if (path.isEmpty())
        return base;
    Object* cur = base;
    QString rest = path;
    if (rest.startsWith(QLatin1Char('/'))) {
        cur = root_;
        rest.remove(0, 1);
    }
    qsizetype pos = 0;
    int guard = 0;
    while (cur && pos <= rest.size() && guard++ < 256) {
        qsizetype end = pos;
        while (end < rest.size() && rest[end] != QLatin1Char('/') && rest[end] != QLatin1Char('.')
               && rest[end] != QLatin1Char(':'))
            ++end;
        // Because '.' is a separator, ".." is taken as one two-character segment. From clip c,
        // "../x.y" goes to the parent, then to its x, then to x.y.
        if (rest.mid(pos, 2) == QLatin1String(".."))
            end = pos + 2;
        const QString part = rest.mid(pos, end - pos);
        const QString lower = part.toLower();
        // Empty segments, such as one after a trailing '/', and "this" leave the current object
        // unchanged.
        if (part.isEmpty() || lower == QLatin1String("this")) {
        } else if (part == QLatin1String("..") || lower == QLatin1String("_parent")) {
            cur = parentClip(cur);
        } else if (lower == QLatin1String("_root") || lower.startsWith(QLatin1String("_level"))) {
            cur = root_;
        } else if (lower == QLatin1String("_global")) {
            cur = global_;
        } else {
            const Value v = get(cur, part);
            cur = v.isObject() ? v.object : nullptr;
        }
        if (end >= rest.size())
            break;
        pos = end + 1;
    }
    return cur;
}

// Finds the child by instance name in the clip's timeline, using the machine's case rule.
// Non-sprites have no children.
Object* clipChild(Vm& vm, Object* clip, const QString& name)
{
    Timeline* t = vm.timelineOf(clip);
    if (!t)
        return nullptr;
    DisplayObject* d = t->childByName(name.toStdString(), vm.caseSensitive());
    return d ? vm.clipObject(*d) : nullptr;
}

// Lists named children in reverse display-list order and skips unnamed ones.
void clipChildNames(Vm& vm, Object* clip, std::vector<QString>& out)
{
    Timeline* t = vm.timelineOf(clip);
    if (!t)
        return;
    for (auto it = t->displayList().rbegin(); it != t->displayList().rend(); ++it)
        if (!it->second->placement.name.empty())
            out.push_back(QString::fromStdString(it->second->placement.name));
}

namespace {

// Position in pixels, scales in percent, rotation in degrees.
struct Decomposed {
    double x, y, xscale, yscale, rotation;
};

// Translation is converted from twips (twentieths of a pixel). Scales are the column lengths times
// 100, and rotation is the angle of the first column. A 90° turn (a=0, b=1, c=-1, d=0) gives 100,
// 100, 90.
Decomposed decompose(const Matrix& m)
{
    const double a = m.scaleX.toDouble(), b = m.rotateSkew0.toDouble(), c = m.rotateSkew1.toDouble(),
                 d = m.scaleY.toDouble();
    Decomposed r;
    r.x = m.translateX.value / 20.0;
    r.y = m.translateY.value / 20.0;
    r.xscale = std::sqrt(a * a + b * b) * 100;
    r.yscale = std::sqrt(c * c + d * d) * 100;
    r.rotation = std::atan2(b, a) * 180 / M_PI;
    // A mirrored matrix (negative determinant) reports its flip as a negative yscale.
    if (a * d - b * c < 0)
        r.yscale = -r.yscale;
    return r;
}

// Builds pure rotation plus scale, so any skew in the previous matrix is lost. xscale 200 with
// rotation 0 gives scaleX 2 and zero skews.
void recompose(Matrix& m, double xscale, double yscale, double rotation)
{
    const double rad = rotation * M_PI / 180;
    const double sx = xscale / 100, sy = yscale / 100;
    m.scaleX = Fixed16::fromDouble(std::cos(rad) * sx);
    m.rotateSkew0 = Fixed16::fromDouble(std::sin(rad) * sx);
    m.rotateSkew1 = Fixed16::fromDouble(-std::sin(rad) * sy);
    m.scaleY = Fixed16::fromDouble(std::cos(rad) * sy);
}

// Rounds to the nearest twentieth: 10.037 becomes 200.74, then 201, then 10.05.
double roundTwips(double v)
{
    return std::round(v * 20) / 20;
}

// Multiplies the object's matrix by each ancestor's in turn, stopping at the root timeline, which
// has no owner. QTransform maps row vectors, so the child's matrix applies first and the result
// maps local twips to stage twips.
QTransform toStageOf(Vm& vm, DisplayObject* d)
{
    QTransform t;
    int guard = 0;
    while (d && guard++ < 256) {
        t = t * player::toTransform(d->placement.matrix);
        Timeline* c = d->container;
        d = c ? c->owner() : nullptr;
    }
    (void)vm;
    return t;
}

} // namespace

// The root and removed objects have no display object, so they get the identity transform.
QTransform clipToStage(Vm& vm, Object* clip)
{
    return toStageOf(vm, vm.displayOf(clip));
}

bool textGetSpecial(Vm& vm, Object* field, const QString& name, Value& out);

namespace {

// Names of blend modes as scripts see them, by the format's numbers (0 and 1: normal).
const char* const kBlendNames[] = {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
                                   "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
                                   "hardlight"};

// The mode a script value names: a number (its low byte) or an exact name; null and
// undefined are normal; anything else names nothing.
std::optional<BlendMode> blendModeOf(Vm& vm, const Value& v)
{
    // Numbers use their low byte, so 3 is multiply and 257 reads as 1, which is normal. Names must
    // match exactly and in lower case, as in the table.
    if (v.isNullish())
        return BlendMode::Normal;
    if (v.isNumber()) {
        const int n = vm.toInt32(v) & 0xFF;
        if (n >= 1 && n < static_cast<int>(std::size(kBlendNames)))
            return static_cast<BlendMode>(n == 1 ? 0 : n);
        return std::nullopt;
    }
    if (v.isString())
        for (int i = 1; i < static_cast<int>(std::size(kBlendNames)); ++i)
            if (v.string == QLatin1String(kBlendNames[i]))
                return static_cast<BlendMode>(i == 1 ? 0 : i);
    return std::nullopt;
}

} // namespace

// Returns true when the name is answered here; otherwise the caller's normal property lookup goes
// on. Text fields send non-underscore names to their own handler.
bool clipGetSpecial(Vm& vm, Object* clip, const QString& name, Value& out)
{
    if (clip->kind == Kind::TextField && !name.startsWith(QLatin1Char('_')))
        return textGetSpecial(vm, clip, name, out);
    if (name == QLatin1String("blendMode") && vm.version() >= 8) {
        const DisplayObject* d = vm.displayOf(clip);
        const auto mode = d ? static_cast<std::size_t>(d->placement.blendMode) : 0;
        out = Value(QString::fromLatin1(mode < std::size(kBlendNames) ? kBlendNames[mode] : "normal"));
        return true;
    }
    if (name.isEmpty() || name[0] != QLatin1Char('_'))
        return false;
    const QString n = name.toLower();
    DisplayObject* d = vm.displayOf(clip);
    Timeline* t = vm.timelineOf(clip);
    // _root, _level0, _global and _parent are answered even for objects already removed from the
    // stage.
    if (n == QLatin1String("_root") || n == QLatin1String("_level0")) {
        out = Value(vm.rootObject());
        return true;
    }
    if (n == QLatin1String("_global") && vm.version() >= 6) {
        out = Value(vm.global());
        return true;
    }
    if (n == QLatin1String("_parent")) {
        Object* p = vm.parentClip(clip);
        out = p ? Value(p) : Value();
        return true;
    }
    // A removed object answers none of the other underscore names, so they fall through to
    // ordinary properties.
    if (!d && !clip->clipIsRoot) {
        return false;
    }
    // The root uses an identity matrix, so its _x is 0, its _xscale 100 and its _rotation 0.
    const Matrix m = d ? d->placement.matrix : Matrix{};
    const Decomposed dc = decompose(m);
    if (n == QLatin1String("_x")) out = Value(dc.x);
    else if (n == QLatin1String("_y")) out = Value(dc.y);
    else if (n == QLatin1String("_xscale")) out = Value(dc.xscale);
    else if (n == QLatin1String("_yscale")) out = Value(dc.yscale);
    else if (n == QLatin1String("_rotation")) out = Value(dc.rotation);
    else if (n == QLatin1String("_alpha")) out = Value(d ? d->placement.colorTransform.alphaMult.raw / 256.0 * 100 : 100.0);
    else if (n == QLatin1String("_visible")) out = Value(d ? d->placement.visible : true);
    else if (n == QLatin1String("_width") || n == QLatin1String("_height")) {
        // objectBounds is taken in the object's own space. It is mapped through its matrix, so a
        // 2000-twip-wide shape at xscale 50 reports _width 50.
        QRectF b = d ? vm.stage().objectBounds(*d) : QRectF();
        // The root has no bounds of its own: it is the union of its top-level children, each
        // placed by its matrix.
        if (clip->clipIsRoot) {
            QRectF u;
            for (const auto& [depth, child] : vm.stage().root().displayList())
                u |= player::toTransform(child->placement.matrix).mapRect(vm.stage().objectBounds(*child));
            b = u;
        } else {
            b = player::toTransform(m).mapRect(b);
        }
        // Converts twips to pixels and rounds to the nearest twentieth.
        out = Value(roundTwips((n == QLatin1String("_width") ? b.width() : b.height()) / 20.0));
    } else if (n == QLatin1String("_currentframe")) out = Value(t ? std::max(1, t->currentFrame() + 1) : 1.0);
    else if (n == QLatin1String("_totalframes") || n == QLatin1String("_framesloaded")) out = Value(t ? t->totalFrames() : 1.0);
    else if (n == QLatin1String("_name")) out = Value(d ? QString::fromStdString(d->placement.name) : QString());
    else if (n == QLatin1String("_target")) out = Value(vm.targetPath(clip, true));
    else if (n == QLatin1String("_url")) out = Value(vm.sourcePath);
    else if (n == QLatin1String("_droptarget")) out = Value(QString());
    else if (n == QLatin1String("_xmouse") || n == QLatin1String("_ymouse")) {
        bool ok = true;
        // Maps the stage mouse point into the clip's space, then rounds to whole pixels.
        const QPointF local = clipToStage(vm, clip).inverted(&ok).map(vm.mouse);
        out = Value(std::round(n == QLatin1String("_xmouse") ? local.x() / 20 : local.y() / 20));
    } else if (n == QLatin1String("_quality")) out = Value(QStringLiteral("HIGH"));
    else if (n == QLatin1String("_highquality")) out = Value(1.0);
    else if (n == QLatin1String("_focusrect")) out = Value(true);
    else if (n == QLatin1String("_soundbuftime")) out = Value(5.0);
    else if (n == QLatin1String("_lockroot")) out = Value(false);
    else
        return false;
    // Every answered branch leaves out set.
    return true;
}

// Returns true when the write is consumed here, and false when set should store it as an ordinary
// property.
bool clipSetSpecial(Vm& vm, Object* clip, const QString& name, const Value& value)
{
    // text and htmlText both store the same converted string into the display object.
    if (clip->kind == Kind::TextField && (name == QLatin1String("text") || name == QLatin1String("htmlText"))) {
        if (DisplayObject* d = vm.displayOf(clip))
            d->text = vm.toString(value);
        return true;
    }
    if (name == QLatin1String("enabled")) {
        if (DisplayObject* d = vm.displayOf(clip))
            d->mouseEnabled = vm.toBoolean(value);
        return false; // kept as a property too
    }
    // An unrecognised mode still counts as consumed, so nothing is stored and the mode stays as it
    // was.
    if (name == QLatin1String("blendMode") && vm.version() >= 8) {
        DisplayObject* d = vm.displayOf(clip);
        if (const auto mode = blendModeOf(vm, value); d && mode) {
            d->placement.blendMode = *mode;
            d->scriptOwned |= player::ScriptOwned::Blend;
        }
        return true;
    }
    if (name.isEmpty() || name[0] != QLatin1Char('_'))
        return false;
    const QString n = name.toLower();
    static const QStringList known{"_x", "_y", "_xscale", "_yscale", "_rotation", "_alpha", "_visible", "_width",
                                   "_height", "_name", "_currentframe", "_totalframes", "_framesloaded",
                                   "_target", "_url", "_droptarget", "_xmouse", "_ymouse", "_parent"};
    // Unknown underscore names become ordinary properties. Known read-only ones, such as _target
    // or _url, are swallowed without effect.
    if (!known.contains(n))
        return false;
    DisplayObject* d = vm.displayOf(clip);
    // A removed object swallows every known name.
    if (!d)
        return true;
    const double v = vm.toNumber(value);
    Matrix& m = d->placement.matrix;
    const Decomposed dc = decompose(m);
    auto owned = [&](std::uint32_t bit) { d->scriptOwned |= bit; };
    // Rounded to twips: 10.03 becomes 200.6, stored as 201.
    if (n == QLatin1String("_x") || n == QLatin1String("_y")) {
        if (std::isnan(v) || std::isinf(v))
            return true;
        (n == QLatin1String("_x") ? m.translateX : m.translateY) = Twips{static_cast<std::int32_t>(std::round(v * 20))};
        owned(player::ScriptOwned::Transform);
    } else if (n == QLatin1String("_xscale") || n == QLatin1String("_yscale") || n == QLatin1String("_rotation")) {
        if (std::isnan(v) || std::isinf(v))
            return true;
        // The other two components come from the current matrix, so setting one keeps the rest.
        // Rotation wraps by fmod: 370 becomes 10, and -30 stays -30.
        double xs = dc.xscale, ys = dc.yscale, rot = dc.rotation;
        if (n == QLatin1String("_xscale")) xs = v;
        else if (n == QLatin1String("_yscale")) ys = v;
        else rot = std::fmod(v, 360.0);
        recompose(m, xs, ys, rot);
        owned(player::ScriptOwned::Transform);
    } else if (n == QLatin1String("_width") || n == QLatin1String("_height")) {
        // The new scale is the target size over the unscaled size. With 1000-twip bounds (50 px),
        // _width 100 gives xscale 200. Empty bounds make the write a no-op.
        const QRectF b = vm.stage().objectBounds(*d);
        const double size = (n == QLatin1String("_width") ? b.width() : b.height()) / 20.0;
        if (size <= 0 || std::isnan(v))
            return true;
        double xs = dc.xscale, ys = dc.yscale;
        (n == QLatin1String("_width") ? xs : ys) = v / size * 100;
        recompose(m, xs, ys, dc.rotation);
        owned(player::ScriptOwned::Transform);
    } else if (n == QLatin1String("_alpha")) {
        if (std::isnan(v))
            return true;
        // Percent becomes an 8.8 fixed-point multiplier, truncated: 50 becomes 128.
        d->placement.colorTransform.alphaMult = Fixed8{static_cast<std::int32_t>(v * 256 / 100)};
        owned(player::ScriptOwned::Color);
    } else if (n == QLatin1String("_visible")) {
        // A string that toBoolean treats as false leaves the object hidden. Other values are also
        // shown when their number is non-zero and not NaN.
        d->placement.visible = vm.toBoolean(value) || (value.isString() ? false : vm.toNumber(value) != 0 && !std::isnan(vm.toNumber(value)));
        owned(player::ScriptOwned::Visible);
    } else if (n == QLatin1String("_name")) {
        // A renamed object is found by its new name in later child lookups.
        d->placement.name = vm.toString(value).toStdString();
        owned(player::ScriptOwned::Name);
    }
    return true;
}

// -- Running blocks and events -----------------------------------------------------------

namespace {

// Scoped depth counter: raises the counter on construction and lowers it on destruction, including
// during exception unwinding.
struct RunGuard {
    Vm& vm;
    int& depth;
    RunGuard(Vm& v, int& d) : vm(v), depth(d) { ++depth; }
    ~RunGuard() { --depth; }
};

} // namespace

// Runs a timeline's action block with its clip as both this and target. Uncaught script throws are
// dropped, and aborts are logged.
void Vm::run(MovieStage&, Timeline& target, const ActionBlock& block)
{
    Object* clip = clipOfTimeline(&target);
    if (!clip)
        return;
    // aborted_ is cleared at the start of each frame, so later frames run again.
    if (aborted_)
        return;
    if (!frameClock_.isValid())
        frameClock_.start();
    try {
        // Takes the larger of the byte length and the last decoded action's end, so no decoded
        // action falls outside the range.
        const std::uint32_t end = std::max<std::uint32_t>(static_cast<std::uint32_t>(block.bytes.size()),
                                                          block.actions.empty() ? 0 : block.actions.back().end());
        runBlock(clip, block, CodeRange{0, end}, {}, Value(clip), nullptr, nullptr, nullptr, version_);
    } catch (const ScriptThrow& t) {
        (void)t;
    } catch (const ScriptAbort& a) {
        stage_.log(a.reason);
    }
}

// Frame n's actions are the DoAction tags after the n-th ShowFrame and before the next. Frame 0 is
// everything before the first ShowFrame. Exceptions are not caught here.
void runFrameActions(Vm& vm, Timeline& t, int frame, Object* clip)
{
    const auto& tags = t.tags();
    for (std::size_t i = 0, fr = 0; i < tags.size(); ++i) {
        if (std::holds_alternative<ShowFrame>(tags[i].body)) {
            ++fr;
            continue;
        }
        if (static_cast<int>(fr) == frame) {
            if (const auto* a = std::get_if<DoAction>(&tags[i].body))
                vm.runBlock(clip, a->actions, CodeRange{0, static_cast<std::uint32_t>(a->actions.bytes.size())}, {},
                            Value(clip), nullptr, nullptr, nullptr, vm.version());
        }
    }
}

// Matching onClipEvent blocks run first, in placement order, and then the named handler method.
// Bit 0 skips the blocks. One try covers both, so a throw skips everything after it.
void Vm::runClipEventNow(Object* clip, std::uint32_t bit, const QString& handler)
{
    if (aborted_)
        return;
    if (!frameClock_.isValid())
        frameClock_.start();
    try {
        DisplayObject* d = displayOf(clip);
        if (bit && d && d->placement.clipActions) {
            for (const ClipAction& ca : *d->placement.clipActions) {
                if (ca.events & bit)
                    runBlock(clip, ca.actions, CodeRange{0, static_cast<std::uint32_t>(ca.actions.bytes.size())}, {},
                             Value(clip), nullptr, nullptr, nullptr, version_);
            }
        }
        if (!handler.isEmpty()) {
            const Value fn = get(clip, handler);
            if (fn.isObject() && fn.object->isFunction())
                call(fn, Value(clip), {});
        }
    } catch (const ScriptThrow&) {
    } catch (const ScriptAbort& a) {
        stage_.log(a.reason);
    }
}

void Vm::queueClipEvent(Object* clip, std::uint32_t bit, const QString& handler)
{
    pushObjectRoot(clip); // kept until the call runs
    // The lambda captures this, so the machine must outlive the stage's queued calls.
    stage_.queueCall([this, clip, bit, handler] {
        runClipEventNow(clip, bit, handler);
        // Removes exactly one entry. A clip queued twice stays rooted until both of its calls have
        // run.
        for (auto it = objectRoots_.begin(); it != objectRoots_.end(); ++it)
            if (*it == clip) {
                objectRoots_.erase(it);
                break;
            }
    });
}

// Called for every constructed display object, not just sprites. Non-sprites only get registered
// and named.
void Vm::objectConstructed(MovieStage&, DisplayObject& obj)
{
    live_[obj.serial] = &obj;
    // Unnamed objects get the names the reference player gives them.
    ++instanceCounter_;
    // The counter advances for every object, named or not, so the third object constructed, if
    // unnamed, becomes "instance3".
    if (obj.placement.name.empty()) {
        obj.placement.name = "instance" + std::to_string(instanceCounter_);
        obj.scriptOwned |= player::ScriptOwned::Name;
    }
    if (!obj.sprite)
        return;
    Object* clip = clipObject(obj);
    // A class registered for this character takes over the clip's prototype at once. Its
    // constructor call is queued, with the clip kept rooted until that call has run.
    const auto cls = registeredClasses.find(obj.placement.characterId);
    if (cls != registeredClasses.end()) {
        const Value proto = get(cls->second, QStringLiteral("prototype"));
        if (proto.isObject())
            clip->proto = proto.object;
        Object* ctor = cls->second;
        pushObjectRoot(clip);
        stage_.queueCall([this, clip, ctor] {
            try {
                call(Value(ctor), Value(clip), {});
            } catch (const ScriptThrow&) {
            } catch (const ScriptAbort& a) {
                stage_.log(a.reason);
            }
            for (auto it = objectRoots_.begin(); it != objectRoots_.end(); ++it)
                if (*it == clip) {
                    objectRoots_.erase(it);
                    break;
                }
        });
    }
    if (obj.placement.clipActions) {
        for (const ClipAction& ca : *obj.placement.clipActions)
            if (ca.events & (ClipEvent::Initialize | ClipEvent::Construct)) {
                // Both bits are passed, so blocks for either event run. They are queued after any
                // class constructor call.
                queueClipEvent(clip, ClipEvent::Initialize | ClipEvent::Construct, {});
                break;
            }
    }
}

// Queues the Load blocks and the onLoad method for sprites only.
void Vm::objectLoaded(MovieStage&, DisplayObject& obj)
{
    if (!obj.sprite)
        return;
    queueClipEvent(clipObject(obj), ClipEvent::Load, QStringLiteral("onLoad"));
}

// The object leaves live_ before any handler runs, so displayOf returns null inside those
// handlers.
void Vm::objectRemoved(MovieStage&, DisplayObject& obj)
{
    const auto it = clips_.find(obj.serial);
    if (it != clips_.end()) {
        Object* clip = it->second;
        bool hasUnload = false;
        if (obj.placement.clipActions)
            for (const ClipAction& ca : *obj.placement.clipActions)
                hasUnload = hasUnload || (ca.events & ClipEvent::Unload);
        live_.erase(obj.serial);
        if (hasUnload) {
            // The clip is gone by the time its handler runs: it keeps the actions itself.
            const ActionBlock* blocks[8] = {};
            // At most eight Unload blocks are kept. Their pointers are copied so the queued call
            // does not need the display object.
            int n = 0;
            for (const ClipAction& ca : *obj.placement.clipActions)
                if ((ca.events & ClipEvent::Unload) && n < 8)
                    blocks[n++] = &ca.actions;
            // Rooted because the clips_ entry that kept it alive is erased below.
            pushObjectRoot(clip);
            std::vector<const ActionBlock*> list(blocks, blocks + n);
            stage_.queueCall([this, clip, list] {
                for (const ActionBlock* b : list) {
                    try {
                        runBlock(clip, *b, CodeRange{0, static_cast<std::uint32_t>(b->bytes.size())}, {}, Value(clip),
                                 nullptr, nullptr, nullptr, version_);
                    } catch (const ScriptThrow&) {
                    } catch (const ScriptAbort& a) {
                        stage_.log(a.reason);
                    }
                }
                for (auto it = objectRoots_.begin(); it != objectRoots_.end(); ++it)
                    if (*it == clip) {
                        objectRoots_.erase(it);
                        break;
                    }
            });
        } else if (clip->own(key(QStringLiteral("onUnload")))) {
            // Without Unload blocks, only an own onUnload runs; an inherited one is not called.
            queueClipEvent(clip, 0, QStringLiteral("onUnload"));
        }
        if (obj.sprite)
            timelineClips_.erase(obj.sprite->id());
        clips_.erase(it);
    }
    live_.erase(obj.serial);
    // Dragging stops when the dragged object goes away.
    if (drag.serial == obj.serial)
        drag.serial = 0;
}

namespace {

// Depth-first over sprites only: each sprite comes before its children, in display-list order.
void collectClips(Vm& vm, Timeline& t, std::vector<Object*>& out)
{
    for (auto& [depth, obj] : t.displayList()) {
        if (obj->sprite) {
            out.push_back(vm.clipObject(*obj));
            collectClips(vm, *obj->sprite, out);
        }
    }
}

} // namespace

// Clears any abort, restarts the per-frame clock and queues enterFrame events for the frame.
void Vm::frameStarting(MovieStage&)
{
    aborted_ = false;
    frameClock_.start();
    std::vector<Object*> clips;
    collectClips(*this, stage_.root(), clips);
    // Newest first, as the reference player runs them.
    for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
        Object* clip = *it;
        DisplayObject* d = displayOf(clip);
        // Objects born during this tick get no enterFrame on their first frame.
        if (!d || d->bornTick == stage_.tickCount())
            continue;
        bool clipEvent = false;
        if (d->placement.clipActions)
            for (const ClipAction& ca : *d->placement.clipActions)
                clipEvent = clipEvent || (ca.events & ClipEvent::EnterFrame);
        // has also finds an inherited onEnterFrame, for example one on a registered class
        // prototype.
        const bool handler = has(clip, QStringLiteral("onEnterFrame"));
        if (clipEvent || handler)
            queueClipEvent(clip, ClipEvent::EnterFrame, handler ? QStringLiteral("onEnterFrame") : QString());
    }
    // The root is not in the collected list. It gets only a handler call, with no clip-action bit.
    if (has(root_, QStringLiteral("onEnterFrame")))
        queueClipEvent(root_, 0, QStringLiteral("onEnterFrame"));
}

// Fixed order: due intervals, load completion, the queued actions, dragging, bound text, and
// finally collection once more than 20000 objects have been made since the last one.
void Vm::frameEnded(MovieStage&)
{
    // Intervals due by the movie's clock.
    const double now = clockMs();
    // Due ids are gathered first, so callbacks can add or clear intervals safely. Each id is
    // looked up again, so one callback can cancel a later one in the same frame.
    std::vector<int> due;
    for (auto& [id, iv] : intervals)
        if (iv.nextDueMs <= now)
            due.push_back(id);
    for (int id : due) {
        auto it = intervals.find(id);
        if (it == intervals.end())
            continue;
        // Copied before erase, because a one-shot entry is gone by the time it is called.
        Interval iv = it->second;
        // Repeating intervals reschedule from now, at least 1 ms ahead, so each interval fires at
        // most once per frame. At 12 fps with a 100 ms period, it fires at about 166.7 ms, then at
        // 333.3 ms.
        if (iv.once)
            intervals.erase(it);
        else
            it->second.nextDueMs = now + std::max(iv.periodMs, 1);
        try {
            // With no method name, the function is called with undefined as this. Otherwise the
            // named method is called on fn.
            if (iv.method.isEmpty())
                call(iv.fn, Value(), iv.args);
            else
                callMethod(iv.fn, iv.method, iv.args);
        } catch (const ScriptThrow&) {
        } catch (const ScriptAbort& a) {
            stage_.log(a.reason);
        }
    }
    finishLoads();
    stage_.runQueuedActions();
    updateDrag();
    extern void updateBoundText(Vm&);
    updateBoundText(*this);
    if (heap_.sinceCollect() > 20000)
        markAndSweep();
}

void Vm::markAndSweep()
{
    // Roots are the built-in prototypes and singletons, every clip script object still in clips_,
    // registered classes, shared objects, pending load targets, explicit roots and the current
    // target stack.
    std::vector<Object*> roots{global_, root_, protoObject, protoFunction, protoArray, protoString, protoNumber,
                               protoBoolean, protoClip, protoButton, protoTextField, protoDate, protoSound,
                               protoColor, keyObject, mouseObject, stageObject};
    for (auto& [serial, o] : clips_)
        roots.push_back(o);
    for (auto& [id, o] : registeredClasses)
        roots.push_back(o);
    for (auto& [name, o] : sharedObjects)
        roots.push_back(o);
    for (const PendingLoad& l : pendingLoads)
        roots.push_back(l.target);
    roots.insert(roots.end(), objectRoots_.begin(), objectRoots_.end());
    roots.insert(roots.end(), currentTargets_.begin(), currentTargets_.end());
    std::vector<const Value*> values;
    // Interval functions and their arguments, and every value on registered stacks, are held as
    // values.
    for (auto& [id, iv] : intervals) {
        values.push_back(&iv.fn);
        for (const Value& a : iv.args)
            values.push_back(&a);
    }
    for (std::vector<Value>* s : stackRoots_)
        for (const Value& v : *s)
            values.push_back(&v);
    heap_.collect(roots, values);
}

// Calls the event method on each element of the broadcaster's _listeners. Each listener's throw is
// handled on its own, so the rest still run.
void Vm::broadcast(Object* broadcaster, const QString& event, std::vector<Value> args)
{
    if (!broadcaster)
        return;
    const Value list = get(broadcaster, QStringLiteral("_listeners"));
    if (!list.isObject())
        return;
    // Copied first, so listeners added or removed during the broadcast do not change this round.
    const std::vector<Value> listeners = list.object->elements;
    for (const Value& l : listeners) {
        try {
            callMethod(l, event, args);
        } catch (const ScriptThrow&) {
        } catch (const ScriptAbort& a) {
            stage_.log(a.reason);
        }
    }
}

// mouse holds a stage point in twips. Listeners are called at once, and then the queue is drained.
void Vm::mouseMoved(QPointF p)
{
    mouse = p;
    broadcast(mouseObject, QStringLiteral("onMouseMove"), {});
    stage_.runQueuedActions();
}

// Mouse listeners are called before any clip event is queued. Every sprite clip with a matching
// block or handler gets the event, and the queue is drained at the end.
void Vm::mouseButton(bool down)
{
    broadcast(mouseObject, down ? QStringLiteral("onMouseDown") : QStringLiteral("onMouseUp"), {});
    std::vector<Object*> clips;
    collectClips(*this, stage_.root(), clips);
    for (Object* c : clips) {
        DisplayObject* d = displayOf(c);
        if (!d)
            continue;
        const std::uint32_t bit = down ? ClipEvent::MouseDown : ClipEvent::MouseUp;
        bool any = false;
        if (d->placement.clipActions)
            for (const ClipAction& ca : *d->placement.clipActions)
                any = any || (ca.events & bit);
        if (any || has(c, down ? QStringLiteral("onMouseDown") : QStringLiteral("onMouseUp")))
            queueClipEvent(c, bit, down ? QStringLiteral("onMouseDown") : QStringLiteral("onMouseUp"));
    }
    stage_.runQueuedActions();
}

void Vm::keyChanged(int code, int charCode, bool down)
{
    // Codes 1–255 are tracked; others only update lastKey.
    if (code > 0 && code < 256)
        keyDown[code] = down ? 1 : 0;
    if (down) {
        lastKey = code;
        lastAscii = charCode;
    }
    broadcast(keyObject, down ? QStringLiteral("onKeyDown") : QStringLiteral("onKeyUp"), {});
    std::vector<Object*> clips;
    collectClips(*this, stage_.root(), clips);
    // Unlike mouse events, key events run only onClipEvent blocks; no handler method is called.
    for (Object* c : clips) {
        DisplayObject* d = displayOf(c);
        if (!d || !d->placement.clipActions)
            continue;
        const std::uint32_t bit = down ? ClipEvent::KeyDown : ClipEvent::KeyUp;
        for (const ClipAction& ca : *d->placement.clipActions)
            if (ca.events & bit) {
                queueClipEvent(c, bit, {});
                break;
            }
    }
    stage_.runQueuedActions();
}

// Moves the dragged object so its parent-space position follows the mouse. The drag ends if the
// object is gone.
void Vm::updateDrag()
{
    if (!drag.serial)
        return;
    const auto it = live_.find(drag.serial);
    if (it == live_.end()) {
        drag.serial = 0;
        return;
    }
    DisplayObject* d = it->second;
    // Children of the root timeline keep the identity transform, so the mouse point is used as is.
    QTransform parent;
    if (d->container && d->container->owner())
        parent = toStageOf(*this, d->container->owner());
    bool ok = true;
    QPointF local = parent.inverted(&ok).map(mouse);
    if (!drag.lockCenter)
        local += drag.offset;
    // Converts twips to pixels, the units of the constraint box.
    double x = local.x() / 20, y = local.y() / 20;
    // Taking min and max first makes a reversed box work: left 100 and right 0 clamp x to the
    // range 0 to 100.
    if (drag.constrained) {
        x = std::clamp(x, std::min(drag.left, drag.right), std::max(drag.left, drag.right));
        y = std::clamp(y, std::min(drag.top, drag.bottom), std::max(drag.top, drag.bottom));
    }
    d->placement.matrix.translateX = Twips{static_cast<std::int32_t>(std::round(x * 20))};
    d->placement.matrix.translateY = Twips{static_cast<std::int32_t>(std::round(y * 20))};
    d->scriptOwned |= player::ScriptOwned::Transform;
}

// Returns the first exported symbol whose name matches under the machine's case rule, or 0 when
// none does.
std::uint16_t Vm::characterByExportName(const QString& name) const
{
    const std::string n = name.toStdString();
    for (const Tag& tag : stage_.movie().tags) {
        if (const auto* e = std::get_if<ExportAssets>(&tag.body)) {
            for (const SymbolName& s : e->symbols)
                if (QString::fromStdString(s.name).compare(name, caseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
                    return s.id;
        }
    }
    (void)n;
    return 0;
}

// Reverse lookup by exact id: the first export name found, or an empty string.
QString Vm::exportName(std::uint16_t id) const
{
    for (const Tag& tag : stage_.movie().tags)
        if (const auto* e = std::get_if<ExportAssets>(&tag.body))
            for (const SymbolName& s : e->symbols)
                if (s.id == id)
                    return QString::fromStdString(s.name);
    return {};
}

} // namespace swf::avm1
