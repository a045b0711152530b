/*
 * Gives a running test a private directory that lives as long as one object, and turns files into
 * byte vectors from which the little-endian readers pick numbers by offset. LE16 and LE32 index
 * through at(), so input that is too short ends in an exception. WithMediaHeader works the other
 * way and builds input bytes.
 */
#pragma once
// A scratch folder per test, removed afterwards, and small file helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mediakit_test {

class ScratchFolder {
public:
    ScratchFolder() {
        // Outside a running test current_test_info() is null, so create the object in a test body
        // or fixture.
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() / ("mediakit-" + std::to_string(::getpid()) + "-" +
                                                          info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::wstring Wide(const std::string& name = "") const {
        return (name.empty() ? path_ : path_ / name).wstring();
    }

private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
    // The bytes 78 56 34 12 give 0x12345678.
    return uint32_t(b.at(at)) | (uint32_t(b.at(at + 1)) << 8) | (uint32_t(b.at(at + 2)) << 16) |
           (uint32_t(b.at(at + 3)) << 24);
}

inline uint16_t LE16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b.at(at) | (b.at(at + 1) << 8));
}

inline std::string Tag(const std::vector<uint8_t>& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// A media data header of `length` bytes with the capture time in bytes 2-9, followed by the data.
inline std::vector<uint8_t> WithMediaHeader(const std::vector<uint8_t>& data, uint32_t seconds,
                                            uint32_t microseconds, uint8_t length = 20) {
    // Keep length at 10 or more: the data is copied in at that offset and would otherwise
    // overwrite the time. Header bytes not set below stay 0.
    std::vector<uint8_t> out(length + data.size(), 0);
    out[0] = length;
    for (int i = 0; i < 4; ++i) {
        out[2 + i] = uint8_t(seconds >> (8 * i));
        out[6 + i] = uint8_t(microseconds >> (8 * i));
    }
    std::copy(data.begin(), data.end(), out.begin() + length);
    return out;
}

}  // namespace mediakit_test
