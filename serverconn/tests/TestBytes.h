#pragma once
// Small helpers for writing expected wire bytes in tests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "5A 41 01 60" or "5a410160" to bytes.
inline Bytes Hex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (v < 0) {
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

// Appends big-endian fields to a body under construction.
struct BodyBuilder {
    Bytes bytes;
    BodyBuilder& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    BodyBuilder& U16(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v)); }
    BodyBuilder& U32(uint32_t v) { return U16(static_cast<uint16_t>(v >> 16)).U16(static_cast<uint16_t>(v)); }
    BodyBuilder& Text(const std::string& text, size_t width) {
        for (size_t i = 0; i < width; ++i) {
            bytes.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
        return *this;
    }
    BodyBuilder& Fill(size_t count, uint8_t value = 0) {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }
    int32_t Size() const { return static_cast<int32_t>(bytes.size()); }
    const uint8_t* Data() const { return bytes.data(); }
};

// The total, start and count fields that open a paged reply.
inline BodyBuilder Prefix(uint32_t total, uint32_t start, uint32_t count) {
    BodyBuilder b;
    b.U32(total).U32(start).U32(count);
    return b;
}

// A reader whose record is thrown away: tests that only look at the verdict.
using Reader = std::function<bool(const uint8_t*, int32_t)>;

template <class Record, class Fn>
Reader Discard(Fn fn) {
    return [fn](const uint8_t* d, int32_t n) {
        Record r;
        return fn(d, n, r);
    };
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
