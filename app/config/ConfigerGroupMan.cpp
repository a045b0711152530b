/*
 * Creates the group store through a replaceable factory, with a keeper as default that carries the
 * element over unchanged. The keeper takes its copy at construction and gives it back in Load, so
 * the document may be cleared between the two.
 */
#include "app/config/ConfigerGroupMan.h"

#include <tinyxml.h>

#include <memory>

namespace {

// Keeps `localgroups` through a load and save without reading it.
class CLocalGroupsKeeper : public IConfigerGroupStore {
public:
    explicit CLocalGroupsKeeper(TiXmlNode* document) : m_document(document) {
        if (m_document == nullptr) {
            return;
        }
        TiXmlElement* element = m_document->FirstChildElement("localgroups");
        if (element == nullptr) {
            element = new TiXmlElement("localgroups");
            m_document->LinkEndChild(element);
        }
        // RemoveChild deletes the node, so the copy has to be taken first.
        m_element.reset(static_cast<TiXmlElement*>(element->Clone()));
        m_document->RemoveChild(element);
    }

    void Load() override {
        // Release hands the copy to the document; a second Load then finds nothing to attach.
        if (m_element) {
            m_document->LinkEndChild(m_element.release());
        }
    }

private:
    TiXmlNode* m_document;
    std::unique_ptr<TiXmlElement> m_element;
};

IConfigerGroupStore* CreateKeeper(CRegisterMan*, TiXmlNode* document) {
    return new CLocalGroupsKeeper(document);
}

ConfigerGroupManFactory g_factory = &CreateKeeper;

}  // namespace

void SetConfigerGroupManFactory(ConfigerGroupManFactory factory) {
    g_factory = factory ? factory : &CreateKeeper;
}

IConfigerGroupStore* CreateConfigerGroupMan(CRegisterMan* owner, TiXmlNode* document) {
    return g_factory(owner, document);
}
