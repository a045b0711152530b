#pragma once
// Walks over the camera list, in its order.
#include <cstdint>
#include <vector>

std::vector<uint32_t> GetAllCameras();
// The camera before, or after, this one; 0 at either end (no wrap-around).
uint32_t GetPrevCamera(uint32_t camera);
uint32_t GetNextCamera(uint32_t camera);
