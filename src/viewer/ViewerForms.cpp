#include "viewer/ViewerForms.h"

#include "framework/CommandIds.h"
#include "viewer/MainView.h"
#include "viewer/RequestHistory.h"

// The main view's workers are installed here as they come (SetWorkerProc),
// so that every main view the program makes has them.
CKVFormView* CreateViewerForm(CMainFrame& frame, unsigned form)
{
    if (form == IDD_MAIN_VIEW)
        return new CMainView(frame);
    // Made here, the form has no target view: its OK only closes it.
    if (form == IDD_REQUEST_HISTORY)
        return new CRequestHistory(frame);
    return nullptr;
}
