/*
 * Turns a password into printable text and back. Encoding puts a length byte before the
 * characters, pads to whole blocks, runs DES and writes each byte as two characters; decoding
 * undoes this in reverse and returns an empty string at the first step that fails. Both take the
 * key from one process-wide setting at the time of the call, so a text must be decoded under the
 * key it was encoded with.
 */
#include "app/config/PasswordCodec.h"

#include <mbedtls/des.h>

#include <vector>

#include "base/TextConv.h"

namespace {

constexpr size_t kBlock = 8;

std::string& KeySetting() {
    static std::string key = "7qbtmrhk4";
    return key;
}

// Runs DES over whole 8-byte blocks in place; false when the key cannot be set.
bool RunDes(std::vector<unsigned char>& bytes, bool encrypt) {
    unsigned char key[MBEDTLS_DES_KEY_SIZE] = {};
    const std::string& setting = KeySetting();
    // A setting shorter than 8 characters leaves the rest of the key bytes zero.
    for (size_t i = 0; i < MBEDTLS_DES_KEY_SIZE && i < setting.size(); ++i) {
        key[i] = static_cast<unsigned char>(setting[i]);
    }
    mbedtls_des_context context;
    mbedtls_des_init(&context);
    bool ok = (encrypt ? mbedtls_des_setkey_enc(&context, key) : mbedtls_des_setkey_dec(&context, key)) == 0;
    // Both callers pass whole blocks; a partial one would be read and written past its end.
    for (size_t at = 0; ok && at < bytes.size(); at += kBlock) {
        ok = mbedtls_des_crypt_ecb(&context, bytes.data() + at, bytes.data() + at) == 0;
    }
    mbedtls_des_free(&context);
    return ok;
}

}  // namespace

const std::string& GetPasswordCodecKey() {
    return KeySetting();
}
void SetPasswordCodecKey(const std::string& key) {
    KeySetting() = key;
}

std::wstring EncodePassword(const std::wstring& password) {
    const std::string narrow = WideToAnsi(password);
    if (narrow.empty()) {
        return {};
    }
    std::vector<unsigned char> block;
    block.push_back(static_cast<unsigned char>(narrow.size() % 256));
    block.insert(block.end(), narrow.begin(), narrow.end());
    // For "abc" the block is 3, a, b, c and four '0': 8 bytes, so 16 characters of text.
    while (block.size() % kBlock != 0) {
        block.push_back('0');
    }
    if (!RunDes(block, true)) {
        return {};
    }
    std::wstring text;
    text.reserve(block.size() * 2);
    for (unsigned char b : block) {
        // 200 is 7 * 26 + 18 and becomes "7s".
        text.push_back(static_cast<wchar_t>(L'0' + b / 26));
        text.push_back(static_cast<wchar_t>(L'a' + b % 26));
    }
    return text;
}

std::wstring DecodePassword(const std::wstring& text) {
    const std::string narrow = WideToAnsi(text);
    if (narrow.empty() || narrow.size() % 2 != 0) {
        return {};
    }
    std::vector<unsigned char> block;
    block.reserve(narrow.size() / 2);
    for (size_t i = 0; i < narrow.size(); i += 2) {
        const char digit = narrow[i];
        const char letter = narrow[i + 1];
        if (digit < '0' || digit > '9' || letter < 'a' || letter > 'z') {
            return {};
        }
        const int value = (digit - '0') * 26 + (letter - 'a');
        // The pairs 9w to 9z would give 256 to 259, which no byte holds.
        if (value > 255) {
            return {};
        }
        block.push_back(static_cast<unsigned char>(value));
    }
    if (block.size() % kBlock != 0 || !RunDes(block, false)) {
        return {};
    }
    // The length byte reads as signed: 128 and above do not come back.
    const int length = static_cast<signed char>(block[0]);
    // The length must fit behind its own byte, or the copy below would run past the block.
    if (length < 1 || static_cast<size_t>(length) + 1 > block.size()) {
        return {};
    }
    return AnsiToWide(std::string(block.begin() + 1, block.begin() + 1 + length));
}
