// A text of at most N characters: assigning or appending a longer value keeps its first N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Keeps a short text inside the object itself, with a one-byte length beside it, so it needs no
// heap. Text from a view, a C string or another capacity goes through the string_view assignment,
// which empties the text and then appends, so the cut at N happens in one loop. Reading goes
// through view(), which points into the object and must not outlive it.
template <std::size_t N> class ShortText {
    // 255 is the most that the uint8_t length_ can count.
    static_assert(N > 0 && N <= 255);

  public:
    constexpr ShortText() = default;
    constexpr ShortText(std::string_view s) { *this = s; }
    constexpr ShortText(const char* s) { *this = std::string_view(s); }
    template <std::size_t M> constexpr ShortText(const ShortText<M>& other) {
        *this = other.view();
    }

    constexpr ShortText& operator=(const char* s) { return *this = std::string_view(s); }
    template <std::size_t M> constexpr ShortText& operator=(const ShortText<M>& other) {
        return *this = other.view();
    }

    // A view into this same text works too, as the copy runs forward: "abcd" assigned its own view
    // from index 2 becomes "cd".
    constexpr ShortText& operator=(std::string_view s) {
        length_ = 0;
        return *this += s;
    }
    constexpr ShortText& operator+=(std::string_view s) {
        for (char c : s) {
            // With N = 3, "ab" += "cde" stops here at "abc".
            if (length_ == N)
                break;
            data_[length_++] = c;
        }
        return *this;
    }
    constexpr ShortText& operator+=(char c) { return *this += std::string_view(&c, 1); }

    constexpr std::string_view view() const { return {data_, length_}; }
    constexpr operator std::string_view() const { return view(); }
    constexpr std::size_t size() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    static constexpr std::size_t capacity() { return N; }

    friend constexpr bool operator==(const ShortText& a, const ShortText& b) {
        return a.view() == b.view();
    }
    friend constexpr bool operator==(const ShortText& a, std::string_view b) {
        return a.view() == b;
    }
    friend constexpr bool operator==(const ShortText& a, const char* b) {
        return a.view() == std::string_view(b);
    }
    friend std::string operator+(std::string_view a, const ShortText& b) {
        return std::string(a) + std::string(b.view());
    }
    friend std::string operator+(const ShortText& a, std::string_view b) {
        return std::string(a.view()) + std::string(b);
    }

  private:
    uint8_t length_ = 0;
    // Not NUL-terminated: a full text leaves no room, and a shortened one keeps old characters
    // beyond length_.
    char data_[N]{};
};

template <std::size_t N, std::size_t M>
constexpr bool operator==(const ShortText<N>& a, const ShortText<M>& b) {
    return a.view() == b.view();
}
