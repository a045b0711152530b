#pragma once
// Where the program lies, and the screen sizes that scale skin pictures, fonts and layouts.
#include <string>

namespace zelk {

class INVRPath {
public:
    virtual std::wstring GetExePath() = 0;
    virtual std::wstring GetRootPath() = 0;
    virtual std::wstring GetExeDir() = 0;
    virtual std::wstring GetExeName() = 0;
    // A path below the program folder, unless it already names a drive, a network share or (here)
    // starts at the file-system root.
    virtual std::wstring MakeAbsolute(const std::wstring& path) = 0;
    virtual ~INVRPath() = default;
};

class CNVRPath : public INVRPath {
public:
    // The path of the running program; the other members are cut from it.
    explicit CNVRPath(const std::wstring& exePath);
    std::wstring GetExePath() override { return exePath_; }
    std::wstring GetRootPath() override { return root_; }
    std::wstring GetExeDir() override { return exeDir_; }
    std::wstring GetExeName() override { return exeName_; }
    std::wstring MakeAbsolute(const std::wstring& path) override;

private:
    std::wstring exePath_;
    std::wstring root_;
    std::wstring exeDir_;
    std::wstring exeName_;
};

class IResolution {
public:
    virtual bool SetDesignSize(unsigned width, unsigned height) = 0;
    virtual bool SetActualSize(unsigned width, unsigned height) = 0;
    virtual double GetScaleX() = 0;
    virtual double GetScaleY() = 0;
    virtual ~IResolution() = default;
};

class CResolution : public IResolution {
public:
    bool SetDesignSize(unsigned width, unsigned height) override;
    bool SetActualSize(unsigned width, unsigned height) override;
    double GetScaleX() override;
    double GetScaleY() override;

private:
    unsigned designWidth_ = 0;
    unsigned designHeight_ = 0;
    unsigned actualWidth_ = 0;
    unsigned actualHeight_ = 0;
};

INVRPath* GetNVRPath();
IResolution* GetResolution();

}  // namespace zelk
