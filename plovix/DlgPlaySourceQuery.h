#pragma once
// plovix::CDlgPlaySourceQuery (template 109): asks the operator where a recorded camera is played
// back from when it offers more than one source. Each offered source has a row with a choice
// button; OK answers the selected code, Cancel and close drop the choice.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"
#include "plovix/AtlBitmapButton.h"
#include "plovix/PictureDialog.h"
#include "plovix/PlaySource.h"

namespace plovix {

class CDlgPlaySourceQuery final : public CPictureDialog {
public:
    static constexpr UINT kTemplateId = 109;
    enum ControlId : int {
        kIdClose = 1001,
        kIdSDCard = 1018,
        kIdServer = 1019,
        kIdNAS = 1020,
        kIdBackup = 1021,
    };

    CDlgPlaySourceQuery(const PlaySources& offered, CWnd* owner);

    // False when fewer than two sources are offered: there is nothing to ask.
    bool IsValid() const { return rows_.size() >= 2; }
    uint32_t GetSelected() const { return selected_; }
    // The rows in the order server, backup server, SD card, NAS, each with its code and rectangle.
    struct Row {
        uint32_t code;
        CRect rect;
    };
    const std::vector<Row>& GetRows() const { return rows_; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void PaintLabels(CDC& dc) override;
    CAtlBitmapButton* SourceButton(uint32_t code);
    void ShowSelection();
    void Finish(int id);

    const PlaySources offered_;
    uint32_t selected_;
    std::vector<Row> rows_;
    std::vector<std::wstring> labels_;
    CAtlBitmapButton ok_;
    CAtlBitmapButton cancel_;
    CAtlBitmapButton close_;
    CAtlBitmapButton sources_[4];
};

}  // namespace plovix
