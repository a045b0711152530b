// Dialogs from templates run modally while the platform queue keeps flowing: timers, posts from
// worker threads, nested modal loops, Enter and Esc, and a rendered picture that matches the layout.
#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/headertab.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/shellbrowse.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/uiloop.h"

namespace {

constexpr UINT kTestDialog = 130;
constexpr UINT WM_TEST_POST = WM_APP + 5;

class TimedDialog : public CDialog {
public:
    TimedDialog() : CDialog(kTestDialog) {}
    ~TimedDialog() override {
        if (worker_.joinable()) {
            worker_.join();
        }
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        uitest::Guard(this);
        timerSetAt_ = GetTickCount();
        SetTimer(7, 50);
        HWND self = m_hWnd;
        worker_ = std::thread([self] { PostMessageW(self, WM_TEST_POST, 42, 0); });
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TEST_POST) {
            posted_ = static_cast<int>(wParam);
            postThread_ = std::this_thread::get_id();
            FinishWhenBoth();
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 7) {
            timerElapsed_ = GetTickCount() - timerSetAt_;
            ++timerCount_;
            KillTimer(7);
            FinishWhenBoth();
        }
    }
    void FinishWhenBoth() {
        if (posted_ && timerCount_) {
            // A posted command ends the dialog, as a click on OK would.
            PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }

    std::thread worker_;
    int posted_ = 0;
    std::thread::id postThread_;
    int timerCount_ = 0;
    DWORD timerSetAt_ = 0;
    DWORD timerElapsed_ = 0;
};

TEST(DialogTest, ModalDialogServesTimersAndWorkerPostsAndEndsWithPostedOk) {
    TimedDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.posted_, 42);
    EXPECT_EQ(dialog.postThread_, std::this_thread::get_id());
    EXPECT_EQ(dialog.timerCount_, 1);
    EXPECT_GE(dialog.timerElapsed_, 50u);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST(DialogTest, TemplateMakesOneControlOfEachKind) {
    struct Probe : CDialog {
        Probe() : CDialog(kTestDialog) {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            kinds = {
                dynamic_cast<CButton*>(GetDlgItem(1)) != nullptr,
                dynamic_cast<CButton*>(GetDlgItem(1001)) != nullptr,
                dynamic_cast<CStatic*>(GetDlgItem(1004)) != nullptr,
                dynamic_cast<CEdit*>(GetDlgItem(1005)) != nullptr,
                dynamic_cast<CComboBox*>(GetDlgItem(1006)) != nullptr,
                dynamic_cast<CSliderCtrl*>(GetDlgItem(1007)) != nullptr,
                dynamic_cast<CProgressCtrl*>(GetDlgItem(1008)) != nullptr,
                dynamic_cast<CListCtrl*>(GetDlgItem(1009)) != nullptr,
                dynamic_cast<CTreeCtrl*>(GetDlgItem(1010)) != nullptr,
                dynamic_cast<CScrollBar*>(GetDlgItem(1012)) != nullptr,
                dynamic_cast<CHeaderCtrl*>(GetDlgItem(1013)) != nullptr,
                dynamic_cast<CTabCtrl*>(GetDlgItem(1014)) != nullptr,
            };
            // Template styles arrive as given, with WS_CHILD and WS_VISIBLE added.
            style = GetDlgItem(1006)->GetStyle();
            EndDialog(IDCANCEL);
            return TRUE;
        }
        std::vector<bool> kinds;
        DWORD style = 0;
    } probe;
    EXPECT_EQ(probe.DoModal(), IDCANCEL);
    EXPECT_EQ(probe.kinds, std::vector<bool>(12, true));
    EXPECT_EQ(probe.style,
              static_cast<DWORD>(CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP | WS_CHILD | WS_VISIBLE));
}

// A template pane inside a pane inside a window: the template's own controls delete themselves with
// their pane while the outer window is still going through its children.
TEST(DialogTest, DestroyingAWindowFreesTheTemplateControlsOfItsInnerPanesOnce) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP, 0, 0, 200, 100, nullptr, 0));
    CDialog outer(kTestDialog);
    ASSERT_TRUE(outer.Create(kTestDialog, &host));
    CDialog inner(kTestDialog);
    ASSERT_TRUE(inner.Create(kTestDialog, &outer));
    ASSERT_NE(inner.GetDlgItem(1004), nullptr);
    host.DestroyWindow();
    EXPECT_EQ(inner.m_hWnd, nullptr);
    EXPECT_EQ(outer.m_hWnd, nullptr);
}

TEST(DialogTest, MissingTemplateFailsWithMinusOne) {
    CDialog dialog(9999);
    EXPECT_EQ(dialog.DoModal(), -1);
    // A library's dialog never takes the program's template of the same id.
    CDialog library(kTestDialog);
    library.SetTemplateModule(L"elsewhere");
    EXPECT_EQ(library.DoModal(), -1);
}

// A modal dialog opened from a message handler, itself dispatched from the queue, still gets its
// timer: the loops nest.
TEST(DialogTest, NestedModalLoopFromDispatchedMessageKeepsTimersFlowing) {
    struct Inner : CDialog {
        Inner() : CDialog(kTestDialog) {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            uitest::Guard(this);
            SetTimer(1, 20);
            return TRUE;
        }
        void OnTimer(UINT_PTR) override {
            KillTimer(1);
            EndDialog(IDOK);
        }
    };
    struct Host : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_TEST_POST) {
                Inner inner;
                result = inner.DoModal();
                PostQuitMessage(7);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
        INT_PTR result = 0;
    } host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    host.PostMessage(WM_TEST_POST);
    EXPECT_EQ(zui::RunMessageLoop(), 7);
    EXPECT_EQ(host.result, IDOK);
}

// The program ends its main window while dialogs run inside it: every loop inside ends, each dialog
// as by Cancel (forced when its Cancel refuses, without the question its Cancel would ask), and
// the outer DoModal returns.
TEST(DialogTest, EndingADialogEndsTheModalLoopsRunningInsideIt) {
    constexpr UINT WM_TEST_END = WM_TEST_POST + 1;
    enum class Inner { kCancels, kRefusesCancel, kAsksOnCancel, kMessageBox };
    struct InnerDialog : CDialog {
        InnerDialog(Inner k, CWnd* outer) : CDialog(kTestDialog, outer), kind(k) {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            uitest::Guard(this);
            GetParent()->PostMessage(WM_TEST_END);
            return TRUE;
        }
        void OnCancel() override {
            ++cancels;
            if (kind == Inner::kRefusesCancel)
                return;
            if (kind == Inner::kAsksOnCancel) {
                InnerDialog question(Inner::kCancels, this);
                asked = question.DoModal();
                if (asked != IDOK)
                    return;
            }
            CDialog::OnCancel();
        }
        Inner kind;
        int cancels = 0;
        INT_PTR asked = 0;
    };
    struct Outer : CDialog {
        explicit Outer(Inner k) : CDialog(kTestDialog), kind(k) {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            uitest::Guard(this);
            PostMessage(WM_TEST_POST);
            return TRUE;
        }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_TEST_POST && kind == Inner::kMessageBox) {
                PostMessage(WM_TEST_END);
                QObject guard;
                uitest::GuardMessageBoxes(&guard);
                innerResult = MessageBoxW(m_hWnd, L"Sure?", L"Q", MB_YESNO);
                return 0;
            }
            if (message == WM_TEST_POST) {
                InnerDialog inner(kind, this);
                innerResult = inner.DoModal();
                cancels = inner.cancels;
                asked = inner.asked;
                return 0;
            }
            if (message == WM_TEST_END) {
                EndDialog(IDOK);
                return 0;
            }
            return CDialog::WindowProc(message, wParam, lParam);
        }
        Inner kind;
        INT_PTR innerResult = 0;
        int cancels = 0;
        INT_PTR asked = 0;
    };
    const struct {
        Inner kind;
        int cancels;
        INT_PTR asked;
    } cases[] = {{Inner::kCancels, 1, 0},
                 {Inner::kRefusesCancel, 1, 0},
                 {Inner::kAsksOnCancel, 1, IDCANCEL},
                 {Inner::kMessageBox, 0, 0}};
    for (const auto& c : cases) {
        Outer outer(c.kind);
        EXPECT_EQ(outer.DoModal(), IDOK) << int(c.kind);
        EXPECT_EQ(outer.innerResult, IDCANCEL) << int(c.kind);
        EXPECT_EQ(outer.cancels, c.cancels) << int(c.kind);
        EXPECT_EQ(outer.asked, c.asked) << int(c.kind);
    }
}

TEST(DialogTest, EnterAndEscapeReachOnOkAndOnCancel) {
    struct Keys : uitest::WhenUp {
        Keys(UINT vk)
            : WhenUp(kTestDialog, nullptr, [vk](WhenUp& self) {
                  // As the loop does with a key press: the dialog translates it first.
                  MSG msg{self.GetDlgItem(1005)->m_hWnd, WM_KEYDOWN, vk, 1, 0, {0, 0}};
                  self.PreTranslateMessage(&msg);
              }) {}
        void OnOK() override {
            which = IDOK;
            CDialog::OnOK();
        }
        void OnCancel() override {
            which = IDCANCEL;
            CDialog::OnCancel();
        }
        int which = 0;
    };
    const struct {
        UINT key;
        int result;
    } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
    for (const auto& c : cases) {
        Keys dialog(c.key);
        EXPECT_EQ(dialog.DoModal(), c.result) << c.key;
        EXPECT_EQ(dialog.which, c.result) << c.key;
    }
}

// A modal dialog that did not place itself opens centred on its owner: its parent's window, or the
// window that was active without a parent. One that placed itself keeps its place.
TEST(DialogTest, AModalDialogOpensCentredOnItsOwnerUnlessItPlacedItself) {
    struct Placed : uitest::WhenUp {
        Placed(CWnd* parent, bool moves)
            : WhenUp(kTestDialog, parent,
                     [this](WhenUp& self) {
                         self.GetWindowRect(&shown);
                         self.EndDialog(IDOK);
                     }),
              moves(moves) {}
        BOOL OnInitDialog() override {
            WhenUp::OnInitDialog();
            if (moves)
                MoveWindow(7, 9, 200, 160, FALSE);
            return TRUE;
        }
        bool moves;
        CRect shown;
    };
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP, 300, 200, 800, 600, nullptr, 0));
    owner.ShowWindow(SW_SHOW);
    ::SetActiveWindow(owner.m_hWnd);
    ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == owner.m_hWnd; }));
    const struct {
        CWnd* parent;
        bool moves;
        CPoint centre;  // of the dialog as it shows; for one that moved, its top-left
    } cases[] = {
        {nullptr, false, CPoint(700, 500)}, {&owner, false, CPoint(700, 500)}, {nullptr, true, CPoint(7, 9)}};
    for (const auto& c : cases) {
        Placed dialog(c.parent, c.moves);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        const CPoint at = c.moves ? dialog.shown.TopLeft() : dialog.shown.CenterPoint();
        // Within the width of the caption frame round the template's area.
        EXPECT_LE(std::abs(at.x - c.centre.x), 3) << c.parent << " " << c.moves;
        EXPECT_LE(std::abs(at.y - c.centre.y), 3) << c.parent << " " << c.moves;
    }
    owner.DestroyWindow();
}

// The picture of a dialog shows each control where its template puts it: the frame of a push
// button, the face of the dialog just outside it.
TEST(DialogTest, RenderedPngMatchesTemplateLayout) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring file = (dir.path() + QLatin1String("/dialog.png")).toStdWString();
    bool saved = false;
    CRect client;
    uitest::WhenUp shot(kTestDialog, nullptr, [&](uitest::WhenUp& self) {
        saved = zui::SaveWindowPng(self.m_hWnd, file);
        self.GetClientRect(&client);
        self.EndDialog(IDOK);
    });
    ASSERT_EQ(shot.DoModal(), IDOK);
    ASSERT_TRUE(saved);
    QImage image(QString::fromStdWString(file));
    ASSERT_FALSE(image.isNull());
    // 200 x 160 dialog units.
    EXPECT_EQ(image.width(), 300);
    EXPECT_EQ(image.height(), 260);
    EXPECT_EQ(client, CRect(0, 0, 300, 260));

    const QColor face(240, 240, 240);
    const QColor frame(105, 105, 105);
    // Push buttons: OK at (140,10) 50x14 and Cancel at (140,30) 50x14 in dialog units.
    const struct { int left, top, width, height; } buttons[] = {{210, 16, 75, 22}, {210, 48, 75, 22}};
    for (const auto& b : buttons) {
        const int midY = b.top + b.height / 2, midX = b.left + b.width / 2;
        EXPECT_EQ(image.pixelColor(b.left, midY), frame) << b.top;
        EXPECT_EQ(image.pixelColor(b.left - 1, midY), face) << b.top;
        EXPECT_EQ(image.pixelColor(b.left + b.width - 1, midY), frame) << b.top;
        EXPECT_EQ(image.pixelColor(b.left + b.width, midY), face) << b.top;
        EXPECT_EQ(image.pixelColor(midX - 20, b.top), frame) << b.top;
        EXPECT_EQ(image.pixelColor(midX - 20, b.top - 1), face) << b.top;
        EXPECT_EQ(image.pixelColor(midX - 20, b.top + b.height - 1), frame) << b.top;
        EXPECT_EQ(image.pixelColor(midX - 20, b.top + b.height), face) << b.top;
    }
    // The edges of the list (110,54 80x40) and the tree (110,100 80x40), both WS_BORDER, and the
    // check box's box (10,10, 13 pixels high, centred in 16): the edge, just inside and just outside.
    const QColor white(255, 255, 255);
    const QColor border(160, 160, 160);
    const struct {
        int x, y;
        QColor colour;
    } edges[] = {
        {165, 151, border}, {164, 151, face},   {284, 151, border}, {285, 151, face},  {200, 152, face},
        {166, 150, white},  {283, 150, white},  {165, 162, border}, {164, 162, face},  {165, 161, face},
        {166, 163, white},  {284, 226, border}, {285, 226, face},   {283, 225, white}, {200, 227, face},
        {15, 23, frame},    {14, 23, face},     {15, 17, frame},    {15, 16, face},
    };
    for (const auto& e : edges) {
        EXPECT_EQ(image.pixelColor(e.x, e.y), e.colour) << e.x << "," << e.y;
    }
}

TEST(DialogTest, MessageBoxAndPickersAnswerThroughHooks) {
    zui::SetMessageBoxHook([](const std::wstring& text, const std::wstring&, UINT type) {
        return text == L"Sure?" && (type & 0xF) == MB_YESNO ? IDYES : IDNO;
    });
    EXPECT_EQ(MessageBoxW(nullptr, L"Sure?", L"Q", MB_YESNO), IDYES);
    zui::SetMessageBoxHook({});

    zui::SetPickerHook([](const std::string& kind, const std::wstring&, std::wstring* chosen) {
        if (kind == "open") {
            return false;
        }
        *chosen = kind == "save" ? L"/tmp/shot" : L"/tmp/records";
        return true;
    });
    CFileDialog save(FALSE, L"bmp", L"x.bmp", 0, L"Bitmap|*.bmp|");
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), L"/tmp/shot.bmp");
    CFileDialog open(TRUE);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    zui::SetPickerHook({});
}

// The folder browser talks to its callback as the shell's does: the initial selection set on
// BFFM_INITIALIZED is what the browser starts from, BFFM_SELCHANGED follows the choice.
TEST(DialogTest, FolderBrowserRunsItsCallbackAndAnswersAnItemList) {
    struct State {
        std::vector<UINT> notes;
        std::wstring changedTo;
        std::wstring startedAt;
    } state;
    zui::SetPickerHook([&](const std::string& kind, const std::wstring& initial, std::wstring* chosen) {
        state.startedAt = initial;
        *chosen = L"/tmp/records";
        return kind == "folder";
    });
    wchar_t name[MAX_PATH] = {};
    BROWSEINFOW info{nullptr,
                     nullptr,
                     name,
                     L"Pick",
                     BIF_RETURNONLYFSDIRS,
                     [](HWND hwnd, UINT message, LPARAM lParam, LPARAM data) {
                         auto* s = reinterpret_cast<State*>(data);
                         s->notes.push_back(message);
                         if (message == BFFM_INITIALIZED) {
                             SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE,
                                          reinterpret_cast<LPARAM>(L"/tmp/start"));
                         } else if (message == BFFM_SELCHANGED) {
                             wchar_t path[MAX_PATH];
                             SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path);
                             s->changedTo = path;
                         }
                         return 0;
                     },
                     reinterpret_cast<LPARAM>(&state),
                     0};
    LPITEMIDLIST list = SHBrowseForFolderW(&info);
    ASSERT_NE(list, nullptr);
    wchar_t path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListW(list, path));
    CoTaskMemFree(list);
    EXPECT_EQ(std::wstring(path), L"/tmp/records");
    EXPECT_EQ(std::wstring(name), L"records");
    EXPECT_EQ(state.startedAt, L"/tmp/start");
    EXPECT_EQ(state.changedTo, L"/tmp/records");
    EXPECT_EQ(state.notes, (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));

    zui::SetPickerHook([](const std::string&, const std::wstring&, std::wstring*) { return false; });
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);  // cancelled
    zui::SetPickerHook({});
}

// Accepts the picker once it is up, noting the folder it shows. When no picker is up within the
// limit, the test fails and every modal dialog that shows from then on is turned down, so the
// picker's loop ends instead of blocking the test. Answers until it goes out of scope.
class PickerAnswer {
public:
    explicit PickerAnswer(QString* folder, int limitMs = uitest::kGuardMs) {
        elapsed_.start();
        QObject::connect(&poll_, &QTimer::timeout, [this, folder, limitMs] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (auto* picker = qobject_cast<QFileDialog*>(modal); picker != nullptr && !late_) {
                *folder = picker->directory().absolutePath();
                modal->accept();  // public in QDialog, protected in QFileDialog
                poll_.stop();
                return;
            }
            if (!late_ && elapsed_.elapsed() > limitMs) {
                late_ = true;
                ADD_FAILURE() << "no picker came up within " << limitMs << " ms";
            }
            if (late_ && modal != nullptr)
                modal->reject();
        });
        poll_.start(10);
    }

private:
    QTimer poll_;
    QElapsedTimer elapsed_;
    bool late_ = false;
};

TEST(DialogTest, APickerThatDoesNotComeUpFailsTheTestInsteadOfBlockingIt) {
    QString shown;
    EXPECT_NONFATAL_FAILURE(
        {
            PickerAnswer answer(&shown, 200);
            QDialog other;
            EXPECT_EQ(other.exec(), QDialog::Rejected);
        },
        "no picker came up");
    EXPECT_TRUE(shown.isEmpty());
}

// Qt's pickers know no drives: a program path starts the picker in the real folder it names (or the
// nearest one that exists, or the home folder "C:"), and the choice comes back as the program
// names it.
class DrivePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        if (const char* old = std::getenv("HOME"))
            oldHome_ = old;
        setenv("HOME", home_.path().toUtf8().constData(), 1);
        ASSERT_TRUE(QDir(home_.path()).mkpath("Optivra/Snapshot"));
    }
    void TearDown() override {
        if (oldHome_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", oldHome_.c_str(), 1);
    }
    QString Home(const QString& below = {}) const {
        return below.isEmpty() ? home_.path() : home_.path() + "/" + below;
    }

    QTemporaryDir home_;
    std::string oldHome_;
};

TEST_F(DrivePickerTest, SavePickerStartsInTheMappedFolder) {
    const struct {
        const wchar_t* name;
        QString folder;
        const wchar_t* chosen;
    } cases[] = {
        {L"C:/Optivra/Snapshot/cam.bmp", Home("Optivra/Snapshot"), L"C:\\Optivra\\Snapshot\\cam.bmp"},
        {L"C:\\Optivra\\Snapshot\\cam.bmp", Home("Optivra/Snapshot"), L"C:\\Optivra\\Snapshot\\cam.bmp"},
        {L"C:/Optivra/Missing/cam.bmp", Home("Optivra"), L"C:\\Optivra\\cam.bmp"},  // not made yet
        {L"Z:/Optivra/cam.bmp", Home(), L"C:\\cam.bmp"},                            // no such drive
        {L"cam.bmp", Home(), L"C:\\cam.bmp"},
    };
    for (const auto& c : cases) {
        QString shown;
        PickerAnswer answer(&shown);
        CFileDialog save(FALSE, nullptr, c.name, 0, L"Bitmap|*.bmp|");
        EXPECT_EQ(save.DoModal(), IDOK);
        EXPECT_EQ(shown, c.folder) << c.name;
        EXPECT_EQ(save.GetPathName(), c.chosen) << c.name;
    }
}

TEST_F(DrivePickerTest, FolderBrowserStartsInTheMappedFolder) {
    wchar_t name[MAX_PATH] = {};
    BROWSEINFOW info{nullptr,
                     nullptr,
                     name,
                     L"Pick",
                     BIF_RETURNONLYFSDIRS,
                     [](HWND hwnd, UINT message, LPARAM, LPARAM) {
                         if (message == BFFM_INITIALIZED)
                             SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE,
                                          reinterpret_cast<LPARAM>(L"C:\\Optivra\\Snapshot"));
                         return 0;
                     },
                     0,
                     0};
    QString shown;
    PickerAnswer answer(&shown);
    LPITEMIDLIST list = SHBrowseForFolderW(&info);
    ASSERT_NE(list, nullptr);
    wchar_t path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListW(list, path));
    CoTaskMemFree(list);
    EXPECT_EQ(shown, Home("Optivra/Snapshot"));
    // Written as the program writes its own folders, with one kind of separator.
    EXPECT_EQ(std::wstring(path), L"C:\\Optivra\\Snapshot");
}

}  // namespace

namespace {

// The same nesting, fed through the queue's descriptor: a worker's post ends the inner dialog.
TEST(DialogTest, NestedModalLoopFromDispatchedMessageReceivesWorkerPosts) {
    struct Inner : CDialog {
        Inner() : CDialog(kTestDialog) {}
        ~Inner() override {
            if (worker.joinable()) {
                worker.join();
            }
        }
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            uitest::Guard(this);
            HWND self = m_hWnd;
            worker = std::thread([self] { PostMessageW(self, WM_TEST_POST, 0, 0); });
            return TRUE;
        }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_TEST_POST) {
                EndDialog(IDOK);
                return 0;
            }
            return CDialog::WindowProc(message, wParam, lParam);
        }
        std::thread worker;
    };
    struct Host : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_TEST_POST) {
                Inner inner;
                result = inner.DoModal();
                PostQuitMessage(0);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
        INT_PTR result = 0;
    } host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    // From another thread too, so that the outer dispatch itself comes through the descriptor.
    std::thread([h = host.m_hWnd] { PostMessageW(h, WM_TEST_POST, 0, 0); }).join();
    EXPECT_EQ(zui::RunMessageLoop(), 0);
    EXPECT_EQ(host.result, IDOK);
}

}  // namespace

// Numbers typed into an item read back as Windows reads them: blanks before, digits up to the first
// other character, a sign only when signed, nothing that does not fit.
TEST(DialogTest, DialogItemIntegersReadAndWriteAsWindowsDoes) {
    struct Case {
        const wchar_t* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    const Case cases[] = {
        {L"42", FALSE, 42, TRUE},
        {L"  7x", FALSE, 7, TRUE},
        {L"", FALSE, 0, FALSE},
        {L"abc", FALSE, 0, FALSE},
        {L"-5", FALSE, 0, FALSE},
        {L"-5", TRUE, UINT(-5), TRUE},
        {L"4294967295", FALSE, 4294967295u, TRUE},
        {L"4294967296", FALSE, 0, FALSE},
        {L"2147483648", TRUE, 0, FALSE},
        {L"-2147483648", TRUE, 0x80000000u, TRUE},
        {L"99999999999999999999", FALSE, 0, FALSE},
    };
    CDialog dialog(130);
    ASSERT_TRUE(dialog.Create(130, nullptr));
    for (const Case& c : cases) {
        dialog.SetDlgItemText(1005, c.text);
        BOOL translated = 2;
        EXPECT_EQ(dialog.GetDlgItemInt(1005, &translated, c.isSigned), c.value) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    BOOL translated = TRUE;
    EXPECT_EQ(dialog.GetDlgItemInt(4242, &translated, FALSE), 0u);
    EXPECT_FALSE(translated);
    dialog.SetDlgItemInt(1005, UINT(-3), TRUE);
    EXPECT_EQ(dialog.GetDlgItemText(1005), L"-3");
    dialog.SetDlgItemInt(1005, UINT(-3), FALSE);
    EXPECT_EQ(dialog.GetDlgItemText(1005), L"4294967293");
    dialog.DestroyWindow();
}
