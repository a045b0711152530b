#pragma once
// Texts the user sees for cameras and servers: names with their fallbacks, addresses and the
// event lines of the bottom bar and the log.
#include <cstdint>
#include <string>

#include "app/config/SettingRecords.h"

class ICameraKernelMan;

// The name, else the serial, else the unknown-camera text; by default from the program's kernel.
std::wstring GetCameraShowName(uint32_t camera);
std::wstring GetCameraShowName(ICameraKernelMan& cameras, uint32_t camera);
// The local recording camera's name, else the unknown-camera text.
std::wstring GetLocalCameraShowName(uint32_t camera);
// "user@entry" for a listed directory server, else "user@host:port" (no port when 0, no user part
// when there is no user).
std::wstring FormatServerAddress(const ServerLoginInfo& login);
// The name, else the address, else the serial.
std::wstring GetServerShowName(uint32_t server);
std::wstring FormatServerEventLine(uint32_t server, uint32_t state);
std::wstring FormatServerEventLineTime(uint32_t server, uint32_t state);
std::wstring FormatCameraEventLine(uint32_t camera, uint32_t state);
std::wstring FormatServerTextLine(const std::wstring& leading, uint32_t server, const std::wstring& trailing);
std::wstring FormatCameraTextLine(const std::wstring& leading, uint32_t camera, const std::wstring& trailing);
// The value in that base (2 to 36), padded on the left with the fill to the width.
std::wstring FormatInteger(uint16_t value, int width, wchar_t fill, int base);
bool IsLocalServer(uint32_t server);
bool IsCameraOfLocalServer(uint32_t camera);
// The nearest earlier sibling that is not the local server; 0 when there is none.
uint32_t GetPrevRemoteServer(uint32_t server);
// The first logged-in server, other than the local server, whose login has the same host and user
// (letter case aside) and the same port; passwords are not compared. 0 when none.
uint32_t FindServerByLoginInfo(const ServerLoginInfo& login);
// The stored auto-login entry with the same login; 0 when none.
uint32_t FindServerSettingByLoginInfo(const ServerLoginInfo& login);
// The stored entry of the server's login; 0 when none.
uint32_t FindServerSettingOfServer(uint32_t server);
// The logged-in server of the stored entry's login; 0 when none.
uint32_t FindServerOfServerSetting(uint32_t id);
// Character by character after lower-casing each; a proper prefix orders first.
bool WStringLessNoCase(const wchar_t* first, const wchar_t* firstEnd, const wchar_t* second,
                       const wchar_t* secondEnd);
