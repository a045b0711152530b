/*
 * Holds the active camera and index as two separately observed values. SetActive updates the
 * camera first, then the index, and notifies for each only if it changed and notify is set.
 */
#include "app/model/servers/ActiveCameraMan.h"

void CActiveCameraMan::OnActiveCamera() {
    zelk::IZelkObservable<IActiveCameraSink>::Notify(
        zelk::COperator<IActiveCameraSink, &IActiveCameraSink::OnActiveCamera>());
}

void CActiveCameraMan::OnActiveIndex(int oldIndex) {
    zelk::IZelkObservable<IActiveIndexSink>::Notify(
        zelk::COperator<IActiveIndexSink, &IActiveIndexSink::OnActiveIndex, int>(oldIndex));
}

// A listener to the camera event still sees the previous index.
void CActiveCameraMan::SetActive(int index, uint32_t camera, bool notify) {
    if (camera != m_camera) {
        m_camera = camera;
        if (notify)
            OnActiveCamera();
    }
    if (index != m_index) {
        // Saved before the overwrite because listeners receive the previous index: moving from 2
        // to 5 sends 2.
        const int old = m_index;
        m_index = index;
        if (notify)
            OnActiveIndex(old);
    }
}
