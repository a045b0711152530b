#include "app/core/VideoRoads.h"

namespace {

constexpr int kLayoutSizes[] = {1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64};

}  // namespace

int GetNextLayoutSize(int windowCount) {
    constexpr int count = int(sizeof(kLayoutSizes) / sizeof(kLayoutSizes[0]));
    for (int i = 0; i + 1 < count; ++i) {
        if (kLayoutSizes[i] == windowCount)
            return kLayoutSizes[i + 1];
    }
    return 0;
}
