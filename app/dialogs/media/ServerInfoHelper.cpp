/*
 * Fills the information tree by handing AddInfoItems lists of inclusive id ranges, in display
 * order, with a single id written as a range such as {32, 32}. An id that serves as a parent, like
 * 32, 5376 or 8968, has to be added before the call that hangs items under it.
 */
#include "app/dialogs/media/ServerInfoHelper.h"

#include "app/text/LangText.h"

void CServerInfoHelper::Fill() {
    AddInfoItems(m_info, 0, {{1, 7}, {21, 23}, {32, 32}});
    AddInfoItems(m_info, 32, {{33, 40}});
    AddInfoItems(m_info, 0, {{5376, 5376}});
    AddInfoItems(m_info, 5376,
                 {{5392, 5393},
                  {5632, 5633},
                  {5648, 5650},
                  {5680, 5684},
                  {5696, 5698},
                  {5888, 5889},
                  {5904, 5906},
                  {5936, 5940},
                  {5952, 5954},
                  {6144, 6145},
                  {6160, 6161},
                  {6178, 6178},
                  {6192, 6196},
                  {6208, 6210},
                  {8705, 8705},
                  {8719, 8728}});
    AddInfoItems(m_info, 0, {{8968, 8968}});
    AddInfoItems(m_info, 8968, {{8969, 8973}});
    m_info.InitColumns(GetLangText(L"IDS_KEY"), GetLangText(L"IDS_VALUE"));
}
