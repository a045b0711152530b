#pragma once
// Marks the functions and classes ZelkPlatform exports; everything else in it is hidden.
#define ZPLAT_API __attribute__((visibility("default")))
