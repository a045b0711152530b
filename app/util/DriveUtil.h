#pragma once
// Drives and their space. A drive is a storage root folder as the platform maps it ("C:" is the
// home folder, further letters the writable mounted file systems).
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

struct DiskSpaceInfo {
    uint32_t sectorsPerCluster = 0;
    uint32_t bytesPerSector = 0;
    uint32_t freeClusters = 0;
    uint32_t totalClusters = 0;
    uint8_t ok = 0;
};

// A size as bytes per cluster and a number of clusters; the caller forms the product in 64 bits.
struct ClusterCount {
    uint32_t bytesPerCluster = 0;
    uint32_t clusters = 0;
};

UINT GetDriveKindA(const std::string& root);
UINT GetDriveKindW(const std::wstring& root);
// Bit 0 is A:, bit 25 is Z:.
DWORD GetLogicalDriveMask();
// "C:", a line feed, "D:", ...
std::string GetLogicalDriveListA();
std::wstring GetLogicalDriveListW();
DiskSpaceInfo QueryDiskSpaceA(const std::string& root);
DiskSpaceInfo QueryDiskSpaceW(const std::wstring& root);
ClusterCount GetDiskTotalSizeA(const std::string& root);
ClusterCount GetDiskTotalSizeW(const std::wstring& root);
ClusterCount GetDiskFreeSizeA(const std::string& root);
ClusterCount GetDiskFreeSizeW(const std::wstring& root);
ClusterCount GetDiskUsedSizeA(const std::string& root);
ClusterCount GetDiskUsedSizeW(const std::wstring& root);
