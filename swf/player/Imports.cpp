/*
 * Merges definitions from shared library movies into an importing movie. resolveImports first
 * gathers every character id the importer already uses. For each ImportAssets tag it then loads
 * and parses the library and maps each named export onto the id the import chose. Every other
 * library definition gets a fresh, unused id. The definition tags are copied with all their id
 * references rewritten, and an ExportAssets tag takes the place of the import. remapTag and its
 * helpers do the rewriting, while isDefinition and definedId decide which library tags are copied
 * and which id each defines.
 */
#include "swf/player/Imports.h"

#include "swf/format/Reader.h"

#include <QStringList>

#include <span>
#include <unordered_map>
#include <unordered_set>

namespace swf::player {

namespace {

using IdMap = std::unordered_map<std::uint16_t, std::uint16_t>;

// An id with no entry in the map stays as it is, so references to characters the library does not
// define pass through unchanged.
void remap(const IdMap& ids, std::uint16_t& id)
{
    const auto it = ids.find(id);
    if (it != ids.end())
        id = it->second;
}

void remap(const IdMap& ids, std::optional<std::uint16_t>& id)
{
    if (id)
        remap(ids, *id);
}

void remapFills(const IdMap& ids, std::vector<FillStyle>& fills)
{
    for (FillStyle& f : fills)
        remap(ids, f.bitmapId);
}

void remapStyles(const IdMap& ids, ShapeStyles& styles)
{
    remapFills(ids, styles.fills);
    // Only line styles that carry a fill have a bitmap id to rewrite.
    for (LineStyle& l : styles.lines)
        if (l.fill)
            remap(ids, l.fill->bitmapId);
}

// Rewrites every character id a tag names (its own and those it refers to).
void remapTag(const IdMap& ids, Tag& tag)
{
    std::visit(
        [&](auto& body) {
            using T = std::decay_t<decltype(body)>;
            // Any tag type with an id member counts as defining that id; the branches below add
            // the ids it refers to.
            if constexpr (requires { body.id; })
                remap(ids, body.id);
            if constexpr (std::is_same_v<T, DefineSprite>) {
                // Sprite contents are rewritten recursively, so placements inside a sprite refer
                // to the new ids.
                for (Tag& inner : body.tags)
                    remapTag(ids, inner);
            } else if constexpr (std::is_same_v<T, PlaceObject>) {
                remap(ids, body.characterId);
            } else if constexpr (std::is_same_v<T, RemoveObject>) {
                remap(ids, body.characterId);
            } else if constexpr (std::is_same_v<T, DefineEditText>) {
                remap(ids, body.fontId);
            } else if constexpr (std::is_same_v<T, DefineText>) {
                for (TextRecord& r : body.records)
                    remap(ids, r.fontId);
            } else if constexpr (std::is_same_v<T, DefineButton>) {
                for (ButtonRecord& r : body.records)
                    remap(ids, r.characterId);
            } else if constexpr (std::is_same_v<T, DefineButtonCxform> || std::is_same_v<T, DefineButtonSound>) {
                remap(ids, body.buttonId);
            } else if constexpr (std::is_same_v<T, DefineFontInfo> || std::is_same_v<T, DefineFontAlignZones>
                                 || std::is_same_v<T, DefineFontName>) {
                remap(ids, body.fontId);
            } else if constexpr (std::is_same_v<T, DefineScalingGrid>) {
                remap(ids, body.characterId);
            } else if constexpr (std::is_same_v<T, DoInitAction>) {
                remap(ids, body.spriteId);
            } else if constexpr (std::is_same_v<T, DefineShape>) {
                remapStyles(ids, body.styles);
                for (ShapeRecord& r : body.shape.records)
                    if (auto* change = std::get_if<StyleChangeRecord>(&r); change && change->newStyles)
                        remapStyles(ids, *change->newStyles);
            } else if constexpr (std::is_same_v<T, DefineMorphShape>) {
                for (MorphFillStyle& f : body.fills)
                    remap(ids, f.bitmapId);
            }
        },
        tag.body);
}

// Whether a root tag of a library belongs in the importer: definitions and what refers to
// them, not the library's own frames.
bool isDefinition(const Tag& tag)
{
    return std::visit(
        [](const auto& body) {
            using T = std::decay_t<decltype(body)>;
            // Placements and removals name character ids, but they belong to the library's own
            // frames, so they are excluded before the id test.
            if constexpr (std::is_same_v<T, PlaceObject> || std::is_same_v<T, RemoveObject>)
                return false;
            else if constexpr (requires { body.id; })
                return true;
            else
                return std::is_same_v<T, DefineFontInfo> || std::is_same_v<T, DefineFontAlignZones>
                    || std::is_same_v<T, DefineFontName> || std::is_same_v<T, DefineScalingGrid>
                    || std::is_same_v<T, DefineButtonCxform> || std::is_same_v<T, DefineButtonSound>
                    || std::is_same_v<T, DoInitAction>;
        },
        tag.body);
}

// Returns 0 for a tag that defines no character, and the callers treat 0 as nothing defined.
std::uint16_t definedId(const Tag& tag)
{
    return std::visit(
        [](const auto& body) -> std::uint16_t {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, PlaceObject> || std::is_same_v<T, RemoveObject>)
                return 0;
            else if constexpr (requires { body.id; })
                return body.id;
            else
                return 0;
        },
        tag.body);
}

} // namespace

int resolveImports(Movie& movie, const ImportLoader& load, QStringList* problems)
{
    std::unordered_set<std::uint16_t> used;
    bool any = false;
    for (const Tag& tag : movie.tags) {
        if (const std::uint16_t id = definedId(tag))
            used.insert(id);
        if (const auto* import = std::get_if<ImportAssets>(&tag.body)) {
            any = true;
            for (const SymbolName& s : import->symbols)
                used.insert(s.id);
        }
    }
    // A movie without imports is left untouched, tags and order included.
    if (!any)
        return 0;
    // Fresh ids are handed out downward from 65535. Used ids are skipped and each id handed out is
    // marked used, so two libraries never get the same one. Once every id down to 1 is taken, it
    // returns nullopt.
    std::uint16_t nextFree = 65535;
    auto freshId = [&]() -> std::optional<std::uint16_t> {
        while (nextFree > 0 && used.count(nextFree))
            --nextFree;
        if (nextFree == 0)
            return std::nullopt;
        used.insert(nextFree);
        return nextFree;
    };

    int imported = 0;
    std::vector<Tag> tags;
    tags.reserve(movie.tags.size());
    for (Tag& tag : movie.tags) {
        const auto* import = std::get_if<ImportAssets>(&tag.body);
        if (!import) {
            tags.push_back(std::move(tag));
            continue;
        }
        const QString url = QString::fromStdString(import->url);
        // A null loader is treated like a file that was not found.
        const std::optional<QByteArray> bytes = load ? load(url) : std::nullopt;
        if (!bytes) {
            if (problems)
                problems->append(QStringLiteral("imported movie not found: %1").arg(url));
            continue;
        }
        const Movie library = readMovie(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes->constData()), static_cast<std::size_t>(bytes->size())));
        if (!library.headerValid) {
            if (problems)
                problems->append(QStringLiteral("imported file is not a movie: %1").arg(url));
            continue;
        }
        std::unordered_map<std::string, std::uint16_t> exports;
        for (const Tag& t : library.tags)
            if (const auto* e = std::get_if<ExportAssets>(&t.body))
                for (const SymbolName& s : e->symbols)
                    exports.emplace(s.name, s.id);
        IdMap ids;
        ExportAssets names; // the imported symbols under the importer's ids, for attachMovie
        for (const SymbolName& s : import->symbols) {
            const auto e = exports.find(s.name);
            // Names the library does not export are skipped, and so is a second import that maps
            // to a library id already mapped. Neither counts toward the returned number.
            if (e == exports.end() || ids.count(e->second))
                continue;
            ids.emplace(e->second, s.id);
            names.symbols.push_back(s);
            ++imported;
        }
        // Library ids that were not imported by name move to fresh ids, so they cannot collide
        // with the importer's characters or with other libraries.
        for (const Tag& t : library.tags)
            if (const std::uint16_t id = definedId(t); id && !ids.count(id))
                if (const auto fresh = freshId())
                    ids.emplace(id, *fresh);
        for (const Tag& t : library.tags) {
            if (!isDefinition(t))
                continue;
            // A definition is dropped when ids ran out before it got one. Tags that define nothing
            // but refer to ids, such as DefineFontInfo, are still copied and remapped.
            if (const std::uint16_t id = definedId(t); id && !ids.count(id))
                continue; // no id left for it
            Tag copy = t;
            remapTag(ids, copy);
            tags.push_back(std::move(copy));
        }
        // The new ExportAssets tag takes the import's offset and lists the imported symbols under
        // the importer's ids.
        Tag exportTag;
        exportTag.code = static_cast<std::uint16_t>(TagCode::ExportAssets);
        exportTag.offset = tag.offset;
        exportTag.body = std::move(names);
        tags.push_back(std::move(exportTag));
    }
    movie.tags = std::move(tags);
    return imported;
}

} // namespace swf::player
