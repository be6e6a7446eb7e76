// The Kamenicky (KEYBCS2) code page, in which all of the program's texts are byte strings.
// Literals are written in UTF-8 and converted at compile time with the _k suffix:
//     OutTextXY(48, 3, "přidej"_k);
// A character that has no Kamenicky code is a compile error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kam {

// Unicode of codes 128..255: Czech and Slovak letters up to 0xAB, then as code page 437.
inline constexpr char32_t kUpperHalf[128] = {
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D, // 80
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1, // 88
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA, // 90
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4, // A0
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

constexpr char32_t ToUnicode(uint8_t code) {
    return code < 128 ? char32_t(code) : kUpperHalf[code - 128];
}

// The Kamenicky code of a Unicode character, or -1 when it has none.
constexpr int FromUnicode(char32_t c) {
    if (c < 128)
        return int(c);
    for (int i = 0; i < 128; ++i)
        if (kUpperHalf[i] == c)
            return 128 + i;
    return -1;
}

// Decodes one UTF-8 sequence at s[i], advancing i; malformed input gives U+FFFD.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return c;
}

// UTF-8 to Kamenicky; characters without a code are dropped.
inline std::string FromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        int code = FromUnicode(DecodeUtf8(utf8, i));
        if (code >= 0)
            out.push_back(static_cast<char>(code));
    }
    return out;
}

// Kamenicky to UTF-8.
inline std::string ToUtf8(std::string_view text) {
    std::string out;
    for (char ch : text) {
        char32_t c = ToUnicode(static_cast<uint8_t>(ch));
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A string literal converted to Kamenicky at compile time.
template <std::size_t N> struct Literal {
    char data[N]{};
    std::size_t length = 0;

    consteval Literal(const char (&utf8)[N]) {
        std::string_view s(utf8, N - 1);
        for (std::size_t i = 0; i < s.size();) {
            int code = FromUnicode(DecodeUtf8(s, i));
            if (code < 0)
                throw "character without a Kamenicky code";
            data[length++] = static_cast<char>(code);
        }
    }
    constexpr std::string_view view() const { return {data, length}; }
    constexpr operator std::string_view() const { return view(); }
};

} // namespace kam

template <kam::Literal L> constexpr const auto& operator""_k() {
    return L;
}
