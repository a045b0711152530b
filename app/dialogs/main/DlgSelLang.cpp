/*
 * Fills a picture list with the languages the skin has a picture for, preselects the one closest
 * to the present setting and stores the choice on OK. Each entry carries its language id as item
 * data, because a skipped picture shifts the list against kLanguages; selection and saving
 * therefore go by that id and not by position.
 */
#include "app/dialogs/main/DlgSelLang.h"

#include "app/core/LangID.h"
#include "app/dialogs/main/CloseButton.h"
#include "app/text/SkinLookup.h"

namespace {

constexpr UINT kSelLangTemplateId = 193;
constexpr int kPrompt = 2927;
constexpr int kList = 2926;
constexpr uint32_t kSelLangSharedPictures = 1000;
constexpr int kPrimaryMask = 0x3FF;

// The languages offered, in list order: the picture's control id in the shared pictures and the
// language id.
constexpr struct {
    uint32_t control;
    int language;
} kLanguages[] = {{1005, 2052}, {1006, 4},  {1007, 9},  {1008, 12}, {1009, 13},
                  {1010, 17},   {1013, 18}, {1012, 10}, {1011, 42}};

}  // namespace

CDlgSelLang::CDlgSelLang(CWnd* parent) : CDialogPopup(kSelLangTemplateId, parent) {}

void CDlgSelLang::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kPrompt, m_prompt);
    DDX_Control(dx, kCloseButtonId, m_close);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kList, m_list);
}

BOOL CDlgSelLang::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButton(&m_close, 4, 1);
    SkinButton(&m_ok, 4, 1);
    SkinButton(&m_cancel, 4, 1);
    SkinStatic(&m_prompt, DT_NOPREFIX | DT_WORDBREAK | DT_BOTTOM);
    SkinComboBox(&m_list, 4, 2);
    FillList();
    return TRUE;
}

void CDlgSelLang::FillList() {
    for (const auto& language : kLanguages) {
        HBITMAP picture = GetControlBitmap(kSelLangSharedPictures, language.control);
        if (picture == nullptr)
            continue;
        const int index = m_list.AddPicture(picture);
        if (index >= 0)
            m_list.SetItemData(index, static_cast<DWORD_PTR>(language.language));
    }
    // The stored choice counts before the running language, which it may already differ from.
    int wanted = ReadLangIDFile();
    if (wanted == 0)
        wanted = GetLangID();
    const int count = m_list.GetCount();
    auto select = [&](auto matches) {
        for (int i = 0; i < count; ++i) {
            if (matches(GetLanguageId(i))) {
                m_list.SetCurSel(i);
                return true;
            }
        }
        return false;
    };
    // Three passes, closest match first: the same id, then the bare primary language, then an
    // entry that shares it. For 1033 the second pass finds 9, since 1033 & 0x3FF = 9. If 4 has no
    // picture, the third still takes 2052 for 1028, as both give 4. With no match the selection is
    // left alone.
    if (select([wanted](int id) { return id == wanted; }))
        return;
    if (select([wanted](int id) { return id == (wanted & kPrimaryMask); }))
        return;
    select([wanted](int id) { return (id & kPrimaryMask) == (wanted & kPrimaryMask); });
}

void CDlgSelLang::OnOK() {
    const int index = m_list.GetCurSel();
    // With nothing selected the dialog stays open.
    if (index < 0)
        return;
    const int language = GetLanguageId(index);
    if (language != ReadLangIDFile())
        WriteLangIDFile(language);
    EndDialog(IDOK);
}

void CDlgSelLang::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDlgSelLang::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}
