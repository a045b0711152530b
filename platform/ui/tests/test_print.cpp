// The print dialog answered by the picker hook prints into a PDF file; the document calls keep
// their order and refuse anything but a printer DC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/print.h"

namespace {

namespace fs = std::filesystem;

// Page objects of a PDF written by Qt: one "/Type /Page" per page besides the "/Type /Pages" tree.
int PdfPages(const fs::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    // -1 tells a missing file or one that is no PDF from a real PDF without pages, which would
    // give 0.
    if (!bytes.startsWith("%PDF"))
        return -1;
    // The shorter text also matches inside the longer one. A one-page file has one of each, so the
    // counts are 2 and 1 and the result is 1.
    return int(bytes.count("/Type /Page") - bytes.count("/Type /Pages"));
}

// Answers the print dialog through the picker hook with a file of its own. The process id in the
// name keeps test processes running at the same time apart.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = fs::temp_directory_path() / ("zui_print_" + std::to_string(getpid()) + ".pdf");
        zui::SetPickerHook([this](const std::string& kind, const std::wstring&, std::wstring* chosen) {
            m_kind = kind;
            *chosen = m_file.wstring();
            return m_accept;
        });
    }
    void TearDown() override {
        // The hook captures the fixture, so it is removed before the fixture goes away.
        zui::SetPickerHook({});
        fs::remove(m_file);
    }
    fs::path m_file;
    std::string m_kind;
    bool m_accept = true;
};

TEST_F(PrintTest, APageDrawnOnThePrinterDCBecomesAOnePagePdf) {
    // The first argument FALSE asks for the print dialog rather than the page setup one.
    CPrintDialog dialog(FALSE, PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(m_kind, "print");
    HDC dc = dialog.GetPrinterDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, HORZRES));  // portrait
    EXPECT_GT(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document yet
    DOCINFOW info{sizeof(DOCINFOW), L"", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    // A second start is refused while the first document is open, and must not disturb it: the
    // page below still prints.
    EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
    ASSERT_GT(StartPage(dc), 0);
    CDC::FromHandle(dc)->FillSolidRect(100, 100, 400, 300, RGB(200, 0, 0));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    // Read after EndDoc and DeleteDC, when the file has been finished.
    EXPECT_EQ(PdfPages(m_file), 1);
}

TEST_F(PrintTest, AnAbortedDocumentLeavesNoFileAndACancelledDialogNoDC) {
    CPrintDialog dialog(FALSE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    HDC dc = dialog.GetPrinterDC();
    DOCINFOW info{sizeof(DOCINFOW), L"", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(AbortDoc(dc), 0);
    // The abort has already closed the document, so there is nothing left to end.
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(fs::exists(m_file));

    // From here on the hook answers as if the user had cancelled.
    m_accept = false;
    CPrintDialog cancelled(FALSE);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetPrinterDC(), nullptr);

    // A memory DC is no printer.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(StartDocW(memory, &info), SP_ERROR);
    EXPECT_EQ(EndPage(memory), SP_ERROR);
    EXPECT_EQ(AbortDoc(memory), SP_ERROR);
    DeleteDC(memory);
}

}  // namespace
