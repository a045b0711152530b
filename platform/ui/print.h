#pragma once
// Printing: the standard print dialog and the document calls on the printer DC it returns, over
// Qt's printer. With the picker hook of dialog.h set, the hook answers the dialog (kind "print",
// the chosen text is the file to write) and the document goes to that file as PDF.
#include <string>

#include "platform/ui/uiexport.h"
#include "platform/ui/uitypes.h"

class CWnd;

#define PD_ALLPAGES 0x00000000u
#define PD_SELECTION 0x00000001u
#define PD_PAGENUMS 0x00000002u
#define PD_NOSELECTION 0x00000004u
#define PD_NOPAGENUMS 0x00000008u
#define PD_RETURNDC 0x00000100u
#define PD_HIDEPRINTTOFILE 0x00100000u
#define PD_USEDEVMODECOPIES 0x00040000u

// Errors of the document calls.
#define SP_ERROR (-1)

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
};

class ZUI_API CPrintDialog {
public:
    // Only printing itself is offered (no set-up-only dialog); the flags choose what it shows.
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                        PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* parent = nullptr);
    ~CPrintDialog();
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    // IDOK when the operator chose a printer; the printer DC is then ready.
    INT_PTR DoModal();
    // The printer DC of the last accepted dialog, or null; the caller frees it with DeleteDC.
    HDC GetPrinterDC() const { return dc_; }

private:
    DWORD flags_;
    CWnd* parent_;
    HDC dc_ = nullptr;
};

// A positive job id, or SP_ERROR when the DC is no printer DC or a document is already open.
ZUI_API int StartDocW(HDC dc, const DOCINFOW* info);
// Above 0 on success, SP_ERROR otherwise.
ZUI_API int StartPage(HDC dc);
ZUI_API int EndPage(HDC dc);
ZUI_API int EndDoc(HDC dc);
// Drops the open document: nothing is printed and a file being written is removed.
ZUI_API int AbortDoc(HDC dc);
