#pragma once
// The directory-server and image-server lists, each from the file its language list names for the
// current language (else the primary language, the fallback language, its primary language), else
// from the list's file one level above the program folder. Read once.
#include <string>

#include "app/config/RegisterMan.h"
#include "app/config/ServerConfigMan.h"
#include "app/model/servers/IImageServerConfigMan.h"
#include "app/model/servers/IServerConfigMan.h"

// The list file for that folder (below the program folder) and its index file, else the fallback.
std::wstring ChooseConfigListPath(const std::wstring& programFolder, const wchar_t* folder,
                                  const wchar_t* indexFile, const wchar_t* fallback);

class CServerConfigMan : public IServerConfigMan, public ISingletonBase {
public:
    CServerConfigMan();
    explicit CServerConfigMan(const std::wstring& programFolder);
    ~CServerConfigMan() override;
    CServerConfigMan(const CServerConfigMan&) = delete;
    CServerConfigMan& operator=(const CServerConfigMan&) = delete;

    std::wstring GetServerConfigName(int index) override;
    std::wstring GetServerConfigNameByUrl(const std::wstring& url) override;
    std::wstring GetServerConfigUrl(int index) override;
    std::wstring GetServerConfigUrlByName(const std::wstring& name) override;
    int GetServerConfigPort(const std::wstring& url) override;
    int GetServerConfigCount() override;

private:
    ResConfigMan::IServerConfigMan* m_reader = nullptr;
};

class CImageServerConfigMan : public IImageServerConfigMan, public ISingletonBase {
public:
    CImageServerConfigMan();
    explicit CImageServerConfigMan(const std::wstring& programFolder);
    ~CImageServerConfigMan() override;
    CImageServerConfigMan(const CImageServerConfigMan&) = delete;
    CImageServerConfigMan& operator=(const CImageServerConfigMan&) = delete;

    std::wstring GetImageServerConfigName(int index) override;
    std::wstring GetImageServerConfigNameByUrl(const std::wstring& url) override;
    std::wstring GetImageServerConfigUrl(int index) override;
    std::wstring GetImageServerConfigUrlByName(const std::wstring& name) override;
    int GetImageServerConfigPort(const std::wstring& url) override;
    std::wstring GetImageServerConfigUser(const std::wstring& url) override;
    std::wstring GetImageServerConfigImage(const std::wstring& url) override;
    int GetImageServerConfigCount() override;

private:
    ResConfigMan::IImageServerConfigMan* m_reader = nullptr;
};
