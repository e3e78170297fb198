#pragma once

#include "Fields.h"

#include <string>

struct CUnitDescription;

// The live file of a camera, made afresh for each request as a unit does:
// the path is the unit's live folder ("/home/ftp/kelm/live/" on a Linux
// unit, "\Live\" on a Windows CE unit) and the camera's file name. A camera
// whose "live" is "wavelet" gets two fields of a moving test picture (720 x
// 288 rows, 720 x 243 when its channel's video mode is NTSC), encoded with
// the client's own codec at the live quality, with the telemetry
// extra data when the camera has "telemetry"; "jpeg" gets a still-image
// container with a 720 x 576 JPEG at the unit's JPEG quality (or the bytes
// of the camera's "jpegFile" as they stand); "none" and
// any other path get nothing here. The picture shows the camera's
// brightness, contrast, saturation and hue settings; a unit without a live
// quality of its own encodes at its channel's quality setting. Successive
// requests get successive pictures of a short loop; without next the
// picture the next request gets is made and the loop stays where it is.
// Safe to call from every connection's thread.
bool MakeLiveFile(const CUnitDescription& unit, const std::string& path, Bytes& file, bool next = true);

// The moving test picture, frame n of the loop (red, green, blue bytes, top
// row first); field 1 is the other field of the same frame; the seed tints
// it, so that cameras can be told apart.
void DrawTestPicture(int width, int rows, unsigned n, int field, unsigned seed, std::vector<uint8_t>& pixels);
