#pragma once
// Read-only lists of directory servers and of firmware image servers, from INI files:
// [main] servernum=N, then sections server_1 ... server_N with url, name, port (and, for image
// servers, user and image). Entries without url or name, or repeating an accepted url or name, are
// dropped. Lookups by url and name are exact (case matters).
#include <map>
#include <string>
#include <vector>

namespace ResConfigMan {

struct ServerConfigInfo {
    std::wstring name;
    std::wstring url;
    int port = 0;
};

struct ImageServerConfigInfo {
    std::wstring url;
    std::wstring name;
    int port = 0;
    std::wstring user;
    std::wstring image;
};

class IServerConfigMan {
public:
    virtual const wchar_t* GetNameAt(unsigned index) = 0;
    virtual const wchar_t* GetNameByUrl(const wchar_t* url) = 0;
    virtual const wchar_t* GetUrlAt(unsigned index) = 0;
    virtual const wchar_t* GetUrlByName(const wchar_t* name) = 0;
    virtual int GetPortByUrl(const wchar_t* url) = 0;
    virtual unsigned GetCount() = 0;
};

class IImageServerConfigMan {
public:
    virtual const wchar_t* GetNameAt(unsigned index) = 0;
    virtual const wchar_t* GetNameByUrl(const wchar_t* url) = 0;
    virtual const wchar_t* GetUrlAt(unsigned index) = 0;
    virtual const wchar_t* GetUrlByName(const wchar_t* name) = 0;
    virtual int GetPortByUrl(const wchar_t* url) = 0;
    virtual const wchar_t* GetUserByUrl(const wchar_t* url) = 0;
    virtual const wchar_t* GetImageByUrl(const wchar_t* url) = 0;
    virtual unsigned GetCount() = 0;
};

// Null when the file yields no entry.
IServerConfigMan* CreateServerConfigMan(const wchar_t* path);
bool DestroyServerConfigMan(IServerConfigMan* man);
IImageServerConfigMan* CreateImageServerConfigMan(const wchar_t* path);
bool DestroyImageServerConfigMan(IImageServerConfigMan* man);

// The entries of one list with their two indexes.
template <typename Info>
class ServerTable {
public:
    // Accepts the entry unless its url or name is empty or already taken.
    void Add(const Info& info);
    const Info* At(unsigned index) const { return index < m_entries.size() ? &m_entries[index] : nullptr; }
    const Info* ByUrl(const wchar_t* url) const;
    const Info* ByName(const wchar_t* name) const;
    unsigned Count() const { return static_cast<unsigned>(m_entries.size()); }

private:
    std::vector<Info> m_entries;
    std::map<std::wstring, size_t> m_byUrl;
    std::map<std::wstring, size_t> m_byName;
};

class CServerConfigMan : public IServerConfigMan {
public:
    // Throws when the file yields no entry; CreateServerConfigMan catches it.
    explicit CServerConfigMan(const std::wstring& path);

    const wchar_t* GetNameAt(unsigned index) override;
    const wchar_t* GetNameByUrl(const wchar_t* url) override;
    const wchar_t* GetUrlAt(unsigned index) override;
    const wchar_t* GetUrlByName(const wchar_t* name) override;
    int GetPortByUrl(const wchar_t* url) override;
    unsigned GetCount() override;
    virtual ~CServerConfigMan() = default;

private:
    ServerTable<ServerConfigInfo> m_table;
};

class CImageServerConfigMan : public IImageServerConfigMan {
public:
    explicit CImageServerConfigMan(const std::wstring& path);

    const wchar_t* GetNameAt(unsigned index) override;
    const wchar_t* GetNameByUrl(const wchar_t* url) override;
    const wchar_t* GetUrlAt(unsigned index) override;
    const wchar_t* GetUrlByName(const wchar_t* name) override;
    int GetPortByUrl(const wchar_t* url) override;
    const wchar_t* GetUserByUrl(const wchar_t* url) override;
    const wchar_t* GetImageByUrl(const wchar_t* url) override;
    unsigned GetCount() override;
    virtual ~CImageServerConfigMan() = default;

private:
    ServerTable<ImageServerConfigInfo> m_table;
};

}  // namespace ResConfigMan
