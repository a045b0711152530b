#pragma once
// A small file system of a test's own, so that full-disk cases never fill the real disk. The test
// runs again in a child process that has a mount namespace of its own (util-linux's unshare, as
// root or as the mapped root of a user namespace) with a tmpfs of the given size over a fresh
// folder; the mount ends with the child. Where no such namespace can be made, the test is skipped.
//
//   zelk_test::SmallDisk disk(1024);
//   if (!disk.Ready())
//       return;  // the child ran the test, or it was skipped
//   ... fill disk.Folder() ...
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/ChildProcess.h"

namespace zelk_test {

class SmallDisk {
public:
    // The test gets `seconds` to run in the child.
    explicit SmallDisk(int kilobytes, int seconds = 240) : m_childTimeoutMs(seconds * 1000) {
        if (const char* folder = std::getenv(kFolderVariable)) {
            m_folder = folder;
            m_child = true;
            return;
        }
        char pattern[] = "/tmp/zelk-small-disk-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "no folder for the small disk";
            return;
        }
        m_folder = pattern;
        RunChild(kilobytes);
    }
    ~SmallDisk() {
        if (!m_child && !m_folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_folder, ec);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // True in the child, where the test goes on over the mounted folder.
    bool Ready() const { return m_child; }
    const std::string& Folder() const { return m_folder; }

    // Empties the disk for the next case.
    void Clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            std::filesystem::remove_all(entry.path());
        }
    }

    // Writes a file of other programs' data into the folder until the disk takes no more.
    void Fill(const std::string& name = "foreign.bin") const {
        std::ofstream out(m_folder + "/" + name, std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 1 << 20 && out.write(block.data(), std::streamsize(block.size())); ++i) {
        }
        out.close();
    }

    // Mounts the disk again read-only: nothing on it can be changed or removed, not even by root.
    bool MakeReadOnly() const { return Remount("remount,ro"); }
    bool MakeWritable() const { return Remount("remount,rw"); }

    // Gives the disk another size, so that one test can run cases of several; what it holds must
    // fit in it.
    bool Resize(int kilobytes) const { return Remount("remount,size=" + std::to_string(kilobytes) + "k"); }

    // A second small disk of its own over `folder` (made if missing), until Unmount.
    bool MountBeside(const std::string& folder, int kilobytes) const {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        Child mount({"mount", "-t", "tmpfs", "-o", "size=" + std::to_string(kilobytes) + "k",
                     "zelk-small-disk", folder});
        return mount.Started() && mount.Wait(kCommandTimeoutMs) == 0;
    }
    bool Unmount(const std::string& folder) const {
        Child unmount({"umount", folder});
        return unmount.Started() && unmount.Wait(kCommandTimeoutMs) == 0;
    }
    // What is mounted at `from` shown at `folder` too, as a disk plugged in there.
    bool Bind(const std::string& from, const std::string& folder) const {
        Child bind({"mount", "--bind", from, folder});
        return bind.Started() && bind.Wait(kCommandTimeoutMs) == 0;
    }
    // As a disk pulled out: gone from `folder` at once, whatever is open on it.
    bool Detach(const std::string& folder) const {
        Child detach({"umount", "-l", folder});
        return detach.Started() && detach.Wait(kCommandTimeoutMs) == 0;
    }

private:
    static constexpr const char* kFolderVariable = "ZELK_SMALL_DISK";
    // What a mount or a probe may take.
    static constexpr int kCommandTimeoutMs = 240000;

    bool Remount(const std::string& options) const {
        Child remount({"mount", "-o", options, m_folder});
        return remount.Started() && remount.Wait(kCommandTimeoutMs) == 0;
    }

    void RunChild(int kilobytes) {
        const char* flags = geteuid() == 0 ? "-m" : "-rm";
        {
            Child probe({"unshare", flags, "true"});
            if (!probe.Started() || probe.Wait(kCommandTimeoutMs) != 0) {
                GTEST_SKIP() << "no mount namespace of the test's own can be made here";
            }
        }
        char exe[4096] = {};
        const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        if (length <= 0 || test == nullptr) {
            ADD_FAILURE() << "the test cannot run itself again";
            return;
        }
        const std::string filter =
            std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        // The child runs this one test: the shards of the parent's run do not apply to it.
        Child child({"env", "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX",
                     std::string(kFolderVariable) + "=" + m_folder, "unshare", flags, "sh", "-c",
                     "mount -t tmpfs -o size=\"$1\"k zelk-small-disk \"$0\" || exit 77; shift; exec \"$@\"",
                     m_folder, std::to_string(kilobytes), exe, filter});
        const int status = child.Wait(m_childTimeoutMs);
        if (status == 77) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        EXPECT_EQ(status, 0) << child.Out() << child.Err();
    }

    int m_childTimeoutMs;
    std::string m_folder;
    bool m_child = false;
};

}  // namespace zelk_test
