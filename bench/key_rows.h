// Reads the file of odhad_key_rows (bench/key_rows.cpp) for the minimal clients: the first frame,
// then the rows that each key changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace key_rows {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

struct Row {
    int y = 0;
    std::vector<uint8_t> pixels; // kWidth colour numbers
};

struct File {
    std::vector<uint8_t> first;         // kWidth x kHeight colour numbers
    std::vector<std::vector<Row>> keys; // the rows each key changes
};

inline bool Read(const char* path, File& file) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return false;
    std::size_t count = 0;
    bool ok = std::fscanf(in, "odhad-key-rows %zu", &count) == 1 && std::fgetc(in) == '\n';
    file.first.resize(static_cast<std::size_t>(kWidth) * kHeight);
    ok = ok && std::fread(file.first.data(), 1, file.first.size(), in) == file.first.size();
    auto get16 = [&](int& value) {
        uint8_t b[2];
        if (std::fread(b, 1, 2, in) != 2)
            return false;
        value = b[0] | (b[1] << 8);
        return true;
    };
    for (std::size_t k = 0; ok && k < count; ++k) {
        int rows = 0;
        ok = get16(rows);
        std::vector<Row> changed;
        for (int i = 0; ok && i < rows; ++i) {
            Row row;
            row.pixels.resize(kWidth);
            ok = get16(row.y) && row.y < kHeight &&
                 std::fread(row.pixels.data(), 1, kWidth, in) == static_cast<std::size_t>(kWidth);
            changed.push_back(std::move(row));
        }
        file.keys.push_back(std::move(changed));
    }
    std::fclose(in);
    return ok;
}

} // namespace key_rows
