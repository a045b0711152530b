/*
 * Shows a modal about box whose texts come from the ITelvaneMan object. OnInitDialog skins the
 * statics and then fills in the values; the close button and Esc both end in OnCancel, which
 * closes the box with IDCANCEL.
 */
#include "app/dialogs/main/DlgAbout.h"

#include "app/core/InitializeMan.h"
#include "app/dialogs/main/CloseButton.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

namespace {
constexpr UINT kTemplateId = 137;
// Label and value pairs: name, legal text, version.
constexpr int kStatics[6] = {2588, 2589, 2590, 2591, 2592, 2593};
}  // namespace

CDlgAbout::CDlgAbout(CWnd* parent) : CDialogPopup(kTemplateId, parent) {}

void CDlgAbout::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kCloseButtonId, m_close);
    DDX_Control(dx, IDOK, m_ok);
    DDX_ControlRow(dx, kStatics, m_statics);
}

BOOL CDlgAbout::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    ITelvaneMan* telvane = GetTelvaneMan();
    // Without the manager the title is formatted with an empty name, and the value statics below
    // get no text from here.
    SetTitle(FormatLangText1(IDS_TITLE_ABOUT, telvane != nullptr ? telvane->GetTitle() : std::wstring()));
    for (CZkStaticText& text : m_statics)
        SkinStatic(&text, DT_NOPREFIX);
    if (telvane != nullptr) {
        // The skinned statics draw the text they are given, not their window text.
        m_statics[1].SetText(telvane->GetProductName(), DT_NOPREFIX);
        // Odd indexes are values and even ones their labels, so index 3 is the value static 2591,
        // next to the label 2590.
        m_statics[3].SetText(telvane->GetCopyright(), DT_NOPREFIX);
        m_statics[5].SetText(telvane->GetFileVersion(), DT_NOPREFIX);
    }
    SkinButton(&m_close, 4, 1);
    SkinButton(&m_ok, 4, 1);
    return TRUE;
}

void CDlgAbout::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDlgAbout::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCloseButton(this);
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}
