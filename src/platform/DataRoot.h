#pragma once

#include <string>

// Where the program keeps its state. $KELMVIEW_HOME when set, else
// $XDG_DATA_HOME/kelmview, else ~/.local/share/kelmview.
std::string DataRoot();

// The folder that held the program on Windows: user list, time-zone file and
// alarm sound live here.
std::string ProgramFolder();

// The file that holds the settings store.
std::string RegistryFilePath();

// The program's log: <root>/kelmview.log when $KELMVIEW_HOME is set, else
// $XDG_STATE_HOME/kelmview/kelmview.log (~/.local/state/kelmview/ by default).
std::string LogFilePath();

// Maps a path of the Windows program ("C:\KelmView\X", "C:\Tumbix\X") to its
// place under the data root and turns back-slashes into slashes. Paths that
// are already POSIX paths come back unchanged.
std::string MapWindowsPath(const std::string& path);

// Creates the folder and every missing folder above it; true when it exists.
bool MakeFolders(const std::string& path);
