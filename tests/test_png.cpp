// The PNG writer of screenshots and icons: every image decodes to its own pixels in the palette.
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "platform/palette.h"
#include "platform/png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Encodes images, takes the PNG bytes apart again with a small reader of its own and compares the
// result with the pixels that went in. Decode walks the chunks, checks their CRCs with Crc32,
// joins the image data and passes it to Inflater, whose output it checks against Adler32; what it
// finds lands in a DecodedPng. The tests then compare raw with ExpectedRows and look at header,
// palette, chunk order and transparency. A fatal assertion in Decode ends only Decode itself, so
// callers ask HasFatalFailure before they rely on the fields.
uint32_t Crc32(const uint8_t* data, std::size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        // The low bit leaves first, so the polynomial is in its bit-reversed form; 0u - (crc & 1u)
        // is all ones when that bit is set and 0 otherwise, which applies the XOR without a
        // branch.
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
    // Starting a at 1 makes the sum of no data 1 instead of 0. The single byte 5 gives a = 6 and b
    // = 6, so 0x00060006.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// PNG lengths, sizes and CRCs and the zlib checksum are all stored high byte first. Reading past
// the end throws from at().
uint32_t BigEndian(const std::vector<uint8_t>& v, std::size_t at) {
    return uint32_t(v.at(at)) << 24 | uint32_t(v.at(at + 1)) << 16 | uint32_t(v.at(at + 2)) << 8 |
           uint32_t(v.at(at + 3));
}

// Inflates a deflate stream of stored and fixed-Huffman blocks; throws on anything else.
class Inflater {
  public:
    explicit Inflater(const std::vector<uint8_t>& in, std::size_t start) : in_(in), pos_(start) {}

    std::vector<uint8_t> Run() {
        std::vector<uint8_t> out;
        bool last = false;
        while (!last) {
            // Every block opens with three bits: one that marks the last block, then two for the
            // type. The blocks share one output, so a match may reach back into an earlier block.
            last = Bits(1) != 0;
            const uint32_t type = Bits(2);
            if (type == 0)
                Stored(out);
            else if (type == 1)
                Fixed(out);
            else
                throw std::runtime_error("unexpected block type");
        }
        bit_ = 0;
        ++pos_; // to the byte boundary
        return out;
    }
    std::size_t Position() const { return pos_; }

  private:
    // A count of 0 reads nothing and returns 0, which the length and distance symbols without
    // extra bits rely on.
    uint32_t Bits(int n) { // least significant bit first
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (pos_ >= in_.size())
                throw std::runtime_error("stream ends early");
            v |= uint32_t((in_[pos_] >> bit_) & 1) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++pos_;
            }
        }
        return v;
    }
    // The bits 1, 1, 0 in reading order give 6 here, where Bits(3) would give 3.
    uint32_t Code(int n) { // Huffman codes: most significant bit first
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | Bits(1);
        return v;
    }
    // Decodes the fixed code by lengthening it until it falls into a known range: 7 bits for 256
    // to 279, 8 bits for 0 to 143 and 280 to 287, 9 bits for 144 to 255. For example 7 bits of
    // 0x20 followed by a 1 make 0x41, the literal 0x11.
    int LiteralOrLength() {
        uint32_t c = Code(7);
        if (c <= 0x17)
            return int(256 + c);
        c = (c << 1) | Bits(1);
        if (c >= 0x30 && c <= 0xBF)
            return int(c - 0x30);
        if (c >= 0xC0 && c <= 0xC7)
            return int(280 + c - 0xC0);
        // What is left are 8-bit values from 0xC8 up, so the 9-bit code lies between 0x190 and
        // 0x1FF and needs no range check.
        c = (c << 1) | Bits(1);
        return int(144 + c - 0x190);
    }
    void Stored(std::vector<uint8_t>& out) {
        // A stored block's length begins on a byte boundary, so the rest of a partly read byte is
        // dropped. With bit_ at 0 the position already stands on an unread byte and must not move.
        if (bit_ != 0) {
            bit_ = 0;
            ++pos_;
        }
        // Both lengths are low byte first, unlike the numbers of the PNG file around them; a
        // length of 5 reads 05 00 FA FF. A truncated block throws from at(), which Decode catches
        // like the other errors.
        const uint32_t len = in_.at(pos_) | uint32_t(in_.at(pos_ + 1)) << 8;
        const uint32_t nlen = in_.at(pos_ + 2) | uint32_t(in_.at(pos_ + 3)) << 8;
        if ((len ^ 0xFFFF) != nlen)
            throw std::runtime_error("bad stored length");
        pos_ += 4;
        for (uint32_t i = 0; i < len; ++i)
            out.push_back(in_.at(pos_++));
    }
    void Fixed(std::vector<uint8_t>& out) {
        // Indexed by symbol - 257: the base plus the value of the extra bits is the match length.
        // Symbol 266 has base 13 and one extra bit, so it means 13 or 14.
        static const int lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        // Works like the length tables: distance symbol 4 has base 5 and one extra bit, so it
        // means 5 or 6.
        static const int distBase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const int distExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            const int sym = LiteralOrLength();
            if (sym < 256) {
                out.push_back(static_cast<uint8_t>(sym));
                continue;
            }
            if (sym == 256)
                return;
            // The fixed code can spell 286 and 287, but the length tables end at 285.
            if (sym > 285)
                throw std::runtime_error("bad length symbol");
            const int len = lengthBase[sym - 257] + int(Bits(lengthExtra[sym - 257]));
            // The order of reads matters: length symbol, its extra bits, distance symbol, its
            // extra bits. Distance symbols are plain 5-bit codes, so 30 and 31 can be read but
            // have no table entry.
            const uint32_t d = Code(5);
            if (d > 29)
                throw std::runtime_error("bad distance symbol");
            const std::size_t dist = std::size_t(distBase[d]) + Bits(distExtra[d]);
            // Without this check the index out.size() - dist below would wrap around.
            if (dist > out.size())
                throw std::runtime_error("distance before the start");
            // Copied byte by byte because a match may overlap its own output: with distance 1 and
            // length 5 after a 7, each step reads the 7 just written and five more are added.
            for (int i = 0; i < len; ++i)
                out.push_back(out[out.size() - dist]);
        }
    }

    // Held by reference, so the vector has to outlive the Inflater.
    const std::vector<uint8_t>& in_;
    std::size_t pos_;
    // Next unread bit of in_[pos_], from 0 to 7, counted from the least significant.
    int bit_ = 0;
};

// The byte vectors stay empty when their chunk is absent, and chunks lists the types in file
// order. raw still has the filter byte in front of each row.
struct DecodedPng {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> header;       // IHDR's body
    std::vector<uint8_t> palette;      // PLTE's body
    std::vector<uint8_t> transparency; // tRNS's body
    std::vector<uint8_t> raw;          // the inflated image data
    std::vector<std::string> chunks;
};

// Checks the file's structure on the way; fails the test on the first fault.
void Decode(const std::vector<uint8_t>& png, DecodedPng& out) {
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png.size(), 8u);
    ASSERT_TRUE(std::equal(signature, signature + 8, png.begin()));
    std::vector<uint8_t> idat;
    std::size_t at = 8;
    while (at < png.size()) {
        // A chunk has 12 bytes besides its body: length, type and CRC, four each. The first check
        // covers reading the length, the second the body and the CRC behind it.
        ASSERT_LE(at + 12, png.size());
        const uint32_t length = BigEndian(png, at);
        ASSERT_LE(at + 12 + length, png.size());
        const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
        const uint32_t crc = BigEndian(png, at + 8 + length);
        // The CRC covers type and body but not the length field, hence the start at at + 4 and the
        // 4 + length bytes.
        EXPECT_EQ(crc, Crc32(&png[at + 4], 4 + length)) << type << " checksum";
        const std::vector<uint8_t> body(png.begin() + long(at) + 8,
                                        png.begin() + long(at) + 8 + long(length));
        out.chunks.push_back(type);
        // Image data is appended, since one zlib stream may be split over several IDAT chunks at
        // any byte.
        if (type == "IHDR")
            out.header = body;
        else if (type == "PLTE")
            out.palette = body;
        else if (type == "tRNS")
            out.transparency = body;
        else if (type == "IDAT")
            idat.insert(idat.end(), body.begin(), body.end());
        at += 12 + length;
    }
    ASSERT_EQ(at, png.size());
    ASSERT_EQ(out.header.size(), 13u);
    out.width = BigEndian(out.header, 0);
    out.height = BigEndian(out.header, 4);

    // Two bytes of zlib header and four of Adler-32 are the least a stream needs besides its
    // blocks.
    ASSERT_GE(idat.size(), 6u);
    EXPECT_EQ(idat[0] & 0x0F, 8) << "deflate";
    // The two header bytes, read as one big-endian number, must be a multiple of 31; 0x78 0x01
    // gives 30721 = 31 * 991.
    EXPECT_EQ((idat[0] * 256 + idat[1]) % 31, 0) << "zlib header check";
    EXPECT_EQ(idat[1] & 0x20, 0) << "no preset dictionary";
    Inflater inflater(idat, 2);
    // Turns the inflater's exceptions into a fatal failure of the test; raw then stays empty.
    try {
        out.raw = inflater.Run();
    } catch (const std::exception& e) {
        FAIL() << "inflate: " << e.what();
    }
    ASSERT_EQ(inflater.Position() + 4, idat.size()) << "Adler-32 follows the stream";
    EXPECT_EQ(BigEndian(idat, inflater.Position()), Adler32(out.raw));
}

// The image data as it looks when no row is filtered: height * (width + 1) bytes. A 3 by 2 image 5
// 0 15 / 5 5 5 becomes 0 5 0 15 0 5 5 5.
std::vector<uint8_t> ExpectedRows(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter type none
        raw.insert(raw.end(), pixels.begin() + long(y) * width,
                   pixels.begin() + long(y + 1) * width);
    }
    return raw;
}

TEST(Png, ImagesDecodeToTheirOwnPixels) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<uint8_t> pixels;
    };
    // The fixed seed gives the same noise in every run.
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(ScreenWidth * ScreenHeight);
    for (uint8_t& p : noise)
        p = static_cast<uint8_t>(rng() % 16);
    std::vector<uint8_t> runs; // runs of every length around the longest match
    // Neighbouring lengths get different colours, so runs don't merge. A deflate match ends at 258
    // bytes, so the longer runs need more than one step. The row is 36585 pixels wide.
    for (int len = 1; len <= 270; ++len)
        runs.insert(runs.end(), static_cast<std::size_t>(len), static_cast<uint8_t>(len % 16));
    std::vector<Case> cases = {
        {"blank screen", ScreenWidth, ScreenHeight,
         std::vector<uint8_t>(ScreenWidth * ScreenHeight, 0)},
        {"noise", ScreenWidth, ScreenHeight, noise},
        {"one pixel", 1, 1, {15}},
        {"stripes", 7, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 0, 0, 0, 1}},
        {"runs", static_cast<int>(runs.size()), 1, runs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedPng png;
        Decode(EncodePng(c.pixels.data(), c.width, c.height), png);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(png.width, uint32_t(c.width));
        EXPECT_EQ(png.height, uint32_t(c.height));
        EXPECT_EQ(png.raw, ExpectedRows(c.pixels, c.width, c.height));
    }
}

TEST(Png, ScreenshotHeaderAndPalette) {
    headless::Reset();
    std::vector<uint8_t> pixels(ScreenWidth * ScreenHeight);
    // The pattern repeats after 592 pixels, not 640, so neighbouring rows start at different
    // points of it and a shifted row shows up.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i / 37) % 16);
    DecodedPng png;
    Decode(EncodePng(pixels.data(), ScreenWidth, ScreenHeight), png);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    // Bytes 0 to 7 hold width and height. Bytes 10 and 11 are the compression and filter methods,
    // for which PNG defines only 0.
    EXPECT_EQ(png.header[8], 8) << "bit depth";
    EXPECT_EQ(png.header[9], 3) << "palette colour";
    EXPECT_EQ(png.header[10], 0);
    EXPECT_EQ(png.header[11], 0);
    EXPECT_EQ(png.header[12], 0) << "not interlaced";
    // Fatal because the loop below reads up to index 47: 16 colours of three bytes.
    ASSERT_EQ(png.palette.size(), 48u);
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = uint32_t(png.palette[3 * i]) << 16 |
                             uint32_t(png.palette[3 * i + 1]) << 8 | png.palette[3 * i + 2];
        EXPECT_EQ(rgb, kPalette[i]) << "colour " << i;
    }
    EXPECT_EQ(png.raw, ExpectedRows(pixels, ScreenWidth, ScreenHeight));
}

// The alpha table stops at the transparent colour: entries 0 to 4 are opaque and entry 5 is 0.
// Colour 15 lies past its end, which PNG reads as opaque. The pixels themselves stay unchanged.
TEST(Png, TransparentColourIsMarkedBeforeTheImageData) {
    const std::vector<uint8_t> pixels = {5, 0, 15, 5, 5, 5};
    DecodedPng png;
    Decode(EncodePng(pixels.data(), 3, 2, 5), png);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    EXPECT_EQ(png.transparency, (std::vector<uint8_t>{255, 255, 255, 255, 255, 0}));
    EXPECT_EQ(png.raw, ExpectedRows(pixels, 3, 2));
}

// Only the low four bits count: 0x2F and 0xFF both become 0xF. The other two zeros expected are
// the filter bytes of the two rows.
TEST(Png, HighBitsOfColourNumbersAreDropped) {
    const std::vector<uint8_t> pixels = {0x10, 0x2F, 0xFF, 0x07};
    DecodedPng png;
    Decode(EncodePng(pixels.data(), 2, 2), png);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(png.raw, (std::vector<uint8_t>{0, 0x0, 0xF, 0, 0xF, 0x7}));
}

TEST(Png, SavedFileHoldsTheEncodedScreen) {
    headless::Reset();
    const std::string path = ::testing::TempDir() + "odhad-screen.png";
    ASSERT_TRUE(headless::SavePng(path));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators take each byte as it is, white space included.
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, EncodePng(Framebuffer(), ScreenWidth, ScreenHeight));
    std::remove(path.c_str());
    // A file that can't be opened is reported by the return value.
    EXPECT_FALSE(WritePng("/nonexistent-directory/x.png", Framebuffer(), 1, 1));
}

} // namespace
