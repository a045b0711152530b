#pragma once
// Tables of a test's own for the check of whether a folder's disk is there (base/DiskPresence.h): a
// disk with its mount point, plugged in or not, in a mount table beside the system disk at "/". The
// system's tables are read again once the object ends.
//
//   zelk_test::DiskTables disk(folder, folder + "/usb");
//   ... a root below folder/usb is on a disk that is not there ...
//   disk.Plug(true);
#include <filesystem>
#include <fstream>
#include <string>

#include "base/DiskPresence.h"

namespace zelk_test {

class DiskTables {
public:
    enum Kind {
        kNamed,      // the file system table names its mount point
        kRemovable,  // mounted below the removable disks' parent, two folders above the mount point
        kUnnamed,    // known only by the mount table
    };
    // The tables go into `folder`; the disk starts unplugged.
    DiskTables(const std::string& folder, const std::string& point, Kind kind = kNamed)
        : m_point(point), m_mounts(folder + "/mounts") {
        DiskPresenceSources sources{folder + "/fstab", m_mounts, {}};
        std::ofstream(sources.fstab) << (kind == kNamed ? "LABEL=REC " + point + " ext4 defaults,nofail 0 2\n"
                                                        : "");
        if (kind == kRemovable) {
            sources.removableParents = {std::filesystem::path(point).parent_path().parent_path().string()};
        }
        Plug(false);
        SetDiskPresenceSources(&sources);
    }
    ~DiskTables() { SetDiskPresenceSources(nullptr); }
    DiskTables(const DiskTables&) = delete;
    DiskTables& operator=(const DiskTables&) = delete;

    void Plug(bool in) const {
        std::ofstream(m_mounts) << "/dev/vda / ext4 rw 0 0\n"
                                << (in ? "/dev/sdb1 " + m_point + " ext4 rw 0 0\n" : "");
    }

private:
    std::string m_point;
    std::string m_mounts;
};

}  // namespace zelk_test
