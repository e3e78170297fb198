#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The pictures of the tool-bar buttons, drawn by the program: one per
// command number of the four tool bars (null for a command without one).
QIcon ToolBarImage(unsigned command);

// The three pictures of the audio channel tree (root, group, channel), 18
// pixels wide.
QList<QPixmap> AudioChannelImages();
