#pragma once
// Texts by language key, placeholders "%1" to "%5" filled in, and numbers, sizes, rates and versions
// as display text. Language texts are never used as printf formats.
#include <cstdint>
#include <string>

#include "app/core/DataSizeInfo.h"

// The key's text in the current language, else the fallback language; empty when neither has it.
std::wstring GetLangText(const std::wstring& key);
std::wstring FormatLangText1(const std::wstring& key, const std::wstring& a1);
std::wstring FormatLangText2(const std::wstring& key, const std::wstring& a1, const std::wstring& a2);
std::wstring FormatLangText3(const std::wstring& key, const std::wstring& a1, const std::wstring& a2,
                             const std::wstring& a3);
std::wstring FormatLangText4(const std::wstring& key, const std::wstring& a1, const std::wstring& a2,
                             const std::wstring& a3, const std::wstring& a4);
std::wstring FormatLangText5(const std::wstring& key, const std::wstring& a1, const std::wstring& a2,
                             const std::wstring& a3, const std::wstring& a4, const std::wstring& a5);
std::wstring FormatLangTextNum1(const std::wstring& key, uint32_t n1);
std::wstring FormatLangTextNum2(const std::wstring& key, uint32_t n1, uint32_t n2);
// The text with the first "%N" replaced by the argument.
std::wstring ReplaceTextArg1(const std::wstring& text, const std::wstring& arg);
std::wstring ReplaceTextArg2(const std::wstring& text, const std::wstring& arg);
std::wstring ReplaceTextArg3(const std::wstring& text, const std::wstring& arg);
std::wstring ReplaceTextArg4(const std::wstring& text, const std::wstring& arg);
std::wstring ReplaceTextArg5(const std::wstring& text, const std::wstring& arg);

// Number formatters: fractions are truncated, never rounded. Values are clamped to 0...4294967295.
std::wstring FormatIntegerText(double value);
std::wstring FormatFixed1Text(double value);
std::wstring FormatFixed2Text(double value);
std::wstring FormatAdaptiveNumberText(double value);
std::wstring FormatHundredthsText(uint32_t hundredths);
std::wstring FormatPercentText(uint32_t hundredthsOfPercent);
std::wstring FormatFpsText(uint32_t hundredthsFps);
std::wstring FormatByteRateText(uint32_t hundredthsBytesPerSecond);
std::wstring FormatDataSizeText(const DataSizeInfo& size);
std::wstring GetBufferStateText(int32_t percent);
std::wstring FormatPackedVersionText(uint32_t version);
std::wstring FormatVersion3Text(uint32_t version);
