/*
 * Turns a buffer of colour numbers into a complete PNG in memory, and can write those bytes to a
 * file. Both public forms go through Encode, which emits the signature and then the chunks in the
 * order PNG asks for: header, palette, optional transparency, image data, end. The pixel rows pass
 * through Deflate, whose bits BitWriter packs into bytes, and Chunk frames each part with its
 * length and checksum. Nothing is kept between calls but the checksum table, built on first use.
 */
#include "platform/png.h"

#include "platform/palette.h"

#include <array>
#include <cstdio>

namespace {

uint32_t Crc32(const uint8_t* data, std::size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register is inverted on entry and on return. The two cancel, so passing one call's
    // result as crc continues the checksum over further data.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Deflate with the fixed Huffman codes and only runs (distance 1): screens are mostly long runs.
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Bits(uint32_t value, int count) { // least significant bit first
        for (int i = 0; i < count; ++i) {
            acc_ |= ((value >> i) & 1u) << fill_;
            if (++fill_ == 8)
                Flush();
        }
    }
    void Code(uint32_t code, int length) { // Huffman codes go most significant bit first
        for (int i = length - 1; i >= 0; --i)
            Bits((code >> i) & 1u, 1);
    }
    void Finish() {
        // The last partial byte goes out with zeros in its unused high bits; without this the tail
        // of the end symbol would be lost.
        if (fill_ > 0)
            Flush();
    }

  private:
    void Flush() {
        out_.push_back(static_cast<uint8_t>(acc_));
        acc_ = 0;
        fill_ = 0;
    }
    std::vector<uint8_t>& out_;
    uint32_t acc_ = 0;
    int fill_ = 0;
};

// Each range of deflate's fixed code has its own length and first code. Literal 200 becomes 0x190
// + 56 = 0x1C8 in 9 bits; the end marker 256 is seven zero bits.
void Symbol(BitWriter& w, int sym) {
    if (sym < 144)
        w.Code(0x30 + sym, 8);
    else if (sym < 256)
        w.Code(0x190 + (sym - 144), 9);
    else if (sym < 280)
        w.Code(sym - 256, 7);
    else
        w.Code(0xC0 + (sym - 280), 8);
}

// len must be 3 to 258: below 3 the search would run off the front of base.
void Length(BitWriter& w, int len) {
    static const int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    // Searching from the top finds the largest base not above len. For len 20 that is 19 at i =
    // 12: symbol 269, then the remainder 1 in two extra bits.
    int i = 28;
    while (base[i] > len)
        --i;
    Symbol(w, 257 + i);
    w.Bits(static_cast<uint32_t>(len - base[i]), extra[i]);
    w.Code(0, 5); // distance 1
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {0x78, 0x01};
    BitWriter w(out);
    w.Bits(1, 1); // final block
    w.Bits(1, 2); // fixed Huffman codes
    std::size_t i = 0;
    while (i < data.size()) {
        Symbol(w, data[i]);
        // Counts the repeats after the literal just written, which a distance-1 match can copy.
        // Nine equal bytes give one literal and a match of 8, and i moves on by 9 in all. One or
        // two repeats are too short for a match and follow as literals.
        std::size_t run = 0;
        while (i + 1 + run < data.size() && data[i + 1 + run] == data[i] && run < 258)
            ++run;
        if (run >= 3) {
            Length(w, static_cast<int>(run));
            i += run;
        }
        ++i;
    }
    Symbol(w, 256);
    w.Finish();
    // Adler-32 of the uncompressed bytes, which zlib wants after the compressed data, high byte
    // first. Reducing at each step keeps both sums below 65521, so b fits the upper 16 bits.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(adler >> shift));
    return out;
}

// type must have at least four characters. The length counts the body alone, but the checksum
// covers type and body, hence the joined copy.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(n >> shift));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    uint32_t crc = Crc32(typed.data(), typed.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(crc >> shift));
}

// No transparent colour: the screenshots are whole screens, opaque everywhere.
constexpr int kOpaque = -1;

// pixels must hold width * height bytes, row after row without padding; transparent is kOpaque or
// 0..15.
std::vector<uint8_t> Encode(const uint8_t* pixels, int width, int height, int transparent) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(v >> shift));
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8-bit palette indices
    Chunk(png, "IHDR", header);
    std::vector<uint8_t> palette;
    for (uint32_t rgb : kPalette)
        palette.insert(palette.end(), {static_cast<uint8_t>(rgb >> 16),
                                       static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    Chunk(png, "PLTE", palette);
    if (transparent != kOpaque) {
        // Alpha per palette entry up to the transparent one; the entries after it stay opaque.
        std::vector<uint8_t> alpha(static_cast<std::size_t>(transparent) + 1, 255);
        alpha.back() = 0;
        Chunk(png, "tRNS", alpha);
    }
    std::vector<uint8_t> raw;
    // One byte more per row for the filter type: 640 x 480 takes 641 * 480 = 307680 bytes.
    raw.reserve(static_cast<std::size_t>((width + 1) * height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x)
            raw.push_back(pixels[y * width + x] & 15);
    }
    Chunk(png, "IDAT", Deflate(raw));
    Chunk(png, "IEND", {});
    return png;
}

bool Write(const std::string& path, const std::vector<uint8_t>& png) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The file is closed even after a short write, and a failing close counts as failure too,
    // since buffered bytes may be written only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace

std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height) {
    return Encode(pixels, width, height, kOpaque);
}

std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height,
                               uint8_t transparentColor) {
    // Masked like the pixels, so 16 means colour 0 and the value can never equal kOpaque.
    return Encode(pixels, width, height, transparentColor & 15);
}

bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height) {
    return Write(path, EncodePng(pixels, width, height));
}

bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height,
              uint8_t transparentColor) {
    return Write(path, EncodePng(pixels, width, height, transparentColor));
}
