/*
 * Turns a small subset of HTML into paragraphs of styled text runs. Parser walks the text from tag
 * to tag, feeding the text between tags through entity decoding into the runs of the last
 * paragraph, and starting a new paragraph at line ends, br and the block tags p and li. Each
 * opening tag it knows pushes a Frame holding the style and format in force before it, then
 * applies the tag; a closing tag restores the innermost frame of that name. Caps on characters,
 * runs, paragraphs and nesting bound the output, and once a paragraph or character cap is reached,
 * parsing stops.
 */
#include "swf/render/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace swf::render {
namespace {

// Margins and block indents set by the text stay within 0..2000 pixels, first-line
// indents and leading within -2000..2000: enough for any real layout, and no overflow
// when lines are placed.
constexpr double maxHtmlMargin = 40000;
// Attributes read from one tag, and the longest face name kept.
constexpr int maxAttributes = 32;
constexpr qsizetype maxFaceLength = 256;
// The longest entity looked for after '&' ("&#x10FFFF;" and the named ones fit).
constexpr qsizetype maxEntityLength = 10;

bool isSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Characters allowed in a tag name; the name ends at the first other character.
bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == ':';
}

// The character an entity stands for, given what lies between '&' and ';'.
std::optional<char32_t> entityValue(QStringView name)
{
    // Named entities are matched exactly, so case counts: "AMP" is not one.
    static const std::pair<const char*, char32_t> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0},
    };
    for (const auto& [n, v] : named)
        if (name == QLatin1String(n))
            return v;
    // Numeric form: '#' then decimal digits, or 'x'/'X' then hex, e.g. "#x41" gives 'A'. Size 2 or
    // more ensures digits is not empty when digits[0] is read.
    if (name.size() < 2 || name[0] != QLatin1Char('#'))
        return std::nullopt;
    QStringView digits = name.mid(1);
    int base = 10;
    if (digits[0] == QLatin1Char('x') || digits[0] == QLatin1Char('X')) {
        base = 16;
        digits = digits.mid(1);
    }
    // More than eight digits cannot name a character and is refused before conversion.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, base);
    // Not a character: nothing, a surrogate half, or beyond Unicode.
    if (!ok || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(v);
}

QString decodeEntities(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            // Looks for ';' only within maxEntityLength characters after '&'; semi is counted from
            // the character after '&', and must be above zero so the name is not empty.
            const qsizetype semi = s.mid(i + 1, maxEntityLength).indexOf(QLatin1Char(';'));
            if (semi > 0) {
                if (const auto v = entityValue(s.mid(i + 1, semi))) {
                    const char32_t c = *v;
                    // Characters above 0xFFFF come out as a surrogate pair.
                    out += QString::fromUcs4(&c, 1);
                    // Moves i onto the ';'; the loop's ++i steps past it. An unknown or
                    // unterminated entity leaves '&' as plain text.
                    i += semi + 1;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

struct Attribute {
    QString name; // lower case
    QString value;
};

struct Tag {
    QString name; // lower case
    bool closing = false;
    std::vector<Attribute> attributes;

    // Returns the first attribute of that name, pointing into this tag, so the pointer lives only
    // as long as the tag.
    const QString* attribute(const char* n) const
    {
        for (const Attribute& a : attributes)
            if (a.name == QLatin1String(n))
                return &a.value;
        return nullptr;
    }
};

// What lies between '<' and '>'.
Tag readTag(QStringView s)
{
    Tag t;
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < s.size() && isSpace(s[i]))
            ++i;
    };
    skipSpace();
    if (i < s.size() && s[i] == QLatin1Char('/')) {
        t.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < s.size() && isNameChar(s[i]))
        ++i;
    t.name = s.mid(nameStart, i - nameStart).toString().toLower();
    while (i < s.size() && static_cast<int>(t.attributes.size()) < maxAttributes) {
        // '/' is skipped like space, so "br/" and trailing slashes add no attribute.
        while (i < s.size() && (isSpace(s[i]) || s[i] == QLatin1Char('/')))
            ++i;
        const qsizetype an = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != QLatin1Char('=') && s[i] != QLatin1Char('/'))
            ++i;
        // Nothing read means s[i] is '=' with no name before it.
        if (i == an) {
            if (i < s.size())
                ++i; // a lone '=': step over it
            continue;
        }
        Attribute a;
        a.name = s.mid(an, i - an).toString().toLower();
        skipSpace();
        // An attribute without '=' is kept with an empty value.
        if (i < s.size() && s[i] == QLatin1Char('=')) {
            ++i;
            skipSpace();
            qsizetype vs = i, ve = i;
            // A quoted value runs to the matching quote, or to the end of the tag if the quote is
            // never closed.
            if (i < s.size() && (s[i] == QLatin1Char('"') || s[i] == QLatin1Char('\''))) {
                const QChar quote = s[i];
                vs = ++i;
                while (i < s.size() && s[i] != quote)
                    ++i;
                ve = i;
                if (i < s.size())
                    ++i;
            } else {
                while (i < s.size() && !isSpace(s[i]))
                    ++i;
                ve = i;
            }
            a.value = decodeEntities(s.mid(vs, ve - vs));
        }
        t.attributes.push_back(std::move(a));
    }
    return t;
}

// Accepts only text that converts fully to a finite number; surrounding space is ignored.
std::optional<double> number(const QString& s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// "#RRGGBB" (also without '#', or with "0x"); anything else is not a colour.
std::optional<Rgba> colorValue(const QString& s, std::uint8_t alpha)
{
    QStringView v = QStringView(s).trimmed();
    if (v.startsWith(QLatin1Char('#')))
        v = v.mid(1);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = v.mid(2);
    // Fewer than six digits are read as the number they are: "#FF" is blue (0x0000FF), "#FF8000"
    // gives 255, 128, 0.
    if (v.isEmpty() || v.size() > 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = v.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
                alpha};
}

class Parser {
public:
    Parser(const HtmlStyle& style, const HtmlParagraphFormat& format)
        : style_(style)
        , format_(format)
    {
        // There is always at least one paragraph, so paragraphs_.back() is valid throughout.
        paragraphs_.push_back(HtmlParagraph{format_, style_, {}});
    }

    std::vector<HtmlParagraph> parse(QStringView html)
    {
        // -1 means no '>' follows, which ends parsing: the rest is text.
        qsizetype nextGt = -2; // not yet searched
        qsizetype i = 0;
        while (i < html.size() && !full_) {
            const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
            if (lt < 0) {
                text(html.mid(i));
                break;
            }
            if (lt > i)
                text(html.mid(i, lt - i));
            // One search for each '>' over the whole text, however many '<' there are.
            if (nextGt != -1 && nextGt <= lt)
                nextGt = html.indexOf(QLatin1Char('>'), lt + 1);
            if (nextGt < 0) { // a '<' that opens no tag is text
                text(html.mid(lt));
                break;
            }
            // What lies between '<' and the next '>' is one tag, even if it holds another '<'.
            tag(readTag(html.mid(lt + 1, nextGt - lt - 1)));
            i = nextGt + 1;
        }
        // At least one paragraph is always returned.
        if (paragraphs_.size() > 1 && paragraphs_.back().runs.empty())
            paragraphs_.pop_back(); // the last paragraph's end adds no empty line
        return std::move(paragraphs_);
    }

private:
    struct Frame {
        Tag tag;
        HtmlStyle style; // as before the tag opened
        HtmlParagraphFormat format;
    };

    void text(QStringView raw)
    {
        // Entities are decoded first, so "&#10;" breaks the paragraph like a real line end.
        const QString s = decodeEntities(raw);
        for (qsizetype i = 0; i < s.size() && !full_; ++i) {
            const QChar c = s[i];
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // CR LF counts as one break; breaks do not count towards maxHtmlChars.
                if (c == QLatin1Char('\r') && i + 1 < s.size() && s[i + 1] == QLatin1Char('\n'))
                    ++i;
                paragraphBreak();
                continue;
            }
            if (chars_ >= maxHtmlChars) {
                full_ = true;
                break;
            }
            auto& runs = paragraphs_.back().runs;
            // A new run starts whenever the style changes. At the run cap, later characters join
            // the paragraph's last run in that run's style; a paragraph with no run drops them.
            if (runs.empty() || !(runs.back().style == style_)) {
                if (runCount_ >= maxHtmlRuns) {
                    if (runs.empty())
                        continue; // no run left to carry it
                } else {
                    runs.push_back(HtmlRun{{}, style_});
                    ++runCount_;
                }
            }
            runs.back().text += c;
            ++chars_;
        }
    }

    void paragraphBreak()
    {
        // Reaching the paragraph cap stops the whole parse.
        if (paragraphs_.size() >= maxHtmlParagraphs) {
            full_ = true;
            return;
        }
        paragraphs_.push_back(HtmlParagraph{format_, style_, {}});
    }

    // A block tag starts its own paragraph.
    void blockStart()
    {
        // Only breaks when the paragraph has text, so a p right after a break or at the start adds
        // no empty line.
        if (!paragraphs_.back().runs.empty())
            paragraphBreak();
    }

    void tag(const Tag& t)
    {
        const QString& n = t.name;
        // Unknown tags are ignored, except that an empty paragraph still takes the format and
        // style below.
        const bool block = n == QLatin1String("p") || n == QLatin1String("li");
        if (t.closing) {
            // The closing tag restores first, so the paragraph it opens starts without the closed
            // block's format.
            close(n);
            if (block)
                paragraphBreak();
        } else if (n == QLatin1String("br")) {
            paragraphBreak();
        } else if (block || n == QLatin1String("font") || n == QLatin1String("b") || n == QLatin1String("i") ||
                   n == QLatin1String("u") || n == QLatin1String("a") || n == QLatin1String("textformat")) {
            if (block)
                blockStart();
            open(t);
        }
        // A paragraph without text yet takes the format and style now in force.
        HtmlParagraph& p = paragraphs_.back();
        // E.g. after "</p>", a following p's align reaches the new paragraph, which has no text
        // yet.
        if (p.runs.empty()) {
            p.format = format_;
            p.style = style_;
        }
    }

    void open(const Tag& t)
    {
        // An ignored tag changes nothing; its closing tag may then close an outer tag of the same
        // name.
        if (static_cast<int>(stack_.size()) >= maxHtmlNesting)
            return; // too deep: the tag is ignored
        stack_.push_back(Frame{t, style_, format_});
        apply(t);
    }

    // What an opening tag sets, on top of the style and format in force.
    void apply(const Tag& t)
    {
        const QString& n = t.name;
        if (n == QLatin1String("b")) {
            style_.bold = true;
        } else if (n == QLatin1String("i")) {
            style_.italic = true;
        } else if (n == QLatin1String("u")) {
            style_.underline = true;
        } else if (n == QLatin1String("font")) {
            if (const QString* face = t.attribute("face")) {
                // Only the first face of a list is kept: "Arial, sans" gives "Arial".
                const QString first = face->section(QLatin1Char(','), 0, 0).trimmed().left(maxFaceLength);
                if (!first.isEmpty())
                    style_.face = first;
            }
            if (const QString* size = t.attribute("size")) {
                const QString v = size->trimmed();
                const bool relative = v.startsWith(QLatin1Char('+')) || v.startsWith(QLatin1Char('-'));
                if (const auto px = number(v)) {
                    // Pixels become twips (times 20); relative sizes add to the current size, e.g.
                    // 240 twips with "-2" gives 240 − 40 = 200, then clamped.
                    const double twips = relative ? style_.size + *px * 20 : *px * 20;
                    style_.size = std::clamp(twips, minHtmlFontSize, maxHtmlFontSize);
                }
            }
            if (const QString* color = t.attribute("color"))
                if (const auto c = colorValue(*color, style_.color.a))
                    style_.color = *c;
        } else if (n == QLatin1String("p")) {
            if (const QString* align = t.attribute("align")) {
                const QString a = align->trimmed().toLower();
                if (a == QLatin1String("left"))
                    format_.align = TextAlign::Left;
                else if (a == QLatin1String("right"))
                    format_.align = TextAlign::Right;
                else if (a == QLatin1String("center"))
                    format_.align = TextAlign::Center;
                else if (a == QLatin1String("justify"))
                    format_.align = TextAlign::Justify;
            }
        } else if (n == QLatin1String("li")) {
            format_.bullet = true;
        } else if (n == QLatin1String("textformat")) {
            // Pixels become twips and are clamped, e.g. leftmargin="10" gives 200; bad numbers
            // leave the field as it was.
            auto set = [&](const char* name, double& field, double lowest) {
                if (const QString* v = t.attribute(name))
                    if (const auto px = number(*v))
                        field = std::clamp(*px * 20, lowest, maxHtmlMargin);
            };
            set("leftmargin", format_.leftMargin, 0);
            set("rightmargin", format_.rightMargin, 0);
            set("blockindent", format_.blockIndent, 0);
            set("indent", format_.indent, -maxHtmlMargin);
            set("leading", format_.leading, -maxHtmlMargin);
        }
    }

    // Closes the innermost open tag of that name: what it set ends, and nothing else (tags
    // opened inside it and still open keep their styles, in the order they were opened). A
    // closing tag with nothing to close is ignored.
    void close(const QString& name)
    {
        // Searches from the innermost frame. After restoring, the frames opened later are applied
        // again on top, with their saved state updated, e.g. "<b><i>x</b>y" shows y italic but not
        // bold.
        for (std::size_t k = stack_.size(); k-- > 0;) {
            if (stack_[k].tag.name != name)
                continue;
            style_ = stack_[k].style;
            format_ = stack_[k].format;
            std::vector<Frame> after(stack_.begin() + static_cast<std::ptrdiff_t>(k) + 1, stack_.end());
            stack_.resize(k);
            for (Frame& f : after) {
                f.style = style_;
                f.format = format_;
                apply(f.tag);
                stack_.push_back(std::move(f));
            }
            return;
        }
    }

    // The style and format now in force; each Frame keeps what to return to.
    HtmlStyle style_;
    HtmlParagraphFormat format_;
    std::vector<Frame> stack_;
    std::vector<HtmlParagraph> paragraphs_;
    // Runs counted over all paragraphs, against maxHtmlRuns.
    std::size_t runCount_ = 0;
    qsizetype chars_ = 0;
    // Set when a paragraph or character cap is reached; every loop stops on it.
    bool full_ = false;
};

} // namespace

// A fresh Parser per call, so no state carries between texts.
std::vector<HtmlParagraph> parseHtmlText(QStringView html, const HtmlStyle& style, const HtmlParagraphFormat& format)
{
    return Parser(style, format).parse(html);
}

} // namespace swf::render
