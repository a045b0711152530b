#pragma once
// Paths at the border of Qt's file pickers (internal to the layer). The program names files by
// drives ("C:\Optivra\Snapshot\x.bmp"); Qt's dialogs know only real paths, so each path is mapped
// on its way in and back.
#include <QString>
#include <string>

namespace zui::detail {

// The real path a picker starts from. A path that names nothing here (a missing drive, a network
// share) starts in the home folder ("C:") with its last name; an empty path stays empty.
QString PickerPath(const std::wstring& path);
// The nearest folder that exists at or above a real path; the home folder when there is none or the
// path is relative.
QString ExistingFolder(const QString& path);
// A picker's choice as the program names it ("C:\x\y" below the home folder).
std::wstring ChosenPath(const QString& chosen);

}  // namespace zui::detail
