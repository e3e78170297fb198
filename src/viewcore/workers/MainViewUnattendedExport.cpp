// The main view's unattended export of every composed image to the uploader.
#include "viewcore/workers/MainViewCore.h"

#include "viewcore/rules/FileNamePart.h"
#include "viewcore/workers/FTPSender.h"

#include <optional>

namespace {

// Replaces the first occurrence of the marker by the text.
void ReplaceFirst(std::string& text, const char* marker, const std::string& by)
{
    // A missing marker leaves the text as it is. The replacement covers exactly two characters, so
    // a marker must be two long.
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, 2, by);
}

} // namespace

// Fills only the first "%d" and the first "%s": "cam%d_%s.jpg" with camera 7 gives "cam7_",
// fourteen digits of time and ".jpg". Both inserted texts are checked before the pattern is
// touched; no name comes back if either fails.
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

std::unique_ptr<SFileData> CMainViewCore::MakeUnattendedJob(const CDib& first, const ImagingImage& copy) const
{
    return m_unattendedExport.MakeJob(first, copy, m_bFieldImage.load(), m_saveOptions);
}

void CMainViewCore::OnUnattendedCopy(const CDib& first, const ImagingImage& copy)
{
    if (!m_bScale)
        return;
    // A null job queues nothing. The saveCT branch below does not depend on the sender and only
    // notes the name; a later image overwrites it.
    if (m_pFTPSender)
        if (std::unique_ptr<SFileData> job = MakeUnattendedJob(first, copy))
            m_pFTPSender->AddJob(std::move(job), first.Camera);
    if (!m_saveOptions.saveCT.empty())
        if (std::optional<std::string> name = SaveCTFileName(m_saveOptions.saveCT, first.Camera, first.Time))
            m_strPendingSave = *name;
}
