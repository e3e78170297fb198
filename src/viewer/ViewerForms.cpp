#include "viewer/ViewerForms.h"

#include "framework/CommandIds.h"
#include "viewer/MainView.h"
#include "viewer/RequestHistory.h"

CKVFormView* CreateViewerForm(CMainFrame& frame, unsigned form)
{
    // Made here, the history request form has no target view: its OK only
    // closes it.
    if (form == IDD_REQUEST_HISTORY)
        return new CRequestHistory(frame);
    if (form != IDD_MAIN_VIEW)
        return nullptr;
    return new CMainView(frame);
}
