/*
 * Runs a print job through a DC that wraps a Qt printer. DoModal sets up the printer, from the
 * dialog or the picker hook, and hands out the DC; the document functions find the printer object
 * behind that handle and forward to it. A job goes from idle to document to page and back, and a
 * call made in the wrong state answers SP_ERROR and changes nothing. One painter stays active from
 * the first page to the end of the document.
 */
#include "platform/ui/print.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "platform/ui/bridge.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/wnd.h"

namespace {

// A DC that draws on a printer: pages are drawn between StartPage and EndPage of one document.
class CPrinterDC : public CDC {
public:
    explicit CPrinterDC(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
    // Deleting the DC with a document still open drops that document; with none open, Abort
    // returns at once.
    ~CPrinterDC() override { Abort(); }

    int GetDeviceCaps(int index) const override {
        switch (index) {
            case HORZRES:
                return printer_->width();
            case VERTRES:
                return printer_->height();
            case LOGPIXELSX:
                return printer_->logicalDpiX();
            case LOGPIXELSY:
                return printer_->logicalDpiY();
            default:
                return CDC::GetDeviceCaps(index);
        }
    }

    int StartDoc(const DOCINFOW* info) {
        // Only the document name is used. The printer itself is first opened by StartPage, so a
        // printer that cannot start shows up there and not here.
        if (state_ != State::kIdle)
            return SP_ERROR;
        printer_->setDocName(info != nullptr && info->lpszDocName != nullptr
                                 ? QString::fromWCharArray(info->lpszDocName)
                                 : QString());
        state_ = State::kDocument;
        return 1;
    }
    int StartPage() {
        if (state_ != State::kDocument)
            return SP_ERROR;
        // The painter begins with the first page; each later page is a new one.
        if (!painter_.isActive()) {
            // On failure the state stays at kDocument, so the caller can still call AbortDoc.
            if (!painter_.begin(printer_.get()))
                return SP_ERROR;
        } else if (!printer_->newPage()) {
            return SP_ERROR;
        }
        AttachPainter(&painter_, nullptr);
        state_ = State::kPage;
        return 1;
    }
    int EndPage() {
        if (state_ != State::kPage)
            return SP_ERROR;
        // The painter is left active, because ending it would finish the whole document. Two pages
        // therefore run as begin, newPage and, in EndDoc, end.
        ResetState();
        state_ = State::kDocument;
        return 1;
    }
    int EndDoc() {
        // A document in which no page was started has no active painter and is refused here; it
        // stays open until AbortDoc or the DC's deletion.
        if (state_ != State::kDocument || !painter_.isActive())
            return SP_ERROR;
        const bool ended = painter_.end();
        state_ = State::kIdle;
        return ended ? 1 : SP_ERROR;
    }
    int Abort() {
        // This early return also protects finished output: after EndDoc the state is idle, so the
        // destructor does not go on to remove the completed file.
        if (state_ == State::kIdle)
            return SP_ERROR;
        ResetState();
        if (painter_.isActive()) {
            // The abort must precede end(), which would otherwise complete the job.
            printer_->abort();
            painter_.end();
        }
        // A file half written is no document.
        if (!printer_->outputFileName().isEmpty())
            QFile::remove(printer_->outputFileName());
        state_ = State::kIdle;
        return 1;
    }

private:
    enum class State { kIdle, kDocument, kPage };
    // Declared before painter_, so it is destroyed after the painter that draws on it.
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    State state_ = State::kIdle;
};

CPrinterDC* PrinterOf(HDC dc) {
    // The cast gives null for a DC of another kind, which the document functions turn into
    // SP_ERROR.
    return dynamic_cast<CPrinterDC*>(CDC::FromHandle(dc));
}

}  // namespace

CPrintDialog::CPrintDialog(BOOL, DWORD flags, CWnd* parent) : flags_(flags), parent_(parent) {}

CPrintDialog::~CPrintDialog() = default;

INT_PTR CPrintDialog::DoModal() {
    // Cleared first, so that after a cancelled dialog GetPrinterDC does not return the DC of an
    // earlier run. That earlier DC is not freed here.
    dc_ = nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (zui::HasPickerHook()) {
        std::wstring file;
        if (!zui::AskPickerHook("print", std::wstring(), &file) || file.empty())
            return IDCANCEL;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdWString(file));
    } else {
        zui::detail::ModalOwner owner(parent_);
        QPrintDialog dialog(printer.get(), owner.TopWidget());
        QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
        // The PD_ flags hide choices while Qt's options offer them, hence the inverted tests. The
        // constructor's default flags turn all three off.
        options.setFlag(QAbstractPrintDialog::PrintToFile, (flags_ & PD_HIDEPRINTTOFILE) == 0);
        options.setFlag(QAbstractPrintDialog::PrintSelection, (flags_ & PD_NOSELECTION) == 0);
        options.setFlag(QAbstractPrintDialog::PrintPageRange, (flags_ & PD_NOPAGENUMS) == 0);
        dialog.setOptions(options);
        owner.Disable();
        zui::CModalScope modal(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return IDCANCEL;
    }
    // The DC is owned by whoever calls DeleteDC on it.
    dc_ = zui::AdoptDC(std::make_unique<CPrinterDC>(std::move(printer)));
    return IDOK;
}

int StartDocW(HDC dc, const DOCINFOW* info) {
    CPrinterDC* printer = PrinterOf(dc);
    return printer != nullptr ? printer->StartDoc(info) : SP_ERROR;
}

int StartPage(HDC dc) {
    CPrinterDC* printer = PrinterOf(dc);
    return printer != nullptr ? printer->StartPage() : SP_ERROR;
}

int EndPage(HDC dc) {
    CPrinterDC* printer = PrinterOf(dc);
    return printer != nullptr ? printer->EndPage() : SP_ERROR;
}

int EndDoc(HDC dc) {
    CPrinterDC* printer = PrinterOf(dc);
    return printer != nullptr ? printer->EndDoc() : SP_ERROR;
}

int AbortDoc(HDC dc) {
    CPrinterDC* printer = PrinterOf(dc);
    return printer != nullptr ? printer->Abort() : SP_ERROR;
}
