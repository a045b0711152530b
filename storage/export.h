#pragma once
// Marks what the Storvex library exports; everything else in it stays hidden.
#define ZSTOR_API __attribute__((visibility("default")))
