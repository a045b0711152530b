#pragma once
// What every fuzz target shares. Each target defines LLVMFuzzerTestOneInput and MakeSeeds: a few
// inputs made with the program's own writers. With ZELK_FUZZ_WRITE_SEEDS naming a folder, the
// target writes them there and exits (fuzz/make-seeds.sh fills fuzz/corpus/ that way).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"

using FuzzBytes = std::vector<uint8_t>;

std::vector<FuzzBytes> MakeSeeds();

// Reads the fuzzer's input front to back; past its end every read gives zeros.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    size_t Left() const { return m_size - m_pos; }
    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() << 8 | U8()); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) << 16 | U16(); }
    // Up to `count` bytes, fewer at the end.
    FuzzBytes Take(size_t count) {
        const size_t n = count < Left() ? count : Left();
        FuzzBytes out(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return out;
    }
    FuzzBytes Rest() { return Take(Left()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A private folder for targets that read files, removed when the process ends.
inline const std::string& FuzzScratch() {
    static const std::string folder = [] {
        // In memory where the system offers it: the targets write and sync files on every run.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string name = (base / "zelk-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return name;
    }();
    static const bool removed = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removed;
    return folder;
}

// A program folder in the scratch folder, with the settings store's folders beside it and a home
// and a registry of its own, for targets that run the store.
inline const std::string& FuzzProgramFolder() {
    static const std::string folder = [] {
        const std::string program = FuzzScratch() + "/prog/bin";
        std::filesystem::create_directories(program);
        ::setenv("XDG_CONFIG_HOME", (FuzzScratch() + "/xdg").c_str(), 1);
        zplat::SetRegistryFolder(FuzzScratch() + "/registry");
        return program;
    }();
    return folder;
}

inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(data, 1, size, out) != size) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(out);
}

inline FuzzBytes FuzzReadFile(const std::string& path) {
    FuzzBytes bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        uint8_t block[4096];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
            bytes.insert(bytes.end(), block, block + got);
        }
        std::fclose(in);
    }
    return bytes;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("ZELK_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) {
        return 0;
    }
    int n = 0;
    for (const FuzzBytes& seed : MakeSeeds()) {
        FuzzWriteFile(std::string(folder) + "/seed-" + std::to_string(n++), seed.data(), seed.size());
    }
    std::exit(0);
}
