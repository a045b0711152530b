#pragma once
// The language service: texts by key from the current language's file, else the fallback's.
#include <string>

namespace zelk {

class INVRLanguage {
public:
    // Both empty: the service is reset. The list file names the text file of each language id.
    virtual void SetLanguagePath(const std::wstring& folder, const std::wstring& listFile) = 0;
    virtual std::wstring GetText(const std::wstring& key) = 0;
    virtual bool SetLanguage(int langID) = 0;
    virtual bool SetFallbackLanguage(int langID) = 0;

protected:
    ~INVRLanguage() = default;
};

// The language list ("Language.xml"): language id to text-file name.
class ILanguageConfig {
public:
    // Empty when the list holds no such id.
    virtual std::wstring GetLanguageFile(int langID) = 0;
    virtual ~ILanguageConfig() = default;
};

// Reads the list file; an unreadable file gives an empty list. The caller owns the result.
ILanguageConfig* CreateLanguageConfig(const std::wstring& path);

INVRLanguage* GetNVRLanguage();

}  // namespace zelk
