#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/FileSync.h"
#include "base/tests/SyncLog.h"

// A file's data and a folder's entries are synced and seen by the watcher; a pipe takes no sync
// and loses nothing to it; a folder that is not there cannot be synced.
TEST(FileSync, FilesFoldersAndWhatTakesNoSync) {
    char pattern[] = "/tmp/filesync-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string file = folder + "/minute.bin";
    std::ofstream(file) << "recorded";
    base_test::SyncLog log;

    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(SyncFileData(fd));
    ::close(fd);
    EXPECT_TRUE(SyncParentFolder(file));
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_TRUE(SyncFileData(pipeEnds[1]));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_FALSE(SyncFolder(folder + "/missing"));

    const std::vector<base_test::SyncEvent> events = log.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].path, file);
    EXPECT_EQ(events[0].size, 8u);
    EXPECT_EQ(events[1].path, folder);
    EXPECT_EQ(events[1].entries, std::set<std::string>{"minute.bin"});
    std::filesystem::remove_all(folder);
}
