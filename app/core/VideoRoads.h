#pragma once
// The roads by which cameras enter and leave the video windows. So far: how a layout grows.

// The next larger window count of 1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64; 0 after 64 and for
// a count not in that list.
int GetNextLayoutSize(int windowCount);
