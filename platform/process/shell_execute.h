#pragma once

// ShellExecuteEx: opens a program, shortcut or document as CreateProcess maps it.

#include "platform/types.h"

namespace platform {

inline constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x00000040;

struct SHELLEXECUTEINFO {
    DWORD cbSize = sizeof(SHELLEXECUTEINFO);
    ULONG fMask = 0;
    void* hwnd = nullptr;
    LPCWSTR lpVerb = nullptr;
    LPCWSTR lpFile = nullptr;
    LPCWSTR lpParameters = nullptr;
    LPCWSTR lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp = nullptr;
    void* lpIDList = nullptr;
    LPCWSTR lpClass = nullptr;
    HKEY hkeyClass = nullptr;
    DWORD dwHotKey = 0;
    HICON hIcon = nullptr;
    HANDLE hProcess = nullptr; // set with SEE_MASK_NOCLOSEPROCESS; the caller closes it
};

// Only the verb "open" (or none) is known. A file name without a folder is looked up in
// \Windows, as the device does.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

} // namespace platform
