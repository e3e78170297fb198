// The main view's writing of AVI frames during an export.
#include "viewcore/workers/MainViewCore.h"

#include "platform/MessagePump.h"

// Passes the fields to the AVI export and, if it reports progress, updates the progress control
// and pumps messages; an empty text leaves the control's text alone.
void CMainViewCore::OnWorkImageFilled(const CDib& first, const CDib* second, ImagingImage&)
{
    const std::optional<SAVIProgress> progress =
        m_aviExport.WriteFrame(first, second, &m_extraData, m_frame.FlipVideo(), m_nFrame.load());
    if (!progress)
        return;
    if (!progress->text.empty())
        m_frame.SetProgressText(progress->text);
    m_frame.SetProgress(progress->range, progress->position);
    PumpMessages();
}
