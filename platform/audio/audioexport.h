#pragma once
// Marks what ZelkPlatformAudio exports; everything else in it is hidden.
#define ZAUDIO_API __attribute__((visibility("default")))
