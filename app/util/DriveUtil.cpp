/*
 * Reports which drives exist, their kind and their space. The narrow functions convert their text
 * and call the wide ones; the size functions all go through one helper, which queries the drive
 * and picks the cluster number asked for. Nothing is cached, so each call asks the system again.
 */
#include "app/util/DriveUtil.h"

#include "base/TextConv.h"
#include "platform/fileapi.h"

namespace {

enum class SizeKind { Total, Free, Used };

// A failed query gives zero for both members, which the caller cannot tell from a drive that
// really reports zero clusters.
ClusterCount SizeOf(const std::wstring& root, SizeKind kind) {
    const DiskSpaceInfo info = QueryDiskSpaceW(root);
    if (!info.ok) {
        return {};
    }
    ClusterCount count;
    // Only this small product is formed in 32 bits, for example 8 sectors of 512 bytes = 4096; the
    // total is left to the caller.
    count.bytesPerCluster = info.sectorsPerCluster * info.bytesPerSector;
    switch (kind) {
        case SizeKind::Total:
            count.clusters = info.totalClusters;
            break;
        case SizeKind::Free:
            count.clusters = info.freeClusters;
            break;
        case SizeKind::Used:
            count.clusters = info.totalClusters - info.freeClusters;
            break;
    }
    return count;
}

}  // namespace

UINT GetDriveKindW(const std::wstring& root) {
    return GetDriveTypeW(root.c_str());
}
UINT GetDriveKindA(const std::string& root) {
    return GetDriveKindW(AcpToWide(root));
}

DWORD GetLogicalDriveMask() {
    // Keeps the 26 bits that stand for letters.
    return GetLogicalDrives() & 0x3FFFFFFu;
}

std::wstring GetLogicalDriveListW() {
    const DWORD mask = GetLogicalDriveMask();
    std::wstring list;
    for (int bit = 0; bit < 26; ++bit) {
        if (mask & (1u << bit)) {
            // The line feed goes before every drive but the first, so a mask of 0xC gives "C:", a
            // line feed and "D:" with nothing behind. A mask of 0 gives an empty text.
            if (!list.empty()) {
                list.push_back(L'\n');
            }
            list.push_back(static_cast<wchar_t>(L'A' + bit));
            list.push_back(L':');
        }
    }
    return list;
}
std::string GetLogicalDriveListA() {
    return WideToAcp(GetLogicalDriveListW());
}

DiskSpaceInfo QueryDiskSpaceW(const std::wstring& root) {
    DiskSpaceInfo info;
    DWORD sectors = 0;
    DWORD bytes = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    if (GetDiskFreeSpaceW(root.c_str(), &sectors, &bytes, &freeClusters, &totalClusters)) {
        // The values follow the member order of the struct, free clusters before total; the final
        // 1 sets ok. On failure the zero defaults remain.
        info = {sectors, bytes, freeClusters, totalClusters, 1};
    }
    return info;
}
DiskSpaceInfo QueryDiskSpaceA(const std::string& root) {
    return QueryDiskSpaceW(AcpToWide(root));
}

ClusterCount GetDiskTotalSizeW(const std::wstring& root) {
    return SizeOf(root, SizeKind::Total);
}
ClusterCount GetDiskFreeSizeW(const std::wstring& root) {
    return SizeOf(root, SizeKind::Free);
}
ClusterCount GetDiskUsedSizeW(const std::wstring& root) {
    return SizeOf(root, SizeKind::Used);
}
ClusterCount GetDiskTotalSizeA(const std::string& root) {
    return GetDiskTotalSizeW(AcpToWide(root));
}
ClusterCount GetDiskFreeSizeA(const std::string& root) {
    return GetDiskFreeSizeW(AcpToWide(root));
}
ClusterCount GetDiskUsedSizeA(const std::string& root) {
    return GetDiskUsedSizeW(AcpToWide(root));
}
