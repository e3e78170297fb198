#pragma once

#include "viewcore/image/CellScaler.h"
#include "viewcore/image/ImagingImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDib;
struct SFileData;
struct SImageSaveOptions;

// The upload job of the unattended export made from one composed image's
// copy (its rows before the overlays): the large JPEG of the picture
// (doubled in height for a field) with the caption band under it, cropped
// and scaled to the scale size, the thumbnail JPEG of the large image, the
// time stamp and the file names. The images, rows and scalers are kept from
// one export to the next, so that exporting images of one size allocates
// nothing but the job's bytes. Used on the interface thread.
class CUnattendedExport {
public:
    // Null when the copy is no 24-bit image, a size is not allowed, the file
    // prefix could make the names paths, or the large JPEG's encoding failed.
    std::unique_ptr<SFileData> MakeJob(const CDib& first, const ImagingImage& copy, bool fieldImage,
                                       const SImageSaveOptions& options);

private:
    // The caption band of a picture of the size, black text on white, into
    // m_band; m_bandRows stays 0 when there is none.
    void DrawCaptionBand(const CDib& first, int width, int height);
    // The large image scaled to the size, its JPEG into jpeg; false when
    // there is none.
    bool Thumbnail(int width, int height, std::string& jpeg);

    // A step of the thumbnail's scaling: the image it makes and its scaler.
    struct SStep {
        ImageHandle image;
        CCellScaler scaler;
    };

    std::vector<uint8_t> m_band; // 24-bit rows
    int m_bandRows = 0;
    std::vector<const uint8_t*> m_rows;
    ImageHandle m_large;
    CCellScaler m_largeScaler;
    std::vector<SStep> m_thumbnailSteps;
};
