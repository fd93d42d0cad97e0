// The ActionScript machine on small hand-made blocks: values and variables, and the
// limits that stop a runaway script while the movie goes on.
#include "MovieBuilder.h"

#include "swf/avm1/Vm.h"
#include "swf/player/MovieStage.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace moviebuilder;
using swf::player::MovieStage;

namespace {

// Lays the actions out one after another as a reader would (offsets and sizes).
Tag script(std::vector<Action> actions)
{
    DoAction d;
    std::uint32_t offset = 0;
    for (Action& a : actions) {
        a.offset = offset;
        // Codes 0x80 and above are given 5 bytes and lower codes one. Each offset is the sum of
        // the sizes before it; for example, Push, then two one-byte codes, sit at 0, 5 and 6.
        a.size = a.code >= 0x80 ? 5 : 1;
        offset += a.size;
    }
    d.actions.actions = std::move(actions);
    return tag(std::move(d));
}

Action push(std::vector<PushValue> values)
{
    return act(ActionCode::Push, ActionPush{std::move(values)});
}

PushValue str(const char* s)
{
    PushValue v;
    v.type = PushValue::Type::String;
    v.string = s;
    return v;
}

PushValue num(double d)
{
    PushValue v;
    v.type = PushValue::Type::Double;
    v.number = d;
    return v;
}

// trace gathers the script's trace output, and log gathers the machine's own messages, such as why
// it stopped a script.
struct ScriptRun {
    QStringList trace, log;
};

ScriptRun play(const Movie& m, int frames, swf::avm1::VmLimits limits = {})
{
    ScriptRun r;
    MovieStage stage(m);
    stage.setTraceSink([&](const QString& s) { r.trace << s; });
    stage.setLogSink([&](const QString& s) { r.log << s; });
    // The machine runs with the given limits and acts on this stage.
    stage.setActionRunner(std::make_unique<swf::avm1::Vm>(stage, limits));
    stage.start();
    // start covers the first frame, so frames − 1 advances follow, and play(m, 1) never advances.
    for (int i = 1; i < frames; ++i)
        stage.advanceFrame();
    return r;
}

} // namespace

TEST(ScriptTest, ValuesAndVariables)
{
    struct Case {
        const char* what;
        std::vector<Action> actions;
        int version;
        QStringList expected;
    };
    const Case cases[] = {
        {"numbers add", {push({num(1), num(2)}), actRaw(0x47), actRaw(0x26)}, 6, {"3"}},
        {"a string joins", {push({str("a"), num(2)}), actRaw(0x47), actRaw(0x26)}, 6, {"a2"}},
        {"octal and hex strings are numbers", {push({str("010"), str("0x10")}), actRaw(0x0A), actRaw(0x26)}, 6, {"24"}},
        {"a variable is kept", {push({str("v"), num(5)}), actRaw(0x1D), push({str("v")}), actRaw(0x1C), actRaw(0x26)}, 6, {"5"}},
        {"undefined in a sum is 0 before version 7", {push({str("u")}), actRaw(0x1C), push({num(1)}), actRaw(0x47), actRaw(0x26)}, 6, {"1"}},
        {"undefined in a sum is NaN from version 7", {push({str("u")}), actRaw(0x1C), push({num(1)}), actRaw(0x47), actRaw(0x26)}, 7, {"NaN"}},
        {"small numbers in exponent form", {push({num(0.0000015)}), actRaw(0x26)}, 6, {"1.5e-6"}},
        {"an empty stack gives undefined", {actRaw(0x26)}, 6, {"undefined"}},
    };
    for (const Case& c : cases) {
        // The case's version becomes the movie version, which selects rules such as how undefined
        // counts in a sum.
        const ScriptRun r = play(movie(1, {script(c.actions), showFrame()}, static_cast<std::uint8_t>(c.version)), 1);
        EXPECT_EQ(r.trace, c.expected) << c.what;
    }
}

TEST(ScriptTest, EndlessLoopIsStoppedAndTheMovieGoesOn)
{
    // Frame 1 jumps to itself for ever; frame 2 traces.
    swf::avm1::VmLimits limits;
    // 200 ms is the script time allowed before the loop is stopped.
    limits.scriptTimeMs = 200;
    // The jump record is 5 bytes at offset 0, and branches count from a record's end, so 5 + (−5)
    // lands back at offset 0.
    const Movie m = movie(2, {script({act(ActionCode::Jump, ActionBranch{-5})}), showFrame(),
                              script({push({str("frame 2")}), actRaw(0x26)}), showFrame()});
    const ScriptRun r = play(m, 2, limits);
    // The loop in frame 1 is cut, and frame 2 still runs its trace.
    EXPECT_EQ(r.trace, QStringList{"frame 2"});
    ASSERT_FALSE(r.log.isEmpty());
    EXPECT_TRUE(r.log.front().contains("stopped"));
}

TEST(ScriptTest, EndlessRecursionIsStopped)
{
    // function f() { f(); } f(); trace("after")
    std::vector<Action> actions;
    ActionDefineFunction def;
    def.name = "f";
    // The body (Push "f", 0; CallFunction) follows the definition record.
    actions.push_back(act(ActionCode::DefineFunction, def));
    actions.push_back(push({str("f"), num(0)}));
    actions.push_back(actRaw(0x3D));
    actions.push_back(actRaw(0x17));
    actions.push_back(push({num(0), str("f")}));
    actions.push_back(actRaw(0x3D));
    actions.push_back(push({str("after")}));
    actions.push_back(actRaw(0x26));
    Tag t = script(actions);
    auto& block = std::get<DoAction>(t.body).actions;
    auto& d = std::get<ActionDefineFunction>(block.actions[0].operands);
    // With the layout from script(), DefineFunction is at 0 and the body's first push at 5, while
    // the outer push is at 12. The body therefore covers {5, 7}: the push, the call and the
    // one-byte action after it.
    d.body = {block.actions[1].offset, block.actions[4].offset - block.actions[1].offset};
    // Push "f", 0 pushes the count last: CallFunction pops the name first.
    std::get<ActionPush>(block.actions[1].operands).values = {num(0), str("f")};
    const ScriptRun r = play(movie(2, {t, showFrame(), script({push({str("frame 2")}), actRaw(0x26)}), showFrame()}), 2);
    ASSERT_FALSE(r.log.isEmpty());
    // The stop is reported as too deep, and the next frame's script still runs.
    EXPECT_TRUE(r.log.front().contains("deep"));
    EXPECT_EQ(r.trace, QStringList{"frame 2"});
}
