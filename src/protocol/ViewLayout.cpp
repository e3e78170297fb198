/*
 * Maps layout numbers and view commands to pane counts, and commands to layout numbers; both
 * switches must agree, as command 33104 is layout 2 and both mean nine panes.
 */
#include "protocol/ViewLayout.h"

int CamerasPerLayout(int layout)
{
    switch (layout) {
    case 1:
    case kViewCommandFourPanes:
        return 4;
    case 2:
    case kViewCommandNinePanes:
        return 9;
    case 3:
    case kViewCommandTwelvePanes:
        return 12;
    default:
        return 1;
    }
}

int LayoutFromCommand(int command)
{
    switch (command) {
    case kViewCommandFourPanes:
        return 1;
    case kViewCommandNinePanes:
        return 2;
    case kViewCommandTwelvePanes:
        return 3;
    default:
        return 0;
    }
}
