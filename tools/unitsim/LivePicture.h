#pragma once

#include "Fields.h"

#include <string>

struct CUnitDescription;

// The live image of a camera that has a test picture, made now from its
// settings: a wavelet field of the picture with the camera's brightness and
// contrast and the channel's quality. Paths asked for are the camera's file
// alone or under the unit's live folder ("/home/ftp/kelm/live/" or
// "\Live\"). False when the path names no such camera.
bool MakeLivePicture(const CUnitDescription& unit, const std::string& path, Bytes& file);
