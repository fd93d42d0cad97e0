// Variables files of the movie's folder: LoadVars, loadVariables and loadVariablesNum.
// Nothing is fetched from the network; a file that cannot be read fails the load.
#include "swf/avm1/Vm.h"

#include "swf/player/MovieStage.h"

namespace swf::avm1 {

namespace {

using Args = std::vector<Value>;
// Limit of 16 << 20 = 16,777,216 bytes; a longer file makes readVariablesFile return nullopt, so
// the load fails as if unreadable.
constexpr qsizetype kMaxVariablesFile = 16 << 20;

// Missing arguments come back as an undefined Value, so every builtin below accepts short argument
// lists without bounds checks.
Value arg(const Args& a, std::size_t i)
{
    return i < a.size() ? a[i] : Value();
}

// "a=1&b=two%20words" into properties of `target`, in the file's order.
void decodeVariables(Vm& vm, Object* target, const QString& text)
{
    // SkipEmptyParts drops the empty piece in "a=1&&b=2". A pair with no '=' becomes a name with
    // an empty value, e.g. "x" sets x to "". A repeated name is set again, so the later value
    // wins.
    for (const QString& pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        QString name = eq < 0 ? pair : pair.left(eq);
        QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        // '+' becomes a space before unescaping, so "%2B" still decodes to a literal plus;
        // unescaping first would turn it into a space.
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        vm.set(target, unescapeUrl(name), Value(unescapeUrl(value)));
    }
}

// Returns nullopt when the stage has no local-file loader, the read fails or the file is over the
// limit. Trailing CR and LF are stripped, so "a=1\r\n" gives a = "1" rather than a value ending in
// a line break.
std::optional<QString> readVariablesFile(Vm& vm, const QString& url)
{
    const auto& load = vm.stage().context().loadLocalFile;
    if (!load)
        return std::nullopt;
    const std::optional<QByteArray> bytes = load(url);
    if (!bytes || bytes->size() > kMaxVariablesFile)
        return std::nullopt;
    QString text = QString::fromUtf8(*bytes);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// Only queues the request, due one tick after the current one, so the variables never arrive
// inside the action that asked for them. A null target, a null or undefined url, or one that
// converts to an empty string is refused. `clip` chooses the movie-clip path or the LoadVars path
// in finishLoads.
bool requestLoad(Vm& vm, Object* target, const Value& url, bool clip)
{
    if (!target || url.isNullish())
        return false;
    const QString u = vm.toString(url);
    if (u.isEmpty())
        return false;
    vm.pendingLoads.push_back(Vm::PendingLoad{target, u, clip, vm.stage().tickCount() + 1});
    return true;
}

} // namespace

// The refusal result of requestLoad is dropped here.
void loadVariablesInto(Vm& vm, Object* clip, const QString& url)
{
    requestLoad(vm, clip, Value(url), true);
}

void Vm::finishLoads()
{
    // Due entries are moved out before any script runs. Handlers that queue new loads then only
    // append to pendingLoads, and those new loads carry a later due tick, so they wait for a later
    // call.
    std::vector<PendingLoad> due;
    for (auto it = pendingLoads.begin(); it != pendingLoads.end();) {
        if (it->dueTick <= stage_.tickCount()) {
            due.push_back(*it);
            it = pendingLoads.erase(it);
        } else {
            ++it;
        }
    }
    for (const PendingLoad& l : due) {
        const std::optional<QString> text = readVariablesFile(*this, l.url);
        // A script exception ends only this load's handling. The loop continues, so the other due
        // loads still finish; aborts are logged.
        try {
            if (l.clip) {
                // For clips an unreadable file is dropped silently, with no Data event.
                if (!text)
                    continue;
                decodeVariables(*this, l.target, *text);
                // The event is queued after all variables are set, so its handler sees them.
                queueClipEvent(l.target, ClipEvent::Data, QStringLiteral("onData"));
            } else {
                // A failed read reaches onData as undefined, which the default onData turns into
                // onLoad(false).
                const Value src = text ? Value(*text) : Value();
                if (text) {
                    // Counts are UTF-8 bytes of the trimmed text, so "a=é\n" reports 4, not the
                    // file's 5.
                    define(l.target, QStringLiteral("_bytesLoaded"), Value(static_cast<double>(text->toUtf8().size())), PropFlag::DontEnum);
                    define(l.target, QStringLiteral("_bytesTotal"), Value(static_cast<double>(text->toUtf8().size())), PropFlag::DontEnum);
                }
                callMethod(Value(l.target), QStringLiteral("onData"), {src});
            }
        } catch (const ScriptThrow&) {
        } catch (const ScriptAbort& a) {
            stage_.log(a.reason);
        }
    }
}

void installLoadBuiltins(Vm& vm)
{
    Object* global = vm.global();
    Object* proto = vm.newObject(vm.protoObject);
    Object* ctor = vm.newFunction([](Vm& vm, Value self, Args&) -> Value {
        if (self.isObject())
            vm.define(self.object, QStringLiteral("loaded"), Value(), PropFlag::DontEnum);
        return {};
    });
    vm.define(ctor, QStringLiteral("prototype"), Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    vm.define(proto, QStringLiteral("constructor"), Value(ctor), PropFlag::DontEnum);
    vm.define(global, QStringLiteral("LoadVars"), Value(ctor), PropFlag::DontEnum);

    // The loaded and byte-count properties are reset only once the request is accepted; a refused
    // load leaves the object as it was.
    auto startLoad = [](Vm& vm, Object* target, const Value& url) -> bool {
        if (!requestLoad(vm, target, url, false))
            return false;
        vm.define(target, QStringLiteral("loaded"), Value(false), PropFlag::DontEnum);
        vm.define(target, QStringLiteral("_bytesLoaded"), Value(0.0), PropFlag::DontEnum);
        vm.define(target, QStringLiteral("_bytesTotal"), Value(), PropFlag::DontEnum);
        return true;
    };
    vm.defineMethod(proto, QStringLiteral("load"), [startLoad](Vm& vm, Value self, Args& a) -> Value {
        return Value(self.isObject() && startLoad(vm, self.object, arg(a, 0)));
    });
    // Variables arrive on the second argument, not on self; without two objects the call returns
    // false and queues nothing.
    vm.defineMethod(proto, QStringLiteral("sendAndLoad"), [startLoad](Vm& vm, Value self, Args& a) -> Value {
        const Value target = arg(a, 1);
        return Value(self.isObject() && target.isObject() && startLoad(vm, target.object, arg(a, 0)));
    });
    // Nothing is transmitted; any url that is not null or undefined is logged and reported as
    // sent.
    vm.defineMethod(proto, QStringLiteral("send"), [](Vm& vm, Value, Args& a) -> Value {
        if (arg(a, 0).isNullish())
            return Value(false);
        vm.stage().log(QStringLiteral("LoadVars.send: %1, not sent").arg(vm.toString(arg(a, 0))));
        return Value(true);
    });
    vm.defineMethod(proto, QStringLiteral("decode"), [](Vm& vm, Value self, Args& a) -> Value {
        if (self.isObject() && !a.empty())
            decodeVariables(vm, self.object, vm.toString(a[0]));
        return {};
    });
    // The default handler decodes the text and sets loaded to true before calling onLoad(true), so
    // onLoad already sees the variables. A script that replaces onData receives the raw text
    // instead, and no decoding happens.
    vm.defineMethod(proto, QStringLiteral("onData"), [](Vm& vm, Value self, Args& a) -> Value {
        if (!self.isObject())
            return {};
        const Value src = arg(a, 0);
        if (src.isUndefined()) {
            vm.callMethod(self, QStringLiteral("onLoad"), {Value(false)});
        } else {
            decodeVariables(vm, self.object, vm.toString(src));
            vm.define(self.object, QStringLiteral("loaded"), Value(true), PropFlag::DontEnum);
            vm.callMethod(self, QStringLiteral("onLoad"), {Value(true)});
        }
        return {};
    });
    vm.defineMethod(proto, QStringLiteral("onLoad"), [](Vm&, Value, Args&) -> Value { return {}; });
    vm.defineMethod(proto, QStringLiteral("getBytesLoaded"), [](Vm& vm, Value self, Args&) -> Value {
        return self.isObject() ? vm.get(self.object, QStringLiteral("_bytesLoaded")) : Value();
    });
    vm.defineMethod(proto, QStringLiteral("getBytesTotal"), [](Vm& vm, Value self, Args&) -> Value {
        return self.isObject() ? vm.get(self.object, QStringLiteral("_bytesTotal")) : Value();
    });
    // Names and values are escaped and joined with '&', the same form decode reads back.
    vm.defineMethod(proto, QStringLiteral("toString"), [](Vm& vm, Value self, Args&) -> Value {
        if (!self.isObject())
            return {};
        QStringList parts;
        for (const QString& name : vm.enumerate(self.object))
            parts << escapeUrl(name) + QLatin1Char('=') + escapeUrl(vm.toString(vm.get(self.object, name)));
        return Value(parts.join(QLatin1Char('&')));
    });
    vm.defineMethod(proto, QStringLiteral("addRequestHeader"), [](Vm&, Value, Args&) -> Value { return {}; });

    vm.defineMethod(global, QStringLiteral("loadVariables"), [](Vm& vm, Value, Args& a) -> Value {
        const Value t = arg(a, 1);
        // A non-object target is taken as a path, resolved from the current target; if no clip is
        // found the request is dropped.
        Object* clip = t.isObject() ? t.object : vm.resolvePath(vm.currentTarget(), vm.toString(t));
        if (clip)
            requestLoad(vm, clip, arg(a, 0), true);
        return {};
    });
    vm.defineMethod(global, QStringLiteral("loadVariablesNum"), [](Vm& vm, Value, Args& a) -> Value {
        // Only level 0 is served (the number 0 or a string such as "0"); other levels are ignored.
        if (vm.toNumber(arg(a, 1)) == 0)
            requestLoad(vm, vm.rootObject(), arg(a, 0), true);
        return {};
    });
    vm.defineMethod(vm.protoClip, QStringLiteral("loadVariables"), [](Vm& vm, Value self, Args& a) -> Value {
        if (self.isObject())
            requestLoad(vm, self.object, arg(a, 0), true);
        return {};
    });
}

} // namespace swf::avm1
