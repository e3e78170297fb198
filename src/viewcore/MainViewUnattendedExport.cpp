// The main view's unattended export of every composed image to the uploader.
#include "viewcore/MainViewCore.h"

#include "viewcore/FTPSender.h"
#include "viewcore/FileNamePart.h"
#include "viewcore/ImageOverlays.h"
#include "viewcore/ImagingImage.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kCaptionBand = 30;

// Replaces the first occurrence of the marker by the text.
void ReplaceFirst(std::string& text, const char* marker, const std::string& by)
{
    const size_t at = text.find(marker);
    // The 2 is the length of a marker such as %d; a text without the marker stays as it is.
    if (at != std::string::npos)
        text.replace(at, 2, by);
}

} // namespace

// Gives no name when the camera or the time is not a plain file name part. For camera 3 the
// pattern "ct%d_%s" becomes "ct3_" followed by the digits of the time.
std::optional<std::string> SaveCTFileName(const std::string& pattern, int camera, const CDateTime& time)
{
    const std::string cameraText = std::to_string(camera);
    const std::string timeText = time.Format("%Y%m%d%H%M%S");
    if (!IsPlainFileNamePart(cameraText) || !IsPlainFileNamePart(timeText))
        return std::nullopt;
    std::string name = pattern;
    ReplaceFirst(name, "%d", cameraText);
    ReplaceFirst(name, "%s", timeText);
    return name;
}

// Works on the copy in place, so the copy may already be changed when null comes back.
std::unique_ptr<SFileData> CMainViewCore::MakeUnattendedJob(const CDib& first, ImagingImage& copy) const
{
    if (copy.Width() <= 0 || copy.Height() <= 0 || (!m_saveOptions.prename.empty() && !IsPlainFileNamePart(m_saveOptions.prename)))
        return nullptr;
    // Doubled before the caption and the crop, so the crop margins count in doubled rows.
    if (m_bFieldImage.load() && !copy.Resize(copy.Width(), copy.Height() * 2))
        return nullptr;
    DrawCaption(first, copy, kCaptionBand, 1);

    // The crop is held inside the image, leaving at least one pixel.
    const SImageSaveOptions& o = m_saveOptions;
    const int left = std::clamp(o.cropLeft, 0, copy.Width() - 1);
    const int top = std::clamp(o.cropTop, 0, copy.Height() - 1);
    // A negative margin counts as 0. With a width of 640, cropLeft 700 and cropRight 10, left is
    // held at 639 and right, first 629, is raised to 639, so one column remains.
    const int right = std::clamp(copy.Width() - 1 - std::max(0, o.cropRight), left, copy.Width() - 1);
    const int bottom = std::clamp(copy.Height() - 1 - std::max(0, o.cropBottom), top, copy.Height() - 1);
    if (!copy.Crop(QRect(QPoint(left, top), QPoint(right, bottom))))
        return nullptr;

    // Taken after the crop but before the scaling, so the thumbnail is made from the full
    // resolution.
    ImageHandle thumb;
    if (o.thumbWidth != 0 && o.thumbHeight != 0)
        thumb = copy.Duplicate();
    auto job = std::make_unique<SFileData>();
    if (!copy.Resize(o.scaleWidth, o.scaleHeight) || !copy.EncodeJpeg(job->data[0]))
        return nullptr;
    // A failing thumbnail only empties its own slot; the job still goes out with the large image.
    if (thumb && (!thumb->Resize(o.thumbWidth, o.thumbHeight) || !thumb->EncodeJpeg(job->data[1])))
        job->data[1].clear();
    job->data[2] = first.Time.Format("%Y-%m-%d,%H:%M:%S");
    job->data[2].push_back('\0');

    const std::string stem = o.prename + "_" + std::to_string(first.Camera);
    job->names[0] = stem + "_large.jpg";
    job->names[1] = stem + "_thumb.jpg";
    job->names[2] = stem + "_ts.txt";
    job->camera = first.Camera;
    return job;
}

void CMainViewCore::OnUnattendedCopy(const CDib& first, ImageHandle copy)
{
    if (!m_bScale || !copy)
        return;
    if (m_pFTPSender)
        if (std::unique_ptr<SFileData> job = MakeUnattendedJob(first, *copy))
            m_pFTPSender->AddJob(std::move(job), first.Camera);
    // Independent of the upload: the name is set even when there is no sender or no job could be
    // made.
    if (!m_saveOptions.saveCT.empty())
        if (std::optional<std::string> name = SaveCTFileName(m_saveOptions.saveCT, first.Camera, first.Time))
            m_strPendingSave = *name;
}
