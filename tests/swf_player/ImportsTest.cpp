// Shared libraries: the definitions a movie imports come in under the importer's ids, what
// they refer to under ids of their own, and imports that cannot be read are dropped.
#include "MovieBuilder.h"

#include "swf/player/Imports.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace moviebuilder;
using swf::player::resolveImports;

namespace {

// A library movie: empty sprite 3, sprite 5 that places sprite 3 at depth 1, and sprite 5
// exported as "lib".
QByteArray libraryBytes()
{
    const unsigned char bytes[] = {
        'F', 'W', 'S', 6, 53, 0, 0, 0,        // header, 53 bytes
        0x28, 0, 0, 0, 0x00, 0x0C, 1, 0,      // empty frame, 12 fps, 1 frame
        0xC6, 0x09, 3, 0, 0, 0, 0, 0,         // DefineSprite 3: End
        0xCF, 0x09, 5, 0, 1, 0,               // DefineSprite 5, 1 frame:
        0x85, 0x06, 0x02, 1, 0, 3, 0,         //   PlaceObject2 depth 1 char 3
        0x40, 0x00, 0, 0,                     //   ShowFrame, End
        0x08, 0x0E, 1, 0, 5, 0, 'l', 'i', 'b', 0, // ExportAssets 5 "lib"
        0, 0,                                 // End
    };
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

Tag importTag(const char* url, std::vector<SymbolName> symbols)
{
    ImportAssets i;
    i.url = url;
    i.symbols = std::move(symbols);
    return tag(std::move(i));
}

const DefineSprite* spriteWithId(const Movie& m, std::uint16_t id)
{
    for (const Tag& t : m.tags)
        if (const auto* s = std::get_if<DefineSprite>(&t.body); s && s->id == id)
            return s;
    return nullptr;
}

} // namespace

TEST(ImportsTest, ImportedSymbolsTakeTheImportersIdsAndTheirPartsFreshOnes)
{
    // The importer has a sprite 5 of its own: the library's sprite 5 must not replace it.
    Movie m = movie(1, {sprite(5, 1, {showFrame()}), importTag("lib.swf", {{7, "lib"}, {8, "absent"}}),
                        place(1, 7), showFrame()});
    QStringList asked;
    const int n = resolveImports(m, [&](const QString& url) -> std::optional<QByteArray> {
        asked << url;
        return libraryBytes();
    });
    EXPECT_EQ(n, 1);
    EXPECT_EQ(asked, QStringList{QStringLiteral("lib.swf")});
    for (const Tag& t : m.tags)
        EXPECT_FALSE(std::holds_alternative<ImportAssets>(t.body));
    const DefineSprite* own = spriteWithId(m, 5);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->tags.size(), 1u); // still the importer's
    const DefineSprite* imported = spriteWithId(m, 7);
    ASSERT_NE(imported, nullptr);
    const auto* placed = std::get_if<PlaceObject>(&imported->tags.at(0).body);
    ASSERT_NE(placed, nullptr);
    ASSERT_TRUE(placed->characterId);
    const std::uint16_t partId = *placed->characterId;
    EXPECT_NE(partId, 3); // 3 could be the importer's; the part gets an unused id
    EXPECT_NE(partId, 5);
    EXPECT_NE(partId, 7);
    EXPECT_NE(spriteWithId(m, partId), nullptr);
    // attachMovie finds the imported symbol by its name.
    bool exported = false;
    for (const Tag& t : m.tags)
        if (const auto* e = std::get_if<ExportAssets>(&t.body))
            for (const SymbolName& s : e->symbols)
                exported = exported || (s.id == 7 && s.name == "lib");
    EXPECT_TRUE(exported);
}

TEST(ImportsTest, UnreadableImportsAreDroppedWithAProblem)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {{"missing file", std::nullopt}, {"not a movie", QByteArray("hello world, not a movie")},
                          {"cut short", libraryBytes().left(20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie m = movie(1, {importTag("lib.swf", {{7, "lib"}}), showFrame()});
        QStringList problems;
        EXPECT_EQ(resolveImports(m, [&](const QString&) { return c.bytes; }, &problems), 0);
        for (const Tag& t : m.tags)
            EXPECT_FALSE(std::holds_alternative<ImportAssets>(t.body));
        EXPECT_EQ(spriteWithId(m, 7), nullptr);
        if (!c.bytes || c.bytes->startsWith("hello")) {
            EXPECT_EQ(problems.size(), 1);
        }
    }
}
