#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The pictures of the tool-bar buttons, one per command number of the four
// tool bars (null for a command without one): from the desktop's icon theme
// by the freedesktop name where one fits, else drawn by the program. The
// disabled picture is a faint grey one.
QIcon ToolBarImage(unsigned command);

// The three pictures of the audio channel tree (root, group, channel), 18
// pixels wide.
QList<QPixmap> AudioChannelImages();
