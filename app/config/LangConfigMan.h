#pragma once
// The per-language list: for each language id, the name of a file in the list's own folder
// (<lan><language id="2052" name="DServer_chs.ini"/></lan>). Read once; never written.
#include <map>
#include <string>

namespace ResConfigMan {

class ILangConfigMan {
public:
    // The file named for the id; null when the id is not listed.
    virtual const wchar_t* GetLanguageFile(int id) = 0;
    virtual int GetFirstLanguageId() = 0;
    // The listed id after `id` in ascending order; 0 after the last or for an id not listed.
    virtual int GetNextLanguageId(int id) = 0;
    virtual unsigned GetLanguageCount() = 0;
    virtual int GetLanguageIdAt(unsigned index) = 0;
};

// Null when the file yields no entry.
ILangConfigMan* CreateLangConfigMan(const wchar_t* path);
bool DestroyLangConfigMan(ILangConfigMan* man);

class CLangConfigMan : public ILangConfigMan {
public:
    // Throws when the file yields no entry; CreateLangConfigMan catches it.
    explicit CLangConfigMan(const std::wstring& path);

    const wchar_t* GetLanguageFile(int id) override;
    int GetFirstLanguageId() override;
    int GetNextLanguageId(int id) override;
    unsigned GetLanguageCount() override;
    int GetLanguageIdAt(unsigned index) override;
    virtual ~CLangConfigMan() = default;

private:
    // Ids ordered as unsigned numbers.
    std::map<uint32_t, std::wstring> m_files;
};

}  // namespace ResConfigMan
