/*
 * Checks which folders count as lying on an absent disk, and that folder creation refuses those.
 * The fixture builds a small tree in the temporary folder, writes an fstab and a mount table into
 * it and hands both to SetDiskPresenceSources, so the answers come from text and no disk is ever
 * mounted. A test calls Use first and then asks about paths written with "@", which At expands
 * alike in the tables and in the questions.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/DiskPresence.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"

namespace fs = std::filesystem;

namespace {

// Tables of the test's own in a folder of its own; "@" in a row stands for that folder.
class DiskPresence : public ::testing::Test {
protected:
    void SetUp() override {
        // The canonical form matters because links are resolved in the answers: a temporary folder
        // that is itself a link would make the expected mount points differ in spelling. The
        // process id keeps parallel runs apart.
        root_ = fs::canonical(fs::temp_directory_path()) / ("diskpresence_" + std::to_string(::getpid()));
        // Clears what a run that ended early under the same process id may have left.
        fs::remove_all(root_);
        for (const char* folder : {"usb", "data", "media/user/EMPTY", "rec"}) {
            fs::create_directories(root_ / folder);
        }
        // A second way to "@/usb", for the case that reaches an unmounted disk through a link.
        fs::create_directory_symlink(root_ / "usb", root_ / "link");
    }
    void TearDown() override {
        // Comes before the deletion, so that the sources naming these files are not still set when
        // the files go.
        SetDiskPresenceSources(nullptr);
        fs::remove_all(root_);
    }
    std::string At(std::string text) const {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
            text.replace(at, 1, root_.string());
        }
        return text;
    }
    // Each line of a table, "@" filled in.
    std::string Write(const char* name, const std::vector<const char*>& lines) const {
        // The stream closes when this method returns, so the whole table is on file before Use
        // passes its path on.
        const fs::path file = root_ / name;
        std::ofstream out(file);
        for (const char* line : lines) {
            out << At(line) << "\n";
        }
        return file.string();
    }
    // Replaces both tables at once. The list in the third place names the folder below which
    // removable disks are mounted, here "@/media".
    void Use(const std::vector<const char*>& fstab, const std::vector<const char*>& mounts) const {
        DiskPresenceSources sources{Write("fstab", fstab), Write("mounts", mounts), {At("@/media")}};
        // An empty file would still be a readable table without mounts. To stand for a table that
        // cannot be read, the path is turned to a file that does not exist.
        if (mounts.empty()) {
            sources.mountTable = At("@/no-mount-table");
        }
        SetDiskPresenceSources(&sources);
    }
    fs::path root_;
};

// The row of the root file system. It is in each readable mount table here, so that "/" is left as
// the mount point when no deeper one holds the folder.
constexpr const char* kSystem = "/dev/vda / ext4 rw,relatime 0 0";

TEST_F(DiskPresence, FoldersBelowAnUnmountedOrUnpluggedDiskAreAbsent) {
    // Two rules are covered. A folder at or below an fstab mount point is absent while that point
    // is not mounted: with "@/data" mounted and "@/data/usb" only named, "@/data/usb/rec" is
    // absent though "@/data/rec" is there. Below "@/media" no fstab row is needed: a folder there
    // is present only if something is mounted beneath the parent, and a tmpfs on the parent itself
    // does not count.
    const struct {
        const char* name;
        // Fields are parted by blanks, so a blank inside a mount point is written \040, as in
        // "my\040disk".
        std::vector<const char*> fstab;
        std::vector<const char*> mounts;  // none: the mount table cannot be read
        const char* folder;
        // False when the mount table cannot be read: without it no disk is declared missing.
        bool absent;
        // The deepest mounted point holding the folder once links and ".." are resolved; empty
        // when the mount table cannot be read.
        const char* mountPoint;
    } cases[] = {
        {"the system disk", {}, {kSystem}, "@/rec/x", false, "/"},
        {"a named disk not mounted",
         {"LABEL=USB @/usb ext4 defaults,nofail 0 2"},
         {kSystem},
         "@/usb/rec",
         true,
         "/"},
        {"its mount point itself", {"LABEL=USB @/usb ext4 defaults 0 2"}, {kSystem}, "@/usb", true, "/"},
        {"a named disk mounted",
         {"LABEL=USB @/usb ext4 defaults 0 2"},
         {kSystem, "/dev/sdb1 @/usb ext4 rw 0 0"},
         "@/usb/rec",
         false,
         "@/usb"},
        {"a folder whose name only begins like the mount point",
         {"LABEL=USB @/usb ext4 defaults 0 2"},
         {kSystem},
         "@/usbx/rec",
         false,
         "/"},
        {"reached through a link", {"LABEL=USB @/usb ext4 defaults 0 2"}, {kSystem}, "@/link/rec", true, "/"},
        {"reached through ..", {"LABEL=USB @/usb ext4 defaults 0 2"}, {kSystem}, "@/usb/../rec", false, "/"},
        {"swap, none and the root are no disks of their own",
         {"/dev/vdb none swap sw 0 0", "/dev/vdc @/rec swap sw 0 0", "/dev/vda / ext4 defaults 0 1"},
         {kSystem, "/dev/vdd /boot ext4 rw 0 0"},
         "@/rec/x",
         false,
         "/"},
        {"a disk named inside a mounted one",
         {"LABEL=DATA @/data ext4 defaults 0 2", "LABEL=USB @/data/usb ext4 noauto 0 0"},
         {kSystem, "/dev/sdb1 @/data ext4 rw 0 0"},
         "@/data/usb/rec",
         true,
         "@/data"},
        {"beside it on the mounted one",
         {"LABEL=DATA @/data ext4 defaults 0 2", "LABEL=USB @/data/usb ext4 noauto 0 0"},
         {kSystem, "/dev/sdb1 @/data ext4 rw 0 0"},
         "@/data/rec",
         false,
         "@/data"},
        {"a name with a blank",
         {"LABEL=X @/my\\040disk ext4 defaults 0 2"},
         {kSystem},
         "@/my disk/rec",
         true,
         "/"},
        {"a removable disk's label folder missing", {}, {kSystem}, "@/media/user/USB/rec", true, "/"},
        {"its label folder there but not mounted", {}, {kSystem}, "@/media/user/EMPTY/rec", true, "/"},
        {"a tmpfs over the removable disks' parent",
         {},
         {kSystem, "tmpfs @/media tmpfs rw 0 0"},
         "@/media/user/USB/rec",
         true,
         "@/media"},
        {"a removable disk mounted by label",
         {},
         {kSystem, "/dev/sdc1 @/media/user/USB vfat rw 0 0"},
         "@/media/user/USB/rec",
         false,
         "@/media/user/USB"},
        {"a removable disk mounted directly below the parent",
         {},
         {kSystem, "/dev/sdc1 @/media/usb0 vfat rw 0 0"},
         "@/media/usb0/rec",
         false,
         "@/media/usb0"},
        {"the parent itself", {}, {kSystem}, "@/media", false, "/"},
        {"a mount table that cannot be read",
         {"LABEL=USB @/usb ext4 defaults 0 2"},
         {},
         "@/usb/rec",
         false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.fstab, c.mounts);
        EXPECT_EQ(IsDiskAbsent(At(c.folder)), c.absent);
        // The wide form must agree, and a slash at the end must not change the answer.
        EXPECT_EQ(IsDiskAbsentW(Utf8ToWide(At(c.folder) + "/")), c.absent);
        EXPECT_EQ(GetMountPoint(At(c.folder)), At(c.mountPoint));
    }
}

// No folder is made beneath a disk that is not there, whoever asks; once it is mounted, it is.
TEST_F(DiskPresence, FoldersAreMadeOnlyOnADiskThatIsThere) {
    const std::wstring folder = Utf8ToWide(At("@/usb/rec/day"));
    Use({"LABEL=USB @/usb ext4 defaults 0 2"}, {kSystem});
    EXPECT_FALSE(CreateDirTreeW(folder));
    EXPECT_FALSE(CreateDirTreeA(At("@/usb/rec/day")));
    // Neither refused call may leave even the first part, "rec", behind: it would land on the disk
    // that holds the empty mount point.
    EXPECT_TRUE(fs::is_empty(root_ / "usb"));
    // Under the same tables a folder outside the missing disk can still be made.
    EXPECT_TRUE(CreateDirTreeW(Utf8ToWide(At("@/rec/day"))));
    // Only the mount table's text changes; the same request now passes, and the folders appear in
    // the ordinary "usb" folder.
    Use({"LABEL=USB @/usb ext4 defaults 0 2"}, {kSystem, "/dev/sdb1 @/usb ext4 rw 0 0"});
    EXPECT_TRUE(CreateDirTreeW(folder));
    EXPECT_TRUE(fs::is_directory(root_ / "usb" / "rec" / "day"));
}

}  // namespace
