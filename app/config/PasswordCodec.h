#pragma once
// The codec of the passwords kept on disk: DES (ECB) over a length-prefixed block, written as
// digit-letter pairs. Passwords only ever pass through here and are never logged.
#include <string>

// Empty for an empty password.
std::wstring EncodePassword(const std::wstring& password);
// Empty for anything that is not a valid text form.
std::wstring DecodePassword(const std::wstring& text);

// The cipher key: the one place it is kept. Its default is the key every stored file was written
// with; only the first 8 characters take part.
const std::string& GetPasswordCodecKey();
void SetPasswordCodecKey(const std::string& key);
