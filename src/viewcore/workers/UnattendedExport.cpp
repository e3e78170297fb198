/*
 * Turns the work image of a composed picture into an upload job and a save name. OnCopy is the way
 * in: MakeJob sets up a table of row pointers over the copy and the caption band, scales the
 * cropped part into the large image, and Thumbnail scales that image down further. Both scalings
 * share m_rows, which holds bare pointers, so it is refilled before each one. The save name waits
 * in m_strPendingSave until TakePendingSave fetches it.
 */
#include "viewcore/workers/UnattendedExport.h"

#include "platform/DateTime.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ImageOverlays.h"
#include "viewcore/rules/FileNamePart.h"
#include "viewcore/image/TextMask.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kExportCaptionBand = 30; // rows at 720 pixels across, as the caption is drawn

// An image of the size in the display format, the kept one while its size
// stays.
ImagingImage* Kept(ImageHandle& image, int width, int height)
{
    if (!image || image->Width() != width || image->Height() != height)
        image = ImagingImage::CreateDisplay(width, height);
    return image.get();
}

void RowsOf(const ImagingImage& image, std::vector<const uint8_t*>& rows)
{
    rows.resize(size_t(image.Height()));
    for (int y = 0; y < image.Height(); ++y)
        rows[size_t(y)] = image.PixelBuffer() + size_t(y) * size_t(image.BytesPerLine());
}

bool ScaleInto(CCellScaler& scaler, const std::vector<const uint8_t*>& rows, int width, int height, int pixelBytes,
               ImagingImage& target)
{
    // The target's line length is handed over in 32-bit pixels, hence the division by 4;
    // pixelBytes describes the source, 3 for the work image and 4 for an image made here.
    return scaler.Scale(rows.data(), width, height, reinterpret_cast<uint32_t*>(target.PixelBuffer()),
                        target.BytesPerLine() / 4, target.Width(), target.Height(), target.Width(), target.Height(),
                        pixelBytes);
}

// Replaces the first occurrence of the marker by the text.
void ReplaceFirst(std::string& text, const char* marker, const std::string& by)
{
    // The 2 below is the marker's length, so a marker must have two characters. A pattern without
    // the marker stays as it is. With camera 3, "c%d_%d" becomes "c3_%d".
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
    // The old sender is destroyed before the new one is constructed; the assignment alone would
    // have both alive for a moment.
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

void CUnattendedExport::DrawCaptionBand(const CDib& first, int width, int height)
{
    // Cleared first, so that an early return leaves MakeJob with no band and the old bytes in
    // m_band unread.
    m_bandRows = 0;
    // The band grows with the width: 1440 across gives up to 60 rows, 720 gives 30, and under 24
    // the division yields 0 and there is no band.
    const int rows = std::min(height, kExportCaptionBand * width / 720);
    if (rows <= 0)
        return;
    const CTextMask& mask = m_captions.Get(first.Caption, width, rows, 1);
    if (!mask.IsValid())
        return;
    m_band.resize(size_t(width) * 3 * size_t(rows));
    uint8_t* pixel = m_band.data();
    for (int y = 0; y < rows; ++y) {
        const uint8_t* glyphs = mask.Row(y);
        for (int x = 0; x < width; ++x, pixel += 3)
            pixel[0] = pixel[1] = pixel[2] = glyphs[x] < 128 ? 0 : 255;
    }
    m_bandRows = rows;
}

bool CUnattendedExport::Thumbnail(int width, int height, std::string& jpeg)
{
    // Halved (each pixel the mean of four) while the image is at least
    // twice the size, then scaled the rest of the way: every pixel of the
    // large image counts, as in a smooth scaling.
    if (width <= 0 || height <= 0)
        return false;
    std::vector<std::pair<int, int>> sizes;
    // For a 1440 x 1152 image and a 320 x 240 thumbnail the steps are 720 x 576, 360 x 288 and
    // then 320 x 240. The size check above matters here: with both sides at zero the loop would
    // never end.
    for (int w = m_large->Width(), h = m_large->Height(); w >= 2 * width && h >= 2 * height;)
        sizes.emplace_back(w /= 2, h /= 2);
    // When nothing was halved, or the halves missed the exact size, one more step lands on it, so
    // there is at least one step.
    if (sizes.empty() || sizes.back() != std::pair{width, height})
        sizes.emplace_back(width, height);
    m_thumbnailSteps.resize(sizes.size());
    const ImagingImage* source = m_large.get();
    for (size_t i = 0; i < sizes.size(); ++i) {
        SStep& step = m_thumbnailSteps[i];
        ImagingImage* target = Kept(step.image, sizes[i].first, sizes[i].second);
        RowsOf(*source, m_rows);
        if (!target || !ScaleInto(step.scaler, m_rows, source->Width(), source->Height(), 4, *target))
            return false;
        source = target;
    }
    return source->EncodeJpeg(jpeg);
}

std::unique_ptr<SFileData> CUnattendedExport::MakeJob(const CDib& first, bool fieldImage, const ImagingImage& copy)
{
    const SImageSaveOptions& options = m_saveOptions;
    if (copy.Width() <= 0 || copy.Height() <= 0 || copy.BitsPerPixel() != 24 ||
        (!options.prename.empty() && !IsPlainFileNamePart(options.prename)))
        return nullptr;
    // A field is doubled in height by repeating its rows, the caption band
    // goes under the picture, and the crop is a window onto those rows: the
    // large image is scaled once from rows of the copy and of the band,
    // without the doubled picture being made.
    const int factor = fieldImage ? 2 : 1;
    const int width = copy.Width();
    const int height = copy.Height() * factor;
    DrawCaptionBand(first, width, height);

    // The crop is held inside the image, leaving at least one pixel.
    const int left = std::clamp(options.cropLeft, 0, width - 1);
    const int top = std::clamp(options.cropTop, 0, height - 1);
    // At 720 across, cropLeft 10 and cropRight 20 give columns 10 to 699, both included; a
    // cropRight of 800 would give -81 and is held at column 10. Negative margins count as 0.
    const int right = std::clamp(width - 1 - std::max(0, options.cropRight), left, width - 1);
    const int bottom = std::clamp(height - 1 - std::max(0, options.cropBottom), top, height - 1);
    // The band takes the place of the lowest rows and adds none: a 720 x 288 field counts as 576
    // rows, the band starts at 546, and row 545 comes from copy row 272.
    const int bandTop = height - m_bandRows;
    m_rows.resize(size_t(bottom - top + 1));
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* row = y >= bandTop ? m_band.data() + size_t(y - bandTop) * size_t(width) * 3
                                          : copy.PixelBuffer() + size_t(y / factor) * size_t(copy.BytesPerLine());
        m_rows[size_t(y - top)] = row + size_t(left) * 3;
    }

    ImagingImage* large = Kept(m_large, options.scaleWidth, options.scaleHeight);
    auto job = std::make_unique<SFileData>();
    if (!large || !ScaleInto(m_largeScaler, m_rows, right - left + 1, bottom - top + 1, 3, *large) ||
        !large->EncodeJpeg(job->data[0]))
        return nullptr;
    // The thumbnail is made from m_large, so it has to follow the scaling above. One that fails
    // leaves an empty entry and the job still goes out.
    if (options.thumbWidth != 0 && options.thumbHeight != 0 &&
        !Thumbnail(options.thumbWidth, options.thumbHeight, job->data[1]))
        job->data[1].clear();
    job->data[2] = first.Time.Format("%Y-%m-%d,%H:%M:%S");
    // The closing zero is part of the data, so a four-digit year makes 20 bytes.
    job->data[2].push_back('\0');

    const std::string stem = options.prename + "_" + std::to_string(first.Camera);
    job->names[0] = stem + "_large.jpg";
    job->names[1] = stem + "_thumb.jpg";
    job->names[2] = stem + "_ts.txt";
    job->camera = first.Camera;
    return job;
}
