#pragma once
// Marks what ZelkPlatformUi exports; everything else in it is hidden.
#define ZUI_API __attribute__((visibility("default")))
