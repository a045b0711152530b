#pragma once
// An amount of data too large for 32 bits: whole gigabytes and the bytes below one gigabyte.
#include <cstdint>

struct DataSizeInfo {
    uint32_t gigabytes = 0;
    uint32_t bytes = 0;  // below 2^30: the part below one gigabyte
};
