/*
 * Logs each failed unattended save, and reports the recovery once when a save succeeds after
 * failures.
 */
#include "viewcore/workers/UnattendedSaveLog.h"

#include "platform/AppLog.h"

void CUnattendedSaveLog::Failed(const std::string& path, const std::string& reason)
{
    // The old count is tested, so the time is taken at the first failure of a run alone.
    if (m_failures++ == 0)
        m_since = CDateTime::GetCurrentTime();
    WriteAppLog("The unattended save to " + path + " failed: " + reason + ".");
}

void CUnattendedSaveLog::Saved(const std::string& path)
{
    if (m_failures == 0)
        return;
    WriteAppLog("The unattended save to " + path + " works again, after " + std::to_string(m_failures) +
                (m_failures == 1 ? " save" : " saves") + " that failed since " + m_since.Format("%d/%m/%Y %H:%M:%S") +
                ".");
    m_failures = 0;
}
