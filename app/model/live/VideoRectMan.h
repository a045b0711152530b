/*
 * Divides an area into pane rectangles by count and finds the pane under a point; only the area's
 * width and height reach the layout.
 */
#pragma once
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/model/live/IVideoRectMan.h"

class CVideoRectMan : public IVideoRectMan, public ISingletonBase {
public:
    void SetArea(int left, int top, int right, int bottom, int count) override;
    RECT GetRect(int index) override;
    int HitTest(int x, int y) override;
    RECT GetArea() override;

private:
    void Compute();

    std::vector<RECT> m_rects;
    int m_count = 0;
    RECT m_area{};
    RECT m_cell{};
};
