#pragma once
// State codes of the servers, cameras, media, playback and settings as display text.
#include <cstdint>
#include <string>

#include "app/config/SettingRecords.h"

std::wstring GetServerTypeText(int32_t type);
std::wstring GetServerStateText(uint32_t state);
std::wstring GetCameraModelText(uint32_t typeCode, uint32_t variant, bool has3G, bool wireless, bool dInt,
                                bool icr, bool thermal, const std::wstring& serial);
std::wstring GetCameraStateText(uint32_t state);
std::wstring GetMediaStateText(uint32_t state);
std::wstring GetPBStateText(int32_t state);
std::wstring GetDownModeText(bool download);
std::wstring GetDownTypeText(int32_t recordType);
std::wstring GetPlaySpeedText(uint32_t speed);
std::wstring GetPlaySourceText(uint32_t source);
std::wstring GetPlaySourceSIPText(uint32_t source);
std::wstring GetPlaySourceDownText(uint32_t source);
std::wstring GetLayoutText(uint32_t windows);
std::wstring GetFrameRateText(uint32_t code);
std::wstring GetResolutionText(uint32_t camera, uint8_t resolution);
std::wstring GetConnTypeText(int32_t type);
std::wstring GetUpdateImageResultText(uint32_t result);
// Why a camera's AVI recording failed (RecordMan::AVIRecordError); empty for 0.
std::wstring GetAVIRecordErrorText(int error);
// Why the storage library failed a camera's recording (RecordMan::WriterErrorCode), and whether it
// stopped for it or waits.
std::wstring GetStorageRecordErrorText(int code, bool stopped);
std::wstring GetDialogTitleText(uint32_t hotKeyID);
// Modifiers in the order Ctrl, Alt, Shift, joined by " + ", then the key's character.
std::wstring FormatHotKeyText(const HotKeyInfo& hotKey);
std::wstring GetHotKeyText(int32_t hotKeyID);
