#pragma once
// How the settings store holds the manager of the local camera groups, which keeps its groups in
// the `localgroups` element of the settings document. The server and camera model provides the
// real manager through SetConfigerGroupManFactory; until then the store keeps the element as it is.
class CRegisterMan;
class TiXmlNode;

class IConfigerGroupStore {
public:
    // Appends the detached `localgroups` element to the document as its last child and reads it.
    virtual void Load() = 0;
    virtual ~IConfigerGroupStore() = default;
};

// Makes a group manager for a store and its document: it finds or creates `localgroups` and
// detaches it from the document, which the store clears next.
using ConfigerGroupManFactory = IConfigerGroupStore* (*)(CRegisterMan* owner, TiXmlNode* document);
void SetConfigerGroupManFactory(ConfigerGroupManFactory factory);
IConfigerGroupStore* CreateConfigerGroupMan(CRegisterMan* owner, TiXmlNode* document);
