// The 256-entry colour table of gradients: stops laid in front to back, never moving back,
// one entry per stop in a run of equal ratios, mixed channels truncated.
#include "swf/render/Brushes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using swf::Gradient;
using swf::GradientRecord;
using swf::Rgba;

// One named case: the stops of a gradient and a sparse map of entries to check; entries left out
// of the map are not checked.
struct TableCase {
    const char* what;
    std::vector<GradientRecord> stops;
    std::map<int, QRgb> entries; // entry -> expected colour (ARGB)
};

// Opaque stop colours in red, green, blue, alpha order, while the expected entries are written as
// ARGB, so red here is 0xFFFF0000 in the maps.
constexpr Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255},
    blue{0, 0, 255, 255};

std::vector<TableCase> tableCases()
{
    // A worked entry from the backward-stop case: entry 100 lies half way from black at 0 to white
    // at 200, so 255 * 100 / 200 = 127.5 truncates to 0x7F.
    return {
        {"one stop fills the table", {{77, red}}, {{0, 0xFFFF0000}, {77, 0xFFFF0000}, {255, 0xFFFF0000}}},
        {"before the first and after the last stop the ends pad",
         {{50, red}, {200, blue}},
         {{0, 0xFFFF0000}, {50, 0xFFFF0000}, {200, 0xFF0000FF}, {201, 0xFF0000FF}, {255, 0xFF0000FF}}},
        {"mixed channels are truncated, never rounded up",
         {{0, black}, {255, Rgba{100, 100, 100, 255}}},
         // 100 * 128 / 255 = 50.2 and 100 * 191 / 255 = 74.9
         {{0, 0xFF000000}, {128, 0xFF323232}, {191, 0xFF4A4A4A}, {255, 0xFF646464}}},
        {"falling channels are truncated too",
         {{0, red}, {255, blue}},
         // red 255 * 254 / 255 = 254, blue 255 * 1 / 255 = 1; at 128: 127 and 128
         {{1, 0xFFFE0001}, {128, 0xFF7F0080}}},
        {"alpha is mixed like the colours",
         {{0, Rgba{255, 255, 255, 0}}, {255, white}},
         {{0, 0x00FFFFFF}, {1, 0x01FFFFFF}, {254, 0xFEFFFFFF}}},
        {"equal ratios take one entry per stop, and the ramp after them starts at their ratio",
         {{0, black}, {128, red}, {128, green}, {128, blue}, {255, white}},
         // 131: 3/127 of the way from blue to white: 255 * 3 / 127 = 6.02
         {{127, 0xFFFD0000}, {128, 0xFFFF0000}, {129, 0xFF00FF00}, {130, 0xFF0000FF}, {131, 0xFF0606FF},
          {255, 0xFFFFFFFF}}},
        {"a stop going back takes the next entry and does not move back",
         {{0, black}, {200, white}, {100, red}, {255, blue}},
         // 202: 102/155 of the way from red (ratio 100) to blue: red 255 * 53 / 155 = 87.2,
         // blue 255 * 102 / 155 = 167.8
         {{100, 0xFF7F7F7F}, {200, 0xFFFFFFFF}, {201, 0xFFFF0000}, {202, 0xFF5700A7}, {255, 0xFF0000FF}}},
        {"stops past the end of the table are left out",
         {{0, black}, {255, white}, {255, red}},
         {{254, 0xFFFEFEFE}, {255, 0xFFFFFFFF}}},
    };
}

TEST(GradientTable, StopsToEntries)
{
    for (const TableCase& c : tableCases()) {
        SCOPED_TRACE(c.what);
        Gradient g;
        g.records = c.stops;
        // The expected entries are the raw stop colours, so the test relies on a default ColorXf
        // leaving colours unchanged.
        const swf::render::GradientTable table = swf::render::gradientTable(g, swf::render::ColorXf{});
        // Only the listed entries are compared, and a failure prints the actual entry in hex.
        for (const auto& [entry, color] : c.entries)
            EXPECT_EQ(table[entry], color) << "entry " << entry << " is " << std::hex << table[entry];
    }
}

TEST(GradientTable, ColourTransformAppliesToTheStops)
{
    Gradient g;
    g.records = {{0, black}, {255, white}};
    swf::render::ColorXf cx;
    // Channel 0 is red, judged by the expectations below: blue and green still ramp while red
    // stays 0.
    cx.mult[0] = 0; // no red
    const auto table = swf::render::gradientTable(g, cx);
    EXPECT_EQ(table[0], 0xFF000000u);
    EXPECT_EQ(table[255], 0xFF00FFFFu);
    // Entry 128: green and blue are 255 * 128 / 255 = 128 = 0x80, red is 0 and alpha stays 0xFF.
    EXPECT_EQ(table[128], 0xFF008080u);
}

} // namespace
