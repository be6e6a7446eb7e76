// The stroked font and text drawing.
//
// A font is plain text, one glyph per line:
//     LITT 1
//     U+0041 6  0,0 2,8 4,0 | 1,3 3,3      # A
//     ...
//     END
// The code point is Unicode and is stored under its Kamenicky code; then the advance width; then
// polylines separated by "|", each a list of x,y points on the font's grid (x to the right of
// the pen, y up from the baseline; capitals reach 8, descenders -2). A single point is a dot.
// Text after " #" and lines starting with "#" are comments.
#include "platform/graph_internal.h"
#include "platform/kamenicky.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct StrokePoint {
    int8_t x;
    int8_t y;
    bool draw; // false: the pen moves here without drawing
};

struct Glyph {
    bool defined = false;
    int8_t advance = 0;
    uint32_t first = 0;
    uint32_t count = 0;
};

struct Font {
    std::string name;
    std::array<Glyph, 256> glyphs{};
    std::vector<StrokePoint> points;
};

std::vector<Font> fonts;

// Size 4 is the font's own grid, one step a pixel; the other sizes scale it by mult / div,
// cut toward zero.
constexpr int kMult[11] = {0, 1, 2, 3, 1, 4, 5, 2, 8, 3, 4};
constexpr int kDiv[11] = {1, 3, 3, 4, 1, 3, 3, 1, 3, 1, 1};
constexpr int kGridHeight = 10; // text height H on the font's grid

constexpr int kMinCoord = -3;
constexpr int kMaxCoord = 12;
constexpr int kMaxAdvance = 12;
constexpr std::size_t kMaxFontBytes = 1 << 20;

int Scale(int v, int size) {
    return v * kMult[size] / kDiv[size];
}

const Font* CurrentFont() {
    int16_t id = Graph().textFont;
    if (id < 1 || id > static_cast<int>(fonts.size()))
        return nullptr;
    return &fonts[static_cast<std::size_t>(id - 1)];
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool ParseInt(std::string_view s, int& value, int base = 10) {
    if (s.empty())
        return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return ec == std::errc() && ptr == s.data() + s.size();
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

// One glyph line: "U+XXXX advance strokes". False when anything is out of shape or range.
bool ParseGlyph(std::string_view line, Font& font) {
    auto words = Words(line);
    if (words.size() < 2 || words[0].size() < 3 || words[0].substr(0, 2) != "U+")
        return false;
    int unicode = 0;
    int advance = 0;
    if (!ParseInt(words[0].substr(2), unicode, 16) || !ParseInt(words[1], advance))
        return false;
    int code = kam::FromUnicode(static_cast<char32_t>(unicode));
    if (code < 32 || code > 254 || advance < 0 || advance > kMaxAdvance)
        return false;
    Glyph& glyph = font.glyphs[static_cast<std::size_t>(code)];
    if (glyph.defined)
        return false;
    glyph.defined = true;
    glyph.advance = static_cast<int8_t>(advance);
    glyph.first = static_cast<uint32_t>(font.points.size());

    // From where the advance word itself ends: searching for its text could match inside the
    // code point ("U+0036 6").
    std::size_t strokesAt =
        static_cast<std::size_t>(words[1].data() - line.data()) + words[1].size();
    std::string_view strokes = Trim(line.substr(strokesAt));
    if (!strokes.empty()) {
        for (std::string_view polyline : Split(strokes, '|')) {
            auto points = Words(polyline);
            if (points.empty())
                return false;
            bool first = true;
            for (std::string_view point : points) {
                auto xy = Split(point, ',');
                int x = 0;
                int y = 0;
                if (xy.size() != 2 || !ParseInt(xy[0], x) || !ParseInt(xy[1], y))
                    return false;
                if (x < kMinCoord || x > kMaxCoord || y < kMinCoord || y > kMaxCoord)
                    return false;
                font.points.push_back({static_cast<int8_t>(x), static_cast<int8_t>(y), !first});
                first = false;
            }
            if (points.size() == 1) // a dot: draw the point onto itself
                font.points.push_back({font.points.back().x, font.points.back().y, true});
        }
    }
    glyph.count = static_cast<uint32_t>(font.points.size()) - glyph.first;
    return true;
}

// Every printable ASCII character and every Czech letter must be drawable.
bool CoversRequiredCharacters(const Font& font) {
    for (int c = 32; c <= 126; ++c)
        if (!font.glyphs[static_cast<std::size_t>(c)].defined)
            return false;
    constexpr std::u32string_view czech = U"áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ";
    for (char32_t c : czech)
        if (!font.glyphs[static_cast<std::size_t>(kam::FromUnicode(c))].defined)
            return false;
    return true;
}

std::optional<Font> ParseFont(std::string_view text) {
    Font font;
    bool header = false;
    bool ended = false;
    for (std::string_view raw : Split(text, '\n')) {
        std::size_t comment = raw.find(" #");
        std::string_view line =
            Trim(comment == std::string_view::npos ? raw : raw.substr(0, comment));
        if (line.empty() || line.front() == '#')
            continue;
        if (ended)
            return std::nullopt; // nothing may follow the end
        if (!header) {
            auto words = Words(line);
            if (words.size() != 2 || words[1] != "1" || words[0].size() > 8)
                return std::nullopt;
            for (char c : words[0])
                if (!std::isalnum(static_cast<unsigned char>(c)))
                    return std::nullopt;
            for (char c : words[0])
                font.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            header = true;
        } else if (line == "END") {
            ended = true;
        } else if (!ParseGlyph(line, font)) {
            return std::nullopt;
        }
    }
    if (!ended || !CoversRequiredCharacters(font))
        return std::nullopt;
    return font;
}

} // namespace

int16_t ParseAndRegisterFont(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > kMaxFontBytes)
        return -1;
    std::string_view text(static_cast<const char*>(data), size);
    if (text.find('\0') != std::string_view::npos && text.find('\0') + 1 != size)
        return -1; // only a single terminating NUL is allowed
    if (text.back() == '\0')
        text.remove_suffix(1);
    auto font = ParseFont(text);
    if (!font)
        return -1;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i].name == font->name) {
            fonts[i] = std::move(*font);
            return static_cast<int16_t>(i + 1);
        }
    }
    fonts.push_back(std::move(*font));
    return static_cast<int16_t>(fonts.size());
}

int16_t FontIdByName(std::string_view name) {
    std::string lower;
    for (char c : name)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].name == lower)
            return static_cast<int16_t>(i + 1);
    return grError;
}

bool FontRegistered(int16_t font) {
    return font >= 1 && font <= static_cast<int>(fonts.size());
}

void ResetFonts() {
    fonts.clear();
}

int TextAdvance(std::string_view text) {
    const Font* font = CurrentFont();
    if (font == nullptr)
        return 0;
    int size = Graph().textSize;
    int total = 0;
    for (char c : text)
        total += Scale(font->glyphs[static_cast<uint8_t>(c)].advance, size);
    return total;
}

void DrawText(int x, int y, std::string_view text, int& advance) {
    advance = 0;
    const Font* font = CurrentFont();
    if (font == nullptr)
        return;
    const int size = Graph().textSize;
    const int baseline = y + Scale(kGridHeight, size);
    const uint8_t color = Graph().color;
    int penX = x;
    for (char c : text) {
        const Glyph& glyph = font->glyphs[static_cast<uint8_t>(c)];
        int lastX = 0;
        int lastY = 0;
        for (uint32_t i = glyph.first; i < glyph.first + glyph.count; ++i) {
            const StrokePoint& p = font->points[i];
            int px = penX + Scale(p.x, size);
            int py = baseline - Scale(p.y, size);
            if (p.draw)
                RawLine(lastX, lastY, px, py, color);
            lastX = px;
            lastY = py;
        }
        penX += Scale(glyph.advance, size);
    }
    advance = penX - x;
}
