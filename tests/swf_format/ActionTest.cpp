// Action records: operands of every kind, function and try bodies as byte ranges, and
// blocks that break part way.
#include "swf/format/Reader.h"
#include "tests/swf_format/FixtureWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace swf;
using fixture::BitWriter;

namespace {

// An action record with a payload.
Bytes act(std::uint8_t code, const Bytes& payload)
{
    BitWriter w;
    // The record is the code byte, then the payload length as a 16-bit field, then the payload.
    // This helper writes the length for every code, so the tests use it only for codes that carry
    // one (0x80 and above) and write lower codes as bare bytes.
    w.u8(code).u16(static_cast<std::uint16_t>(payload.size())).bytes(payload);
    return w.data();
}

// Decoding reads from offset 0 of the block's own copy of the bytes, so action offsets and body
// ranges refer into b.bytes. Version 8 is the default when a test gives none.
ActionBlock decode(const Bytes& bytes, std::uint8_t version = 8)
{
    ActionBlock b;
    b.bytes = bytes;
    decodeActions(b.bytes, 0, version, b.actions, b.decodeErrorAt);
    return b;
}

template <class T>
const T& operands(const ActionBlock& b, std::size_t i)
{
    // at() throws when i is past the list. A different variant alternative throws a message with
    // the index, so a wrong decode fails the test instead of dereferencing null.
    const T* o = std::get_if<T>(&b.actions.at(i).operands);
    if (!o)
        throw std::runtime_error("action " + std::to_string(i) + " has other operands");
    return *o;
}

} // namespace

TEST(Actions, PushValuesOfEveryType)
{
    BitWriter p;
    // Each push value is a type byte followed by its value. The checks below expect 0 with a
    // string, 1 with a 32-bit float, 2 and 3 with nothing, 4 with register 3, and 5 with boolean
    // 1.
    p.u8(0).str("hi").u8(1).f32(1.5f).u8(2).u8(3).u8(4).u8(3).u8(5).u8(1);
    // Double 0.1 as two little-endian words, high word first.
    double d = 0.1;
    std::uint64_t bits;
    // memcpy takes the double's exact bit pattern without reinterpreting the pointer.
    std::memcpy(&bits, &d, 8);
    p.u8(6).u32(static_cast<std::uint32_t>(bits >> 32)).u32(static_cast<std::uint32_t>(bits));
    // Type 7 carries -5 as the 32-bit pattern 0xFFFFFFFB. Type 8 carries a one-byte index of 200,
    // and type 9 a two-byte index of 40000. Both sit above the signed ranges of their widths, so a
    // signed read would turn them negative.
    p.u8(7).u32(static_cast<std::uint32_t>(-5)).u8(8).u8(200).u8(9).u16(40000);
    // The trailing 0x00 is a one-byte record of its own, decoded as the second action.
    const ActionBlock b = decode(fixture::concat({act(0x96, p.data()), Bytes{0x00}}));
    ASSERT_FALSE(b.decodeErrorAt);
    ASSERT_EQ(b.actions.size(), 2u);
    const auto& v = operands<ActionPush>(b, 0).values;
    ASSERT_EQ(v.size(), 10u);
    using T = PushValue::Type;
    EXPECT_EQ(v[0].type, T::String);
    EXPECT_EQ(v[0].string, "hi");
    EXPECT_EQ(v[1].type, T::Float);
    EXPECT_DOUBLE_EQ(v[1].number, 1.5);
    EXPECT_EQ(v[2].type, T::Null);
    EXPECT_EQ(v[3].type, T::Undefined);
    EXPECT_EQ(v[4].type, T::Register);
    EXPECT_EQ(v[4].integer, 3);
    EXPECT_EQ(v[5].type, T::Boolean);
    EXPECT_EQ(v[5].integer, 1);
    EXPECT_EQ(v[6].type, T::Double);
    EXPECT_DOUBLE_EQ(v[6].number, 0.1);
    // Only the value of item 7 is checked: the 32-bit pattern must read back as a signed -5.
    EXPECT_EQ(v[7].integer, -5);
    EXPECT_EQ(v[8].type, T::Constant8);
    EXPECT_EQ(v[8].integer, 200);
    EXPECT_EQ(v[9].type, T::Constant16);
    EXPECT_EQ(v[9].integer, 40000);
    EXPECT_EQ(b.actions[1].code, 0);
    // End must begin right where the push ends, so the whole push, 3 header bytes plus its
    // payload, was consumed.
    EXPECT_EQ(b.actions[1].offset, b.actions[0].end());
}

TEST(Actions, ControlFlowAndFrameOperands)
{
    BitWriter pool;
    pool.u16(2).str("a").str("b");
    BitWriter url;
    url.str("http://x/").str("_blank");
    BitWriter wait;
    // The frame is a 16-bit 7, then the skip count is one byte.
    wait.u16(7).u8(2);
    const Bytes code = fixture::concat({
        act(0x81, {5, 0}),                 // GotoFrame 5
        act(0x83, url.data()),             // GetURL
        act(0x88, pool.data()),            // ConstantPool
        act(0x8A, wait.data()),            // WaitForFrame 7, skip 2
        act(0x8B, {'/', 'm', 0}),          // SetTarget
        act(0x8C, {'l', 0}),               // GotoLabel
        act(0x99, {0xFE, 0xFF}),           // Jump -2
        act(0x9D, {0x03, 0x00}),           // If +3
        act(0x9A, {0x80 | 0x40 | 0x02}),   // GetURL2 variables, target, POST
        act(0x9F, {0x03, 0x02, 0x00}),     // GotoFrame2 play, bias 2
        act(0x87, {1}),                    // StoreRegister 1
        act(0x8D, {4}),                    // WaitForFrame2 skip 4
        act(0xC0, {1, 2, 3}),              // unknown, kept
        Bytes{0x06, 0x00},                 // Play, End
    });
    const ActionBlock b = decode(code);
    ASSERT_FALSE(b.decodeErrorAt);
    // There are thirteen length-carrying records plus Play and End.
    ASSERT_EQ(b.actions.size(), 15u);
    EXPECT_EQ(operands<ActionGotoFrame>(b, 0).frame, 5);
    EXPECT_EQ(operands<ActionGetUrl>(b, 1).target, "_blank");
    EXPECT_EQ(operands<ActionConstantPool>(b, 2).constants, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(operands<ActionWaitForFrame>(b, 3).skipCount, 2);
    EXPECT_EQ(operands<ActionSetTarget>(b, 4).target, "/m");
    EXPECT_EQ(operands<ActionGotoLabel>(b, 5).label, "l");
    // The bytes 0xFE 0xFF read little-endian as 0xFFFE, which is -2 as a signed 16-bit value.
    EXPECT_EQ(operands<ActionBranch>(b, 6).offset, -2);
    EXPECT_EQ(operands<ActionBranch>(b, 7).offset, 3);
    const auto& g2 = operands<ActionGetUrl2>(b, 8);
    // The flags byte 0xC2 gives method 2 from its low bits, plus the target and variables flags
    // from 0x40 and 0x80.
    EXPECT_EQ(g2.sendVarsMethod, 2);
    EXPECT_TRUE(g2.loadTarget);
    EXPECT_TRUE(g2.loadVariables);
    EXPECT_TRUE(operands<ActionGotoFrame2>(b, 9).play);
    EXPECT_EQ(operands<ActionGotoFrame2>(b, 9).sceneBias, 2);
    EXPECT_EQ(operands<ActionStoreRegister>(b, 10).reg, 1);
    EXPECT_EQ(operands<ActionWaitForFrame2>(b, 11).skipCount, 4);
    // An unrecognised code still keeps its raw payload bytes.
    EXPECT_EQ(operands<ActionUnknown>(b, 12).payload, (Bytes{1, 2, 3}));
    EXPECT_EQ(b.actions[13].code, 0x06);
    // Codes below 0x80 have no length field, so Play occupies one byte.
    EXPECT_EQ(b.actions[13].size, 1u);
}

TEST(Actions, FunctionWithAndTryBodiesAreRangesOfTheBlock)
{
    const Bytes body = {0x06, 0x07}; // Play, Stop
    BitWriter f1;
    // The fields are name "f", a parameter count of 2, the two names, then a body size of 2, which
    // covers the Play and Stop that follow.
    f1.str("f").u16(2).str("x").str("y").u16(2);
    BitWriter f2;
    // The fields are name "g", one parameter, a register count of 3, then the 16-bit flags.
    f2.str("g").u16(1).u8(3).u16(ActionDefineFunction2::PreloadThis | ActionDefineFunction2::PreloadGlobal);
    // The single parameter is bound to register 2 and named "p", and the body is again 2 bytes.
    f2.u8(2).str("p").u16(2);
    BitWriter t;
    // The try, catch and finally sizes are 1, 0 and 1, followed by catch register 4. The two body
    // bytes after the record are thus Play for try and Stop for finally.
    t.u8(0x04 | 0x02 | 0x01).u16(1).u16(0).u16(1).u8(4);
    // The decoded order is DefineFunction 0, Play 1, Stop 2, DefineFunction2 3, Play 4, Stop 5,
    // With 6, Play 7, Try 8, Play 9, Stop 10 and End 11. Bodies therefore appear both as ranges
    // and as ordinary entries.
    const Bytes code = fixture::concat({act(0x9B, f1.data()), body, act(0x8E, f2.data()), body,
                                        act(0x94, {1, 0}), Bytes{0x06}, act(0x8F, t.data()), body, Bytes{0x00}});
    const ActionBlock b = decode(code);
    ASSERT_FALSE(b.decodeErrorAt);
    const auto& fn = operands<ActionDefineFunction>(b, 0);
    EXPECT_EQ(fn.name, "f");
    EXPECT_EQ(fn.params, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(fn.body, (CodeRange{b.actions[0].end(), 2}));
    // The linear list goes on into the body.
    EXPECT_EQ(b.actions[1].offset, fn.body.offset);
    const auto& fn2 = operands<ActionDefineFunction2>(b, 3);
    EXPECT_EQ(fn2.registerCount, 3);
    EXPECT_EQ(fn2.flags, ActionDefineFunction2::PreloadThis | ActionDefineFunction2::PreloadGlobal);
    ASSERT_EQ(fn2.params.size(), 1u);
    EXPECT_EQ(fn2.params[0].reg, 2);
    EXPECT_EQ(fn2.params[0].name, "p");
    EXPECT_EQ(fn2.body.offset, b.actions[3].end());
    // The With payload {1, 0} declares a one-byte body, the lone Play after it.
    EXPECT_EQ(operands<ActionWith>(b, 6).body.size, 1u);
    const auto& tr = operands<ActionTry>(b, 8);
    EXPECT_TRUE(tr.hasCatch);
    EXPECT_TRUE(tr.hasFinally);
    EXPECT_EQ(tr.catchRegister, 4);
    EXPECT_EQ(tr.tryBody.size, 1u);
    EXPECT_EQ(tr.catchBody.size, 0u);
    // The catch body is empty, so finally starts one byte after try starts.
    EXPECT_EQ(tr.finallyBody.offset, tr.tryBody.offset + 1);
}

TEST(Actions, BrokenRecordsKeepWhatDecodedAndTheBytes)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t decoded;
        std::uint32_t errorAt;
    };
    // decoded counts the actions kept before the break, and errorAt is the offset of the broken
    // record. For example, the first case keeps Play at 0 and fails at 1, where a push claims 16
    // bytes with one left. The last case's function has an empty name, no parameters and a 16-byte
    // body that the 5-byte block cannot hold.
    const std::vector<Case> cases = {
        {"length past the end", fixture::concat({Bytes{0x06}, Bytes{0x96, 0x10, 0x00, 0x00}}), 1, 1},
        {"length cut", Bytes{0x07, 0x96, 0x01}, 1, 1},
        {"operand longer than the record", fixture::concat({Bytes{0x06}, act(0x81, {5})}), 1, 1},
        {"unknown push type", fixture::concat({Bytes{0x06, 0x07}, act(0x96, {0x0A, 0})}), 2, 2},
        {"string without end", act(0x83, {'a', 'b'}), 0, 0},
        {"function body past the block", act(0x9B, {0, 0, 0, 0x10, 0}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ActionBlock b = decode(c.bytes);
        EXPECT_EQ(b.actions.size(), c.decoded);
        EXPECT_EQ(b.decodeErrorAt, c.errorAt);
        // The raw bytes stay whole even when decoding broke, so the block can still be written
        // back out.
        EXPECT_EQ(b.bytes, c.bytes);
    }
    // In a movie, a broken block does not end reading.
    const Movie m = fixture::readTags(6, fixture::concat({fixture::tag(12, {0x96, 0x10, 0x00}), fixture::tag(1, {})}));
    ASSERT_TRUE(m.ok()) << m.error->describe();
    ASSERT_EQ(m.tags.size(), 2u);
    // The error lands at offset 0 of that tag's block, while both tags are still read.
    EXPECT_EQ(fixture::bodyAt<DoAction>(m, 0)->actions.decodeErrorAt, 0u);
}

TEST(Actions, DecodingStopsAtEndAndCanStartAtAJumpTarget)
{
    // The bytes are Stop, End, Play, End.
    const Bytes code = {0x07, 0x00, 0x06, 0x00};
    const ActionBlock b = decode(code);
    ASSERT_EQ(b.actions.size(), 2u); // Stop, End; the bytes after End are not decoded
    std::vector<Action> more;
    std::optional<std::uint32_t> err;
    // Starting at offset 2 decodes Play and its End on their own.
    decodeActions(code, 2, 8, more, err);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0].code, 0x06);
    EXPECT_FALSE(err);
    // Asking for a single action at offset 4, the end of the bytes, throws rather than returning
    // an empty record.
    EXPECT_THROW(decodeAction(code, 4, 8), ReadError);
}

TEST(Actions, DoInitActionAndConstantPoolShortOfItsCount)
{
    BitWriter pool;
    // The count says 5, but only one string follows.
    pool.u16(5).str("only");
    const Bytes block = fixture::concat({act(0x88, pool.data()), Bytes{0x00}});
    BitWriter init;
    // The sprite id 3 comes before the action block.
    init.u16(3).bytes(block);
    const Movie m = fixture::readTags(7, fixture::tag(59, init.data()));
    ASSERT_TRUE(m.ok()) << m.error->describe();
    const DoInitAction* a = fixture::bodyAt<DoInitAction>(m);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->spriteId, 3);
    // A pool shorter than its count is not an error; it keeps the strings that are present.
    EXPECT_FALSE(a->actions.decodeErrorAt);
    EXPECT_EQ(std::get<ActionConstantPool>(a->actions.actions.at(0).operands).constants,
              (std::vector<std::string>{"only"}));
}
