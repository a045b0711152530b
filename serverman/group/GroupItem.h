#pragma once
// A group node: key, the server's group id, type, flag word and name. Setters report name and
// type changes through the facade's item sink.
#include <cstdint>
#include <string>

namespace ServerMan {

class CServerManInst;

class IGroupItem {
public:
    virtual ~IGroupItem() = default;
    virtual uint32_t GetGroupKey() = 0;
    virtual uint32_t GetGroupID() = 0;
    virtual int32_t GetGroupType() = 0;
    virtual int32_t GetGroupFlags() = 0;
    virtual const wchar_t* GetGroupName() = 0;
    virtual void SetGroupName(const wchar_t* name) = 0;
};

class CGroupItem : public IGroupItem {
public:
    CGroupItem(uint32_t key, uint32_t groupId, int32_t type, int32_t flags, const wchar_t* name,
               CServerManInst* inst);

    uint32_t GetGroupKey() override { return m_key; }
    uint32_t GetGroupID() override { return m_groupId; }
    int32_t GetGroupType() override { return m_type; }
    int32_t GetGroupFlags() override { return m_flags; }
    const wchar_t* GetGroupName() override { return m_name.c_str(); }
    // Listed groups are renamed only by the lists.
    void SetGroupName(const wchar_t*) override {}

    void ApplyGroupName(const std::wstring& name);
    void ApplyGroupType(int32_t type);
    void ApplyGroupFlags(int32_t flags) { m_flags = flags; }

private:
    CServerManInst* m_inst;
    uint32_t m_key;
    uint32_t m_groupId;
    int32_t m_type;
    int32_t m_flags;
    std::wstring m_name;
};

}  // namespace ServerMan
