/*
 * Pins down the text form of stored passwords: its length and shape, what decoding refuses, and
 * the shared key. Round trips check the two directions against each other, while the fixed answer
 * also catches a change made to both at once, which would leave saved passwords unreadable.
 */
#include <gtest/gtest.h>

#include <cwctype>

#include "app/config/PasswordCodec.h"

TEST(PasswordCodec, KnownAnswer) {
    EXPECT_EQ(EncodePassword(L"abc"), L"9i1w4i7b8e0l3i6v");
    EXPECT_EQ(DecodePassword(L"9i1w4i7b8e0l3i6v"), L"abc");
}

// The rows follow 16 * (n / 8 + 1) with n / 8 rounded down: 7 gives 16, 8 gives 32, 127 gives 256.
// The empty password is the exception and gives empty text.
TEST(PasswordCodec, LengthsAndAlternatingForm) {
    const struct {
        size_t passwordLength;
        size_t textLength;
    } cases[] = {{0, 0}, {1, 16}, {7, 16}, {8, 32}, {15, 32}, {16, 48}, {127, 256}};
    for (const auto& c : cases) {
        std::wstring password;
        for (size_t i = 0; i < c.passwordLength; ++i) {
            password.push_back(static_cast<wchar_t>(L'0' + i % 10));  // ends in '0' characters too
        }
        const std::wstring text = EncodePassword(password);
        ASSERT_EQ(text.size(), c.textLength) << c.passwordLength;
        for (size_t i = 0; i < text.size(); ++i) {
            EXPECT_TRUE(i % 2 == 0 ? std::iswdigit(text[i]) : std::iswlower(text[i])) << text;
        }
        EXPECT_EQ(DecodePassword(text), password);
    }
}

TEST(PasswordCodec, RejectsWhatIsNotATextForm) {
    const std::wstring valid = EncodePassword(L"secret");
    std::wstring upper = valid;
    upper[1] = static_cast<wchar_t>(std::towupper(upper[1]));
    std::wstring letterFirst = valid;
    letterFirst[0] = L'a';
    std::wstring tooLarge = valid;
    // Digit and letter still alternate here, so the form alone does not rule this text out.
    tooLarge[0] = L'9';
    tooLarge[1] = L'z';
    const std::wstring cases[] = {L"",      valid.substr(0, 15), valid.substr(0, 14), upper, letterFirst,
                                  tooLarge, L"0a0a0a0a0a0a0a0a"};
    for (const std::wstring& text : cases) {
        EXPECT_EQ(DecodePassword(text), L"") << text;
    }
}

TEST(PasswordCodec, PasswordsBeyondAscii) {
    const std::wstring password = L"\x5BC6\x7801-\x00e9";
    EXPECT_EQ(DecodePassword(EncodePassword(password)), password);
}

// The key is process-wide and must be put back. EXPECT checks carry on after a failure, so that
// step is still reached.
TEST(PasswordCodec, KeyIsOneSetting) {
    const std::string original = GetPasswordCodecKey();
    EXPECT_EQ(original, "7qbtmrhk4");
    SetPasswordCodecKey("otherkey");
    const std::wstring other = EncodePassword(L"abc");
    EXPECT_NE(other, L"9i1w4i7b8e0l3i6v");
    EXPECT_EQ(DecodePassword(other), L"abc");
    SetPasswordCodecKey(original);
    EXPECT_EQ(EncodePassword(L"abc"), L"9i1w4i7b8e0l3i6v");
}
