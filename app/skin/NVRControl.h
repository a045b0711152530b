#pragma once
// The control-layout file: per dialog and control, the rectangle, the text and tips keys and the
// picture names. Lookups by dialog id and control id, both compared as unsigned 32-bit numbers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/wintypes.h"

namespace zelk {

// Records of one control element. `attribute` is a virtual base everywhere: one id per record.
struct attribute {
    virtual ~attribute() = default;
    int32_t id = 0;
};
struct picture_attribute : virtual attribute {
    std::wstring pic;
};
struct control_attribute : virtual attribute {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::wstring text;
    std::wstring tips;
};
struct control1pic_attribute : control_attribute, picture_attribute {};
struct control2pic_attribute : control1pic_attribute {
    std::wstring pin;
};

// A parser fills one record from the element's attributes until the record is detached.
class IControlFlag {
public:
    virtual ~IControlFlag() = default;
    // False when the kind does not take the attribute (or no record is held any more).
    virtual bool ParseAttribute(const std::string& name, const std::string& value) = 0;
    virtual attribute* GetAttribute() = 0;
    virtual attribute* DetachAttribute() = 0;
};

// A new parser for the element name (ASCII case ignored), or null for a name of no kind.
IControlFlag* CreateControlFlag(const std::string& elementName);

class IControlResource {
public:
    virtual ~IControlResource() = default;
    // Owned by the table; null when the dialog or the control is not in it.
    virtual attribute* FindControl(uint32_t dialogID, uint32_t controlID) = 0;
};

// Reads the file (made absolute below the program folder); a bad file gives an empty table.
IControlResource* CreateControlResource(const std::wstring& path);

class control_resource : public IControlResource {
public:
    using Controls = std::map<uint32_t, std::unique_ptr<attribute>>;
    explicit control_resource(const std::wstring& path);
    attribute* FindControl(uint32_t dialogID, uint32_t controlID) override;
    const std::map<uint32_t, Controls>& Modules() const { return modules_; }

private:
    std::map<uint32_t, Controls> modules_;
};

class INVRControl {
public:
    // True when a new, non-empty path was loaded; an empty path releases the table.
    virtual bool LoadResourceFile(const std::wstring& path) = 0;
    virtual std::wstring GetPictureName(uint32_t dialogID, uint32_t controlID) = 0;
    virtual std::wstring GetSecondPictureName(uint32_t dialogID, uint32_t controlID) = 0;
    virtual std::wstring GetTextKey(uint32_t dialogID, uint32_t controlID) = 0;
    virtual std::wstring GetTipsKey(uint32_t dialogID, uint32_t controlID) = 0;
    // 0, 0, -1, -1 when the layout holds no rectangle for the control.
    virtual RECT GetRect(uint32_t dialogID, uint32_t controlID) = 0;

protected:
    ~INVRControl() = default;
};

class control_manager : public INVRControl {
public:
    bool LoadResourceFile(const std::wstring& path) override;
    std::wstring GetPictureName(uint32_t dialogID, uint32_t controlID) override;
    std::wstring GetSecondPictureName(uint32_t dialogID, uint32_t controlID) override;
    std::wstring GetTextKey(uint32_t dialogID, uint32_t controlID) override;
    std::wstring GetTipsKey(uint32_t dialogID, uint32_t controlID) override;
    RECT GetRect(uint32_t dialogID, uint32_t controlID) override;
    virtual ~control_manager() = default;

    // The loaded table, null when none is (for the layout checks).
    IControlResource* GetResource() const { return resource_.get(); }

private:
    template <class Record>
    Record* Find(uint32_t dialogID, uint32_t controlID);

    std::wstring path_;
    std::unique_ptr<IControlResource> resource_;
};

INVRControl* GetNVRControl();

}  // namespace zelk
