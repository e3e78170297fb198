#include "viewcore/workers/UnattendedExport.h"

#include "platform/DateTime.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ImageOverlays.h"
#include "viewcore/rules/FileNamePart.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCaptionBand = 30;

// Replaces the first occurrence of the marker by the text.
void ReplaceFirst(std::string& text, const char* marker, const std::string& by)
{
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, 2, by);
}

} // namespace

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

CUnattendedExport::CUnattendedExport(const SImageSaveOptions& options)
{
    SetOptions(options);
}

CUnattendedExport::~CUnattendedExport() = default;

void CUnattendedExport::StartUploader(const SFtpOptions& ftp)
{
    m_pFTPSender.reset();
    m_pFTPSender = std::make_unique<CFTPSender>(ftp);
}

void CUnattendedExport::SetOptions(const SImageSaveOptions& options)
{
    m_saveOptions = options;
    m_bScale = options.scaleWidth != 0 && options.scaleHeight != 0;
}

bool CUnattendedExport::WantsCopy(const CDib& first) const
{
    return m_bScale && !first.Blank;
}

void CUnattendedExport::OnCopy(const CDib& first, bool fieldImage, const ImagingImage& copy)
{
    if (!WantsCopy(first))
        return;
    if (m_pFTPSender)
        if (std::unique_ptr<SFileData> job = MakeJob(first, fieldImage, copy))
            m_pFTPSender->AddJob(std::move(job), first.Camera);
    if (!m_saveOptions.saveCT.empty())
        if (std::optional<std::string> name = SaveCTFileName(m_saveOptions.saveCT, first.Camera, first.Time))
            m_strPendingSave = *name;
}

std::string CUnattendedExport::TakePendingSave()
{
    return std::exchange(m_strPendingSave, std::string());
}

std::unique_ptr<SFileData> CUnattendedExport::MakeJob(const CDib& first, bool fieldImage, const ImagingImage& copy)
{
    if (copy.Width() <= 0 || copy.Height() <= 0 ||
        (!m_saveOptions.prename.empty() && !IsPlainFileNamePart(m_saveOptions.prename)))
        return nullptr;
    // A field is doubled in height by repeating its rows; the caption goes
    // under the picture; the crop is a window onto the rows; the large image
    // is scaled once from it into the display format the encoder takes, and
    // the thumbnail (smoothly, it is much smaller) from the large image. The
    // images are kept from one export to the next: a fresh image of this
    // size costs more in page faults than its scaling.
    const int factor = fieldImage ? 2 : 1;
    const int width = copy.Width();
    const int height = copy.Height() * factor;
    if (!m_exportFull || m_exportFull->Width() != width || m_exportFull->Height() != height)
        m_exportFull = ImagingImage::Create(width, height);
    if (!m_exportFull)
        return nullptr;
    ImagingImage& full = *m_exportFull;
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(full.PixelBuffer() + size_t(y) * size_t(full.BytesPerLine()),
                    copy.PixelBuffer() + size_t(y / factor) * size_t(copy.BytesPerLine()), rowBytes);
    DrawCaption(first, full, kCaptionBand, 1);

    // The crop is held inside the image, leaving at least one pixel.
    const SImageSaveOptions& o = m_saveOptions;
    const int left = std::clamp(o.cropLeft, 0, width - 1);
    const int top = std::clamp(o.cropTop, 0, height - 1);
    const int right = std::clamp(width - 1 - std::max(0, o.cropRight), left, width - 1);
    const int bottom = std::clamp(height - 1 - std::max(0, o.cropBottom), top, height - 1);
    m_exportRows.resize(size_t(bottom - top + 1));
    for (int y = top; y <= bottom; ++y)
        m_exportRows[size_t(y - top)] = full.PixelBuffer() + size_t(y) * size_t(full.BytesPerLine()) + size_t(left) * 3;

    if (!m_exportLarge || m_exportLarge->Width() != o.scaleWidth || m_exportLarge->Height() != o.scaleHeight)
        m_exportLarge = ImagingImage::CreateDisplay(o.scaleWidth, o.scaleHeight);
    if (!m_exportLarge)
        return nullptr;
    ImagingImage& large = *m_exportLarge;
    auto job = std::make_unique<SFileData>();
    if (!m_exportScaler.Scale(m_exportRows.data(), right - left + 1, bottom - top + 1,
                              reinterpret_cast<uint32_t*>(large.PixelBuffer()), large.BytesPerLine() / 4, large.Width(),
                              large.Height(), large.Width(), large.Height()) ||
        !large.EncodeJpeg(job->data[0]))
        return nullptr;
    if (o.thumbWidth != 0 && o.thumbHeight != 0) {
        const ImageHandle thumb = large.Scaled(o.thumbWidth, o.thumbHeight);
        if (!thumb || !thumb->EncodeJpeg(job->data[1]))
            job->data[1].clear();
    }
    job->data[2] = first.Time.Format("%Y-%m-%d,%H:%M:%S");
    job->data[2].push_back('\0');

    const std::string stem = o.prename + "_" + std::to_string(first.Camera);
    job->names[0] = stem + "_large.jpg";
    job->names[1] = stem + "_thumb.jpg";
    job->names[2] = stem + "_ts.txt";
    job->camera = first.Camera;
    return job;
}
