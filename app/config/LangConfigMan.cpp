/*
 * Parses a small XML list once and answers lookups from an ordered map. The constructor does the
 * parsing and throws when no usable entry results; CreateLangConfigMan turns that into null, so an
 * object that exists has at least one language. The map does not change afterwards, and the
 * walking methods rely on its order.
 */
#include "app/config/LangConfigMan.h"

#include <tinyxml.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "app/util/FileContent.h"
#include "base/TextConv.h"
#include "platform/internal/xmlnesting.h"

namespace ResConfigMan {

namespace {

bool NameIs(const std::string& name, const wchar_t* wanted) {
    // Lowercases the name found, so wanted must be given in lower case.
    return ToLowerW(AnsiToWide(name)) == wanted;
}

// A listed name must stay in the list's folder: a plain file name, no path.
bool IsPlainFileName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"/\\") == std::wstring::npos && name != L"." && name != L"..";
}

}  // namespace

CLangConfigMan::CLangConfigMan(const std::wstring& path) {
    const std::string content = ReadFileToString(path);
    TiXmlDocument doc;
    // If the nesting check refuses the content, the document stays empty and the constructor ends
    // in its throw.
    if (zplat::XmlNestingWithin(content)) {
        doc.Parse(content.c_str());
    }
    for (const TiXmlElement* lan = doc.FirstChildElement(); lan; lan = lan->NextSiblingElement()) {
        if (!NameIs(lan->ValueStr(), L"lan")) {
            continue;
        }
        for (const TiXmlElement* language = lan->FirstChildElement(); language;
             language = language->NextSiblingElement()) {
            if (!NameIs(language->ValueStr(), L"language")) {
                continue;
            }
            int id = 0;
            std::wstring name;
            for (const TiXmlAttribute* a = language->FirstAttribute(); a; a = a->Next()) {
                if (NameIs(a->NameTStr(), L"id")) {
                    id = std::atoi(a->Value());
                } else if (NameIs(a->NameTStr(), L"name")) {
                    name = AnsiToWide(a->ValueStr());
                }
            }
            if (id != 0 && IsPlainFileName(name)) {
                // The first entry of a repeated id stays. Negative ids become large unsigned keys
                // and sort after the positive ones.
                m_files.emplace(static_cast<uint32_t>(id), name);
            }
        }
    }
    if (m_files.empty()) {
        throw std::runtime_error("language list without entries");
    }
}

const wchar_t* CLangConfigMan::GetLanguageFile(int id) {
    auto it = m_files.find(static_cast<uint32_t>(id));
    // The pointer refers to text inside the map and is valid as long as this object lives.
    return it == m_files.end() ? nullptr : it->second.c_str();
}

int CLangConfigMan::GetFirstLanguageId() {
    return m_files.empty() ? 0 : static_cast<int>(m_files.begin()->first);
}

int CLangConfigMan::GetNextLanguageId(int id) {
    auto it = m_files.find(static_cast<uint32_t>(id));
    // The step forward happens only after the id was found, since the end position must not be
    // advanced.
    if (it == m_files.end() || ++it == m_files.end()) {
        return 0;
    }
    return static_cast<int>(it->first);
}

unsigned CLangConfigMan::GetLanguageCount() {
    return static_cast<unsigned>(m_files.size());
}

int CLangConfigMan::GetLanguageIdAt(unsigned index) {
    if (index >= m_files.size()) {
        return 0;
    }
    auto it = m_files.begin();
    std::advance(it, index);
    return static_cast<int>(it->first);
}

ILangConfigMan* CreateLangConfigMan(const wchar_t* path) {
    try {
        return new CLangConfigMan(path ? path : L"");
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool DestroyLangConfigMan(ILangConfigMan* man) {
    // The interface has no virtual destructor, so the object must be deleted through its own
    // class. A null pointer fails the cast and gives false.
    auto* reader = dynamic_cast<CLangConfigMan*>(man);
    if (reader == nullptr) {
        return false;
    }
    delete reader;
    return true;
}

}  // namespace ResConfigMan
