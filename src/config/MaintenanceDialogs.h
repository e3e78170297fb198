#pragma once

class CMainFrame;

// Opens the maintenance dialog of a command of the frame or the main view:
// image settings (modal), system version (modal), battery level (modal),
// I/O status and input history (modeless children of the main view; a
// second use replaces the open one). Other commands do nothing.
void OpenMaintenanceDialog(CMainFrame& frame, unsigned command);
