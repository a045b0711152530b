#pragma once
// The language service and the language list behind zelk::GetNVRLanguage.
#include <map>
#include <memory>
#include <string>

#include "app/skin/NVRLanguage.h"

namespace zelk {

class language_config : public ILanguageConfig {
public:
    explicit language_config(const std::wstring& path);
    std::wstring GetLanguageFile(int langID) override;

private:
    std::map<uint32_t, std::wstring> files_;
};

class language_manager : public INVRLanguage {
public:
    void SetLanguagePath(const std::wstring& folder, const std::wstring& listFile) override;
    std::wstring GetText(const std::wstring& key) override;
    bool SetLanguage(int langID) override;
    bool SetFallbackLanguage(int langID) override;
    virtual ~language_manager() = default;

private:
    using Table = std::map<std::wstring, std::wstring>;
    void Reset();
    std::wstring FindLanguageFilePath(int langID);
    bool LoadLanguage(Table& table, int langID);

    Table current_;
    Table fallback_;
    int currentID_ = 0;
    int fallbackID_ = 0;
    bool currentLoaded_ = false;
    bool fallbackLoaded_ = false;
    std::unique_ptr<ILanguageConfig> list_;
    std::wstring folder_;
    std::wstring listFile_;
};

// Reads a language text file into `table` (first line of a key wins); false when it cannot be
// opened.
bool ReadLanguageFile(const std::string& nativePath, std::map<std::wstring, std::wstring>& table);

}  // namespace zelk
