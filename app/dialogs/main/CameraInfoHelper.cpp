/*
 * Fills the camera information list with a fixed two-level tree of numeric ids and then sets up
 * its key and value columns. A table in Fill gives the groups in order, with their children as
 * inclusive id runs. The code walks it once, adding a group and then its children to m_info.
 */
#include "app/dialogs/main/CameraInfoHelper.h"

#include <initializer_list>
#include <utility>

#include "app/text/LangText.h"

namespace {

// A run of consecutive ids, first to last.
using IdRun = std::pair<uint32_t, uint32_t>;

// The parent of an id comes from this table and not from its value: 0x500 sits under 0x400. The
// children list does not own its elements; they live as long as the groups array in Fill, so a
// copy of an InfoGroup must not outlive that array.
struct InfoGroup {
    uint32_t id;
    std::initializer_list<IdRun> children;
};

IdRun One(uint32_t id) {
    return {id, id};
}

}  // namespace

void CCameraInfoHelper::Fill() {
    // Groups and their members share the high byte; the order here is the order on screen.
    const InfoGroup groups[] = {
        {0x100, {}},
        {0x200, {}},
        {0x300, {}},
        {0x400, {One(0x500), One(0x600), One(0x700)}},
        {0x800, {}},
        {0x900, {}},
        {0x901, {}},
        {0xA00, {One(0xB00), One(0xC00), One(0xD00)}},
        {0xE00, {One(0xF00), One(0x1000), One(0x1100)}},
        {0x1200, {One(0x1300), One(0x1400)}},
        {0x3B00, {One(0x3C00), One(0x3D00), One(0x3E00), One(0x3F00), One(0x4000), One(0x4001), One(0x4100)}},
        {0x2F00,
         {One(0x3000), One(0x3100), One(0x3200), One(0x3300), One(0x3400), One(0x3500), One(0x3600),
          One(0x3700), One(0x3800), One(0x3900)}},
        {0x4200, {One(0x4201), One(0x4202)}},
        {0x4320, {{0x4321, 0x4328}}},
        {0x1500,
         {One(0x1800),
          One(0x1900),
          One(0x1D00),
          One(0x1D01),
          {0x1D10, 0x1D15},
          {0x1D30, 0x1D34},
          {0x1D40, 0x1D45},
          One(0x1E00),
          One(0x1E01),
          {0x1E10, 0x1E14},
          One(0x1E25),
          {0x1E30, 0x1E34},
          {0x1E40, 0x1E45},
          One(0x1F00),
          One(0x1F01),
          {0x1F10, 0x1F15},
          {0x1F30, 0x1F34},
          {0x1F40, 0x1F45},
          {0x2210, 0x221A}}},
        {0x2300, {One(0x2400), One(0x2500), One(0x2600), One(0x2700), One(0x2800)}},
        {0x2900, {One(0x2A00), One(0x2B00), One(0x2C00), One(0x2D00), One(0x2E00)}},
    };
    for (const InfoGroup& group : groups) {
        m_info.AddItem(0, group.id);
        for (const IdRun& run : group.children) {
            // Both ends are included: {0x4321, 0x4328} adds eight ids, and a run made by One adds
            // a single one. A run whose first id is above its last adds nothing.
            for (uint32_t id = run.first; id <= run.second; ++id) {
                m_info.AddItem(group.id, id);
            }
        }
    }
    m_info.InitColumns(GetLangText(L"IDS_KEY"), GetLangText(L"IDS_VALUE"));
}
