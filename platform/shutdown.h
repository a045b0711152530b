#pragma once
// Shutting the computer down. Powering off runs the command list of the machine hive's value
// HKEY_LOCAL_MACHINE\Software\Zelk\Optivra-11\PowerOffCommand (a multi-string: the program, then
// its arguments) or, without that value, "systemctl poweroff". The list is executed directly,
// never through a shell, so no argument is ever interpreted.
#include "platform/export.h"
#include "platform/wintypes.h"

#define EWX_LOGOFF 0x00000000u
#define EWX_SHUTDOWN 0x00000001u
#define EWX_REBOOT 0x00000002u
#define EWX_FORCE 0x00000004u
#define EWX_POWEROFF 0x00000008u

// Only EWX_POWEROFF (EWX_FORCE allowed beside it) is carried out; any other request fails with
// ERROR_NOT_SUPPORTED. TRUE when the command ran and exited with 0; FALSE with ERROR_FILE_NOT_FOUND
// when it could not start, ERROR_GEN_FAILURE when it failed.
ZPLAT_API BOOL ExitWindowsEx(UINT flags, DWORD reason);
