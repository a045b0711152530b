/*
 * Looks up language texts, fills their numbered placeholders and turns numbers, rates, sizes and
 * versions into display text. The numeric formatters build on each other: values are clamped to 32
 * bits, split into whole and fraction digits, and shown with fewer decimals as they grow. Digits
 * are cut off and not rounded throughout. Scaled integer inputs, such as hundredths, become
 * doubles first.
 */
#include "app/text/LangText.h"

#include <cmath>

#include "app/skin/NVRLanguage.h"
#include "app/text/LangKeys.h"
#include "base/TextConv.h"

namespace {

std::wstring Decimal(uint32_t value) {
    return FormatNumberW(int32_t(value), 1, L'0', 10);
}

// The value where the formatters can take it: NaN and negatives are 0, above 32 bits the largest.
double Clamped(double value) {
    // Written as a negated comparison because every comparison with NaN is false; value <= 0 would
    // let NaN through to the integer conversion.
    if (!(value > 0)) {
        return 0;
    }
    return value >= 4294967296.0 ? 4294967295.0 : value;
}

// Replaces the first occurrence only; a text without the placeholder comes back unchanged.
std::wstring ReplaceTextArg(const std::wstring& text, unsigned digit, const std::wstring& arg) {
    const std::wstring placeholder = L"%" + Decimal(digit);
    std::wstring out = text;
    const size_t at = out.find(placeholder);
    if (at != std::wstring::npos) {
        out.replace(at, placeholder.size(), arg);
    }
    return out;
}

// trunc(x * scale) mod modulus, on the clamped value.
uint32_t FractionDigits(double value, double scale, double modulus) {
    // For 3.456 with scale and modulus 100: 345.6 is cut to 345, and the remainder 45 is the
    // fraction.
    return uint32_t(std::fmod(std::trunc(Clamped(value) * scale), modulus));
}

// Keeps the leading zero, so that 1.05 does not read as 1.5.
std::wstring TwoDigits(uint32_t value) {
    return FormatNumberW(int32_t(value), 2, L'0', 10);
}

}  // namespace

std::wstring GetLangText(const std::wstring& key) {
    // An empty key gives an empty text without asking the language object.
    return key.empty() ? std::wstring() : zelk::GetNVRLanguage()->GetText(key);
}

std::wstring ReplaceTextArg1(const std::wstring& text, const std::wstring& arg) {
    return ReplaceTextArg(text, 1, arg);
}
std::wstring ReplaceTextArg2(const std::wstring& text, const std::wstring& arg) {
    return ReplaceTextArg(text, 2, arg);
}
std::wstring ReplaceTextArg3(const std::wstring& text, const std::wstring& arg) {
    return ReplaceTextArg(text, 3, arg);
}
std::wstring ReplaceTextArg4(const std::wstring& text, const std::wstring& arg) {
    return ReplaceTextArg(text, 4, arg);
}
std::wstring ReplaceTextArg5(const std::wstring& text, const std::wstring& arg) {
    return ReplaceTextArg(text, 5, arg);
}

std::wstring FormatLangText1(const std::wstring& key, const std::wstring& a1) {
    return ReplaceTextArg1(GetLangText(key), a1);
}
std::wstring FormatLangText2(const std::wstring& key, const std::wstring& a1, const std::wstring& a2) {
    // Each version fills one more placeholder in the result of the version before it, so the
    // arguments go in from first to last.
    return ReplaceTextArg2(FormatLangText1(key, a1), a2);
}
std::wstring FormatLangText3(const std::wstring& key, const std::wstring& a1, const std::wstring& a2,
                             const std::wstring& a3) {
    return ReplaceTextArg3(FormatLangText2(key, a1, a2), a3);
}
std::wstring FormatLangText4(const std::wstring& key, const std::wstring& a1, const std::wstring& a2,
                             const std::wstring& a3, const std::wstring& a4) {
    return ReplaceTextArg4(FormatLangText3(key, a1, a2, a3), a4);
}
std::wstring FormatLangText5(const std::wstring& key, const std::wstring& a1, const std::wstring& a2,
                             const std::wstring& a3, const std::wstring& a4, const std::wstring& a5) {
    return ReplaceTextArg5(FormatLangText4(key, a1, a2, a3, a4), a5);
}
std::wstring FormatLangTextNum1(const std::wstring& key, uint32_t n1) {
    return ReplaceTextArg1(GetLangText(key), Decimal(n1));
}
std::wstring FormatLangTextNum2(const std::wstring& key, uint32_t n1, uint32_t n2) {
    return ReplaceTextArg2(FormatLangTextNum1(key, n1), Decimal(n2));
}

std::wstring FormatIntegerText(double value) {
    return Decimal(uint32_t(Clamped(value)));
}

std::wstring FormatFixed1Text(double value) {
    return FormatIntegerText(value) + L"." + Decimal(FractionDigits(value, 10, 10));
}

std::wstring FormatFixed2Text(double value) {
    return FormatIntegerText(value) + L"." + TwoDigits(FractionDigits(value, 100, 100));
}

// Keeps about three digits: 9.5 gives "9.50", 45.67 gives "45.6" and 123.4 gives "123". NaN fails
// both comparisons and ends as "0".
std::wstring FormatAdaptiveNumberText(double value) {
    if (value < 10) {
        return FormatFixed2Text(value);
    }
    if (value < 100) {
        return FormatFixed1Text(value);
    }
    return FormatIntegerText(value);
}

std::wstring FormatHundredthsText(uint32_t hundredths) {
    return FormatAdaptiveNumberText(hundredths * 0.01);
}

std::wstring FormatPercentText(uint32_t hundredthsOfPercent) {
    // 1250 becomes 12.5 and is shown as "12.50%".
    return FormatFixed2Text(hundredthsOfPercent * 0.01) + L"%";
}

std::wstring FormatFpsText(uint32_t hundredthsFps) {
    return FormatFixed1Text(hundredthsFps * 0.01) + L" " + GetLangText(IDS_FPS);
}

std::wstring FormatByteRateText(uint32_t hundredthsBytesPerSecond) {
    double x = hundredthsBytesPerSecond * 0.01;
    if (x < 1024) {
        return FormatAdaptiveNumberText(x) + L" Byte/S";
    }
    // The factor is 1/1024. The largest 32-bit input is about 41 MB per second, so no larger unit
    // is needed.
    x *= 0.0009765625;
    if (x < 1024) {
        return FormatAdaptiveNumberText(x) + L" KB/S";
    }
    return FormatAdaptiveNumberText(x * 0.0009765625) + L" MB/S";
}

std::wstring FormatDataSizeText(const DataSizeInfo& size) {
    if (size.gigabytes == 0) {
        double x = size.bytes;
        const wchar_t* const units[] = {L" Byte", L" KB", L" MB"};
        // Each pass tries one unit and divides by 1024 if the number is still too large: 1536
        // bytes end as "1.50 KB". After three divisions the rest is in gigabytes.
        for (const wchar_t* unit : units) {
            if (x < 1024) {
                return FormatAdaptiveNumberText(x) + unit;
            }
            x *= 0.0009765625;
        }
        return FormatAdaptiveNumberText(x) + L" GB";
    }
    // The bytes are the part beyond the whole gigabytes: 1 and 536870912 bytes make 1.5, shown as
    // "1.50 GB".
    const double gigabytes = size.bytes * (1.0 / 1073741824.0) + size.gigabytes;
    if (gigabytes < 1024) {
        return FormatAdaptiveNumberText(gigabytes) + L" GB";
    }
    return FormatAdaptiveNumberText(gigabytes * 0.0009765625) + L" TB";
}

std::wstring GetBufferStateText(int32_t percent) {
    // A negative percentage means no text at all, while values above 100 are shown as 100. Single
    // digits are padded, so 5 reads "05%".
    if (percent < 0) {
        return {};
    }
    const int32_t shown = percent > 100 ? 100 : percent;
    return FormatLangText1(IDS_BUFFERSTATE, FormatSignedNumberW(shown, 2, L'0', 10) + L"%");
}

std::wstring FormatPackedVersionText(uint32_t version) {
    std::wstring text = Decimal(version & 0xFF) + L"." + Decimal((version >> 8) & 0xFF);
    const uint32_t kind = version >> 28;
    if (kind == 1 || kind == 2) {
        text += L"." + Decimal((version >> 16) & 0xFF);
    }
    if (kind == 2) {
        text += L"." + Decimal((version >> 24) & 0x0F);
    }
    return text;
}

std::wstring FormatVersion3Text(uint32_t version) {
    // Shows three parts whatever the top byte holds: 0x24030201 is "1.2.3" here.
    return Decimal(version & 0xFF) + L"." + Decimal((version >> 8) & 0xFF) + L"." +
           Decimal((version >> 16) & 0xFF);
}
