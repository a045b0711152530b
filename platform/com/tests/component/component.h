#pragma once
// The ids of the test component (a library the COM tests register in a scratch hive and create).
#include "platform/com/com.h"

// {6F1C2E30-8A4B-4D51-9E07-3B2A1C5D7E91}
constexpr CLSID CLSID_TestComponent = {
    0x6F1C2E30, 0x8A4B, 0x4D51, {0x9E, 0x07, 0x3B, 0x2A, 0x1C, 0x5D, 0x7E, 0x91}};
// {0B7D4A62-51E3-4F08-A6C9-72E1D40F3B5C}
constexpr IID DIID_TestEvents = {
    0x0B7D4A62, 0x51E3, 0x4F08, {0xA6, 0xC9, 0x72, 0xE1, 0xD4, 0x0F, 0x3B, 0x5C}};

#define TEST_COMPONENT_PROGID L"Zelk.TestComponent.1"

// Methods: Add(long, short) -> long; Concat(text, text) -> text; Ping(long) fires EventPing(value,
// "ping", in-out long starting at value) and answers the in-out long plus 1000 times the firing's
// result; Twice(in-out long) doubles it.
enum : DISPID { kDispAdd = 1, kDispConcat = 2, kDispPing = 3, kDispTwice = 4, kDispEventPing = 1 };
