// The dialog subcommand: starts the skin over the program folder (language 1033), builds the
// template from the folder's resources as a popup, skins each child by its kind, writes the popup's
// picture and prints "size W H", "ctl ID X Y W H" per child and "hit X Y CODE" per asked point
// (client coordinates of the popup).
#include "tools/skincheck/DialogCommand.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/core/SkinStartup.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkStatic.h"
#include "base/TextConv.h"
#include "platform/ui/controls.h"
#include "platform/ui/uiloop.h"

namespace {

// A popup that replaces its plain child controls with skinned ones while it initialises. It owns
// the replacements, so they live as long as the dialog object.
class SkinnedTemplate : public CDialogPopup {
public:
    explicit SkinnedTemplate(UINT id) : CDialogPopup(id, nullptr) {}
    BOOL OnInitDialog() override {
        CDialogPopup::OnInitDialog();
        // The base class runs first, and the skinning then works on the children it finds.
        for (CWnd* child : GetChildren()) {
            Skin(child);
        }
        return TRUE;
    }

private:
    // Creates a T and attaches it to the child's existing window, so the control keeps its ID and
    // place. Returns null when the window cannot be subclassed, and the new object is then freed
    // on return; callers must check before skinning.
    template <typename T>
    T* Take(CWnd* child) {
        auto owned = std::make_unique<T>();
        T* control = owned.get();
        if (!control->SubclassWindow(child->m_hWnd)) {
            return nullptr;
        }
        // The raw pointer stays good after the move and when the vector grows, because only the
        // owning pointers move, not the controls.
        controls_.push_back(std::move(owned));
        return control;
    }
    void Skin(CWnd* child) {
        // The low five bits of the style hold the kind of button. They are compared with the BS_
        // values only after the cast has shown a button, since other classes give the same bits
        // other meanings.
        const UINT type = child->GetStyle() & 0x1F;
        if (dynamic_cast<CButton*>(child)) {
            if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
                if (auto* button = Take<CZkButtonST>(child)) {
                    SkinButton(button, 4, 1);
                }
            } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_3STATE ||
                       type == BS_AUTO3STATE) {
                if (auto* box = Take<CExCheckBox>(child)) {
                    SkinCheckBox(box, 4, 2);
                }
            } else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
                if (auto* radio = Take<CExRadio>(child)) {
                    SkinRadio(radio, 4, 2);
                }
            } else {
                // Buttons of other kinds, such as group boxes, keep their own object and get the
                // general skin.
                SkinControl(child);
            }
        } else if (dynamic_cast<CStatic*>(child)) {
            if (auto* label = Take<CZkStaticText>(child)) {
                SkinStatic(label);
            }
        } else if (dynamic_cast<CEdit*>(child)) {
            SkinEdit(child);
        } else if (dynamic_cast<CComboBox*>(child)) {
            SkinComboBox(child, 1, 1);
        } else {
            SkinControl(child);
        }
    }
    std::vector<std::unique_ptr<CWnd>> controls_;
};

// An id of 0 means that no template was given.
struct Arguments {
    std::string folder;
    std::string out;
    UINT id = 0;
    std::vector<POINT> hits;
};

// Options come in name and value pairs after the program name and the subcommand. A repeated
// option replaces the earlier value, except --hit, which adds a point. Returns false on an unknown
// name or a malformed point.
bool ParseArguments(int argc, char** argv, Arguments* args) {
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--program-folder") {
            args->folder = value;
        } else if (name == "--template") {
            // Text that does not start with a number gives 0, which the final check rejects.
            args->id = static_cast<UINT>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "--out") {
            args->out = value;
        } else if (name == "--hit") {
            int x = 0;
            int y = 0;
            if (std::sscanf(value.c_str(), "%d,%d", &x, &y) != 2) {
                return false;
            }
            args->hits.push_back(POINT{x, y});
        } else {
            return false;
        }
    }
    // With two leading words and whole pairs argc is even: "--out" without its value makes it odd,
    // and the loop would have passed over that last name silently.
    return argc % 2 == 0 && !args->folder.empty() && !args->out.empty() && args->id != 0;
}

}  // namespace

// Returns 0 when the picture is written, 1 when the template does not build or the picture cannot
// be saved, and 2 for bad arguments.
int RunDialogCommand(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, &args)) {
        std::fprintf(stderr,
                     "usage: skincheck dialog --program-folder D --template ID --out F.png [--hit X,Y]...\n");
        return 2;
    }
    // Created after the parsing, so a usage error needs no display.
    QApplication app(argc, argv);
    zui::AttachMessageQueue();
    const std::wstring folder = Utf8ToWide(args.folder);
    int current = 1033;
    int fallback = 1033;
    InitSkinAndLanguage(folder, current, fallback);
    // Must come before Create, which builds the template from this folder.
    zui::SetResourceFolder(folder + L"/resources");
    int result = 1;
    {
        // The inner scope destroys the dialog and its skinned controls before
        // UninitSkinAndLanguage takes the skin down.
        SkinnedTemplate dialog(args.id);
        if (dialog.Create(args.id, nullptr)) {
            CRect r;
            dialog.GetWindowRect(&r);
            std::printf("size %d %d\n", static_cast<int>(r.Width()), static_cast<int>(r.Height()));
            for (CWnd* child : dialog.GetChildren()) {
                const CRect c = dialog.GetControlRect(child);
                std::printf("ctl %d %d %d %d %d\n", child->GetDlgCtrlID(), static_cast<int>(c.left),
                            static_cast<int>(c.top), static_cast<int>(c.Width()),
                            static_cast<int>(c.Height()));
            }
            for (POINT p : args.hits) {
                // WM_NCHITTEST takes screen coordinates, so a copy is converted and p keeps the
                // client point for the printed line.
                POINT screen = p;
                dialog.ClientToScreen(&screen);
                // x goes in the low word and y in the high one. A negative coordinate keeps its
                // low 16 bits, so -1 travels as 0xFFFF.
                const LRESULT code = dialog.SendMessage(
                    WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
                std::printf("hit %d %d %ld\n", static_cast<int>(p.x), static_cast<int>(p.y),
                            static_cast<long>(code));
            }
            result = zui::SaveWindowPng(dialog.m_hWnd, Utf8ToWide(args.out)) ? 0 : 1;
            dialog.DestroyWindow();
        } else {
            std::fprintf(stderr, "template %u does not build\n", args.id);
        }
    }
    UninitSkinAndLanguage();
    return result;
}
