#pragma once
// Device kinds read from a device's identifier text.
#include <string>

// The device class of the identifier: 2 for kinds 2 and 3, 4 for kinds 4 to 7, 3 for kinds 8 to 10,
// 1 for any other kind and for an identifier without a readable kind.
int GetDeviceIDKindClass(const std::wstring& id);
