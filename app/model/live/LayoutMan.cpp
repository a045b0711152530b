/*
 * Keeps the current layout count and announces a change to three kinds of sinks, before, at and
 * after it, or stores it silently without notify.
 */
#include "app/model/live/LayoutMan.h"

void CLayoutMan::OnPlayLayout() {
    zelk::IZelkObservable<IPlayLayoutSink>::Notify(
        zelk::COperator<IPlayLayoutSink, &IPlayLayoutSink::OnPlayLayout>());
}

void CLayoutMan::OnPrePlayLayout(int count) {
    zelk::IZelkObservable<IPrePlayLayoutSink>::Notify(
        zelk::COperator<IPrePlayLayoutSink, &IPrePlayLayoutSink::OnPrePlayLayout, int>(count));
}

void CLayoutMan::OnPosPlayLayout() {
    zelk::IZelkObservable<IPosPlayLayoutSink>::Notify(
        zelk::COperator<IPosPlayLayoutSink, &IPosPlayLayoutSink::OnPosPlayLayout>());
}

// The count is stored as given: callers pass the layouts the bottom bars and presets offer.
void CLayoutMan::SetLayout(int count, bool notify) {
    if (count == m_count)
        return;
    // Sinks called here get the new count while GetLayout still returns the old one; those called
    // after the store read the new one.
    if (notify)
        OnPrePlayLayout(count);
    m_count = count;
    if (notify) {
        OnPlayLayout();
        OnPosPlayLayout();
    }
}

int CLayoutMan::GetLayout() {
    return m_count;
}
