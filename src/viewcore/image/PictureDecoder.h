#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

// Outcome of decoding, in the decoder's codes (CISImageEx): IS_OK is the
// only success.
enum ISResult : int {
    IS_OK = -1,
    IS_NOT_READABLE = 0,   // a type that is never read (WMF, EMF, unknown numbers)
    IS_OUT_OF_MEMORY = 1,  // the picture is larger than the viewer accepts
    IS_BAD_DATA = 2,       // the bytes are not a whole picture of the type
    IS_BAD_DEPTH = 3,      // an operation that does not handle the bit depth
    IS_UNKNOWN_TYPE = 5,   // the type could not be guessed, or nothing to resize
    IS_TOO_MANY_SCANS = 6, // a JPEG picture of more scans than any camera writes (JpegScanLimit.h)
};

// Decodes the bytes as a picture of the given type (any ImageFileType but
// WMF, EMF and IFT_GUESS; the page counts from 0 and only for TIFF). BMP, JPEG, PNG, TIFF, TGA
// and WBMP go through Qt's readers, PCX, PSD, PCD (at 768 x 512) and the
// TGA images Qt cannot read through ImageMagick. Pictures over the viewer's
// size limits, and JPEG bytes of more scans than kMaxJpegScans whatever type
// they are read as, are refused before their pixels are decoded.
ISResult DecodePicture(const uint8_t* data, size_t size, int type, int page, QImage& picture);
