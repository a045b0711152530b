/*
 * Reads a skin's XML description of dialogs and their controls and answers questions about them by
 * dialog id and control id. LoadResourceFile builds a control_resource, which makes a flag object
 * for each known element, feeds it the attributes and moves the finished record into the map of
 * its module. The getters reach records through Find, which also checks their type. Lengths are
 * scaled while parsing, so the resolution must be set before the file is loaded; a later change
 * does not alter loaded records.
 */
#include "app/skin/NVRControl.h"

#include <strings.h>
#include <tinyxml.h>

#include <functional>

#include "app/skin/NVRPath.h"
#include "app/skin/SkinText.h"
#include "base/TextConv.h"

namespace zelk {
namespace {

bool NameIs(const std::string& name, const char* wanted) {
    return strcasecmp(name.c_str(), wanted) == 0;
}

int32_t Scaled(const std::string& value, double factor) {
    return ScaleLength(ParseInt32(value.c_str()), factor);
}

// Picture names are joined to the skin folder: only plain file names are taken.
std::wstring PictureName(const std::string& value) {
    // A name that is not plain becomes empty, yet the attribute still counts as handled.
    const std::wstring name = AcpToWide(value);
    return IsPlainFileName(name) ? name : std::wstring();
}

// Base of the parsers: owns one record while its attributes arrive. GetAttribute only lends the
// record; DetachAttribute hands it to the caller, after which the flag holds null and accepts no
// more attributes.
class attribute_flag : public IControlFlag {
public:
    bool ParseAttribute(const std::string& name, const std::string& value) override {
        if (record_ && NameIs(name, "id")) {
            record_->id = ParseInt32(value.c_str());
            return true;
        }
        return false;
    }
    attribute* GetAttribute() override { return record_.get(); }
    attribute* DetachAttribute() override { return record_.release(); }

protected:
    explicit attribute_flag(attribute* record) : record_(record) {}
    // Null when the record was detached or is not of the wanted type, so callers must check it.
    template <class Record>
    Record* Held() {
        return dynamic_cast<Record*>(record_.get());
    }

private:
    std::unique_ptr<attribute> record_;
};

// The base is virtual because ctrl1pic_flag inherits it through both picture_flag and
// control_flag; one shared base means one record filled from both sides.
class control_flag : public virtual attribute_flag {
public:
    control_flag() : attribute_flag(new control_attribute) {}
    bool ParseAttribute(const std::string& name, const std::string& value) override {
        return attribute_flag::ParseAttribute(name, value) || ParseControl(name, value);
    }

protected:
    bool ParseControl(const std::string& name, const std::string& value) {
        auto* record = Held<control_attribute>();
        if (!record) {
            return false;
        }
        IResolution* resolution = GetResolution();
        // Horizontal values take the X factor and vertical ones the Y factor, so the two
        // directions may scale differently.
        if (NameIs(name, "x")) {
            record->x = Scaled(value, resolution->GetScaleX());
        } else if (NameIs(name, "y")) {
            record->y = Scaled(value, resolution->GetScaleY());
        } else if (NameIs(name, "width")) {
            record->width = Scaled(value, resolution->GetScaleX());
        } else if (NameIs(name, "height")) {
            record->height = Scaled(value, resolution->GetScaleY());
        } else if (NameIs(name, "text")) {
            record->text = AcpToWide(value);
        } else if (NameIs(name, "tips")) {
            record->tips = AcpToWide(value);
        } else {
            return false;
        }
        return true;
    }
};

class picture_flag : public virtual attribute_flag {
public:
    picture_flag() : attribute_flag(new picture_attribute) {}
    bool ParseAttribute(const std::string& name, const std::string& value) override {
        return attribute_flag::ParseAttribute(name, value) || ParsePicture(name, value);
    }

protected:
    bool ParsePicture(const std::string& name, const std::string& value) {
        auto* record = Held<picture_attribute>();
        if (!record || !NameIs(name, "pic")) {
            return false;
        }
        record->pic = PictureName(value);
        return true;
    }
};

class ctrl1pic_flag : public picture_flag, public control_flag {
public:
    // A virtual base is initialised by the most derived class alone, so the records named in the
    // picture_flag and control_flag constructors are not created here. This record must cast to
    // both picture_attribute and control_attribute, or Held gives null and their attributes are
    // refused.
    ctrl1pic_flag() : attribute_flag(new control1pic_attribute) {}
    bool ParseAttribute(const std::string& name, const std::string& value) override {
        // The picture side already tries "id", so ParseControl is called directly instead of going
        // through control_flag::ParseAttribute.
        return picture_flag::ParseAttribute(name, value) || ParseControl(name, value);
    }

protected:
    explicit ctrl1pic_flag(attribute* record) : attribute_flag(record) {}
};

class ctrl2pic_flag : public ctrl1pic_flag {
public:
    ctrl2pic_flag() : attribute_flag(new control2pic_attribute) {}
    bool ParseAttribute(const std::string& name, const std::string& value) override {
        if (ctrl1pic_flag::ParseAttribute(name, value)) {
            return true;
        }
        auto* record = Held<control2pic_attribute>();
        if (!record || !NameIs(name, "pin")) {
            return false;
        }
        record->pin = PictureName(value);
        return true;
    }
};

// Gives each flag class a creator of the same signature, so that one table can hold them all.
template <class Flag>
IControlFlag* Make() {
    return new Flag;
}

// Keys must be lower case, because CreateControlFlag lowers the element name before the lookup. A
// new element kind needs only a row here if an existing flag covers its attributes.
const std::map<std::string, IControlFlag* (*)()>& KindTable() {
    static const std::map<std::string, IControlFlag* (*)()> table = {
        {"control", &Make<control_flag>},   {"rect", &Make<control_flag>},
        {"edit", &Make<control_flag>},      {"picture", &Make<picture_flag>},
        {"dialog", &Make<ctrl1pic_flag>},   {"button", &Make<ctrl1pic_flag>},
        {"checkbox", &Make<ctrl1pic_flag>}, {"radio", &Make<ctrl1pic_flag>},
        {"static", &Make<ctrl1pic_flag>},   {"combobox", &Make<ctrl1pic_flag>},
        {"slider", &Make<ctrl2pic_flag>},
    };
    return table;
}

// Changes only A to Z, independent of the locale: "Slider" becomes "slider", and other bytes stay
// as they are.
std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

// The caller owns the flag. An unknown element name gives null, which makes control_resource skip
// that element.
IControlFlag* CreateControlFlag(const std::string& elementName) {
    const auto& table = KindTable();
    const auto it = table.find(AsciiLower(elementName));
    return it == table.end() ? nullptr : it->second();
}

// A file that does not load leaves no modules, so each lookup then returns null; the constructor
// itself reports nothing.
control_resource::control_resource(const std::wstring& path) {
    TiXmlDocument document;
    if (!LoadSkinXml(GetNVRPath()->MakeAbsolute(path), document)) {
        return;
    }
    for (const TiXmlElement* module = document.FirstChildElement(); module;
         module = module->NextSiblingElement()) {
        if (!NameIs(module->ValueStr(), "module")) {
            continue;
        }
        const TiXmlAttribute* id = module->FirstAttribute();
        while (id && !NameIs(id->NameTStr(), "id")) {
            id = id->Next();
        }
        if (!id) {
            continue;
        }
        // Modules that repeat an id share one map, so their controls are merged.
        Controls& controls = modules_[uint32_t(ParseInt32(id->Value()))];
        for (const TiXmlElement* element = module->FirstChildElement(); element;
             element = element->NextSiblingElement()) {
            std::unique_ptr<IControlFlag> flag(CreateControlFlag(element->ValueStr()));
            if (!flag) {
                continue;
            }
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                // The result is ignored: attributes that the kind does not know are skipped.
                flag->ParseAttribute(a->NameTStr(), a->ValueStr());
            }
            // Read only after the whole attribute loop, since "id" may stand anywhere in the
            // element. Controls without an id and later ones with a used id are dropped; their
            // record is not detached, so it is deleted with the flag.
            const uint32_t controlID = uint32_t(flag->GetAttribute()->id);
            if (controlID != 0 && controls.find(controlID) == controls.end()) {
                controls.emplace(controlID, flag->DetachAttribute());
            }
        }
    }
}

// The record stays owned by this resource, so the pointer must not be deleted or kept once another
// file is loaded.
attribute* control_resource::FindControl(uint32_t dialogID, uint32_t controlID) {
    const auto module = modules_.find(dialogID);
    if (module == modules_.end()) {
        return nullptr;
    }
    const auto control = module->second.find(controlID);
    return control == module->second.end() ? nullptr : control->second.get();
}

IControlResource* CreateControlResource(const std::wstring& path) {
    return new control_resource(path);
}

// False does not always mean failure: it also answers a path that is already set. True says only
// that a resource was built, even if its XML did not load. To read the same file again, pass an
// empty path first, which drops the resource and clears path_.
bool control_manager::LoadResourceFile(const std::wstring& path) {
    if (path == path_) {
        return false;
    }
    resource_.reset();
    path_ = path;
    if (path.empty()) {
        return false;
    }
    resource_.reset(CreateControlResource(path));
    return true;
}

// Null when no file is loaded, an id is unknown or the record is of another type. That is why
// asking a "picture" element for its text gives an empty string instead of a bad cast.
template <class Record>
Record* control_manager::Find(uint32_t dialogID, uint32_t controlID) {
    return resource_ ? dynamic_cast<Record*>(resource_->FindControl(dialogID, controlID)) : nullptr;
}

std::wstring control_manager::GetPictureName(uint32_t dialogID, uint32_t controlID) {
    const auto* record = Find<picture_attribute>(dialogID, controlID);
    return record ? record->pic : std::wstring();
}

// Of the kinds in KindTable, only "slider" makes a record with this second picture.
std::wstring control_manager::GetSecondPictureName(uint32_t dialogID, uint32_t controlID) {
    const auto* record = Find<control2pic_attribute>(dialogID, controlID);
    return record ? record->pin : std::wstring();
}

std::wstring control_manager::GetTextKey(uint32_t dialogID, uint32_t controlID) {
    const auto* record = Find<control_attribute>(dialogID, controlID);
    return record ? record->text : std::wstring();
}

std::wstring control_manager::GetTipsKey(uint32_t dialogID, uint32_t controlID) {
    const auto* record = Find<control_attribute>(dialogID, controlID);
    return record ? record->tips : std::wstring();
}

RECT control_manager::GetRect(uint32_t dialogID, uint32_t controlID) {
    const auto* record = Find<control_attribute>(dialogID, controlID);
    if (!record) {
        // Right and bottom lie before left and top, which tells a missing control from an empty
        // rectangle at the origin.
        return RECT{0, 0, -1, -1};
    }
    // Wrapping sums, as 32-bit coordinates add up.
    return RECT{record->x, record->y, LONG(uint32_t(record->x) + uint32_t(record->width)),
                LONG(uint32_t(record->y) + uint32_t(record->height))};
}

// One shared instance, so a file loaded through it serves all callers; it must not be deleted.
INVRControl* GetNVRControl() {
    static control_manager manager;
    return &manager;
}

}  // namespace zelk
