#pragma once

#include "viewcore/image/CaptionMasks.h"
#include "viewcore/image/CellScaler.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/workers/FTPSender.h"
#include "viewcore/workers/MainViewFrame.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDateTime;
class CDib;

// The unattended export of every composed picture (the command line's image
// options, "/Scale:" and the rest): from the work image of a picture that is
// not a blank cell, the large JPEG, the thumbnail JPEG and the time stamp go
// to the uploader as one job, and with "/SaveCT:" the picture's own file
// name is chosen, under which the view then saves it.
//
// Owned by the view's core, which made it from the frame's options; the
// composition calls it on the interface thread, where it keeps its images
// and scaler from one export to the next.
class CUnattendedExport {
public:
    explicit CUnattendedExport(const SImageSaveOptions& options);
    ~CUnattendedExport();
    CUnattendedExport(const CUnattendedExport&) = delete;
    CUnattendedExport& operator=(const CUnattendedExport&) = delete;

    // Makes the uploader anew (the view's first update).
    void StartUploader(const SFtpOptions& ftp);
    CFTPSender* Uploader() const { return m_pFTPSender.get(); }

    const SImageSaveOptions& Options() const { return m_saveOptions; }
    // The options and the scale flag (m_bScale: scale width and height both
    // given) from then on.
    void SetOptions(const SImageSaveOptions& options);
    bool Scales() const { return m_bScale; }

    // The composition's work image of this picture is wanted.
    bool WantsCopy(const CDib& first) const;
    // The work image after its cell was placed: the job to the uploader, and
    // with "/SaveCT:" the picture's save name (TakePendingSave).
    void OnCopy(const CDib& first, bool fieldImage, const ImagingImage& copy);
    // The name chosen for the picture just composed, once; empty for none.
    std::string TakePendingSave();

    // The upload job from the copy of the work image (its rows before the
    // overlays): the large JPEG of the picture (doubled in height for a
    // field) with the caption band under it, cropped (the crop held inside
    // the image) and scaled to the scale size, the thumbnail JPEG of the
    // large image when asked for, the time stamp and the file names. Null
    // when the copy is no 24-bit image, a size is not allowed, the file
    // prefix could make the names paths, or the large JPEG's encoding
    // failed. The images, rows and scalers are kept from one export to the
    // next, so that exporting images of one size allocates nothing but the
    // job's bytes.
    std::unique_ptr<SFileData> MakeJob(const CDib& first, bool fieldImage, const ImagingImage& copy);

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

    SImageSaveOptions m_saveOptions;
    bool m_bScale = false;
    std::unique_ptr<CFTPSender> m_pFTPSender;
    std::string m_strPendingSave;
    CCaptionMasks m_captions;
    std::vector<uint8_t> m_band; // 24-bit rows
    int m_bandRows = 0;
    std::vector<const uint8_t*> m_rows;
    ImageHandle m_large;
    CCellScaler m_largeScaler;
    std::vector<SStep> m_thumbnailSteps;
};

// The file name of the "/SaveCT:" pattern for the camera at time: its first
// "%d" becomes the camera number and its first "%s" the time as
// "%Y%m%d%H%M%S", as plain text (no other part of the pattern is a format).
// None when a filled-in part could make the name a path elsewhere.
std::optional<std::string> SaveCTFileName(const std::string& pattern, int camera, const CDateTime& time);
