/*
 * Declares the keeper of the layout count, which is 0 until SetLayout first changes it.
 */
#pragma once
#include "app/model/live/ILayoutMan.h"

class CLayoutMan : public ILayoutMan {
public:
    void OnPlayLayout() override;
    void OnPrePlayLayout(int count) override;
    void OnPosPlayLayout() override;
    void SetLayout(int count, bool notify) override;
    int GetLayout() override;

private:
    int m_count = 0;
};
