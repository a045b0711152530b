/*
 * Gives a running test its own folder under the system temp directory, with helpers that write and
 * read files byte for byte. The constructor takes the folder name from the current test, so an
 * object must be created inside a test body or fixture, not at global scope.
 */
#pragma once
// A scratch folder per test, removed afterwards, and small file writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

class SkinTempDir {
public:
    SkinTempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() / ("zelk_skin_" + std::to_string(::getpid()) + "_" +
                                                          info->test_suite_name() + "_" + info->name());
        // Clears what an aborted run with the same process id may have left.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~SkinTempDir() { std::filesystem::remove_all(path_); }
    std::string Native(const std::string& name = {}) const {
        return name.empty() ? path_.string() : (path_ / name).string();
    }
    std::wstring Wide(const std::string& name = {}) const {
        const std::string n = Native(name);
        // Widens byte by byte, which is right for ASCII paths.
        return std::wstring(n.begin(), n.end());
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        // A file that does not open reads as an empty string.
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};
