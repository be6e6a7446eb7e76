// Packs PNG icons (as odhad_make_icon draws them) into one Windows .ico file:
//     odhad_make_ico <file.ico> <icon.png>...
// Each image is stored as the PNG it is, which Windows takes at every size since Vista.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
    std::vector<uint8_t> png;
    uint32_t width = 0;
    uint32_t height = 0;
};

uint32_t BigEndian32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
           (uint32_t(bytes[at + 2]) << 8) | uint32_t(bytes[at + 3]);
}

// The size from the PNG's header chunk, which the signature must be followed by.
bool ReadPng(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    image.png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (image.png.size() < 33 || !std::equal(kSignature, kSignature + 8, image.png.begin()) ||
        std::string(image.png.begin() + 12, image.png.begin() + 16) != "IHDR")
        return false;
    image.width = BigEndian32(image.png, 16);
    image.height = BigEndian32(image.png, 20);
    return image.width >= 1 && image.width <= 256 && image.height >= 1 && image.height <= 256;
}

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file.ico> <icon.png>...\n", argv[0]);
        return 2;
    }
    std::vector<Image> images(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i)
        if (!ReadPng(argv[i], images[static_cast<std::size_t>(i - 2)])) {
            std::fprintf(stderr, "%s: %s is not a PNG of 1 to 256 pixels\n", argv[0], argv[i]);
            return 1;
        }

    // The directory (6 bytes), one 16-byte entry per image, then the images.
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1); // an icon, not a cursor
    Put16(out, static_cast<uint32_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const Image& image : images) {
        out.push_back(static_cast<uint8_t>(image.width == 256 ? 0 : image.width));
        out.push_back(static_cast<uint8_t>(image.height == 256 ? 0 : image.height));
        out.push_back(0); // no palette
        out.push_back(0);
        Put16(out, 1);  // planes
        Put16(out, 32); // bits per pixel
        Put32(out, static_cast<uint32_t>(image.png.size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(image.png.size());
    }
    for (const Image& image : images)
        out.insert(out.end(), image.png.begin(), image.png.end());

    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
