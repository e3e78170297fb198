#pragma once

// The view commands of the single camera and the multi-camera layouts.
constexpr int kViewCommandSinglePane = 33102;
constexpr int kViewCommandFourPanes = 33103;
constexpr int kViewCommandNinePanes = 33104;
constexpr int kViewCommandTwelvePanes = 33105;

// Image panes of a layout, given by its number (1 to 3) or its view command;
// anything else is the single pane.
int CamerasPerLayout(int layout);
// Layout number (1 to 3) of a view command; 0 (single pane) for any other.
int LayoutFromCommand(int command);
