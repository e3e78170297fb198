#pragma once

#include "viewcore/image/Dib.h"

// Makes target a 24-bit bitmap (bottom row first, rows of width x 3 bytes)
// holding the picture of source: its bitmap at any depth the class reads
// (colour-table depths through the table, 16 bits as 5-5-5, 32 bits with the
// fourth byte dropped) or its attached image. false, and target empty, when
// source holds no picture or memory runs out.
bool DIBFromBitmap(const CDib& source, CDib& target);
