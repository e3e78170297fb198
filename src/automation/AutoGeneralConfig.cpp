/*
 * Writes the port list through SavePortList and clears the page's modified flag whether or not
 * that worked.
 */
#include "automation/AutoGeneralConfig.h"

#include "site/automation/AutoPortData.h"

bool SavePortList(CAutoBase& page, std::vector<SAutoTransferFailure>& failures)
{
    failures.clear();
    if (!page.Ports()) {
        // Unit -1 names no unit, so the report shows the text alone.
        failures.push_back({-1, "the unit has no port list"});
        return false;
    }
    return page.Ports()->WriteFile(failures);
}

CAutoGeneralConfig::CAutoGeneralConfig(CMainFrame& frame, QWidget* parent)
    : CAutoBase(150, QStringLiteral("General Config"), frame, parent)
{
}

bool CAutoGeneralConfig::Save()
{
    const bool saved = SavePortList(*this, Failures());
    SetModified(false);
    return saved;
}
