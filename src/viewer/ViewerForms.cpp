#include "viewer/ViewerForms.h"

#include "framework/CommandIds.h"
#include "viewcore/workers/LiveWorker.h"
#include "viewer/MainView.h"
#include "viewer/RequestHistory.h"

// The main view's workers are installed here as they come (SetWorkerProc),
// so that every main view the program makes has them.
CKVFormView* CreateViewerForm(CMainFrame& frame, unsigned form)
{
    // Made here, the history request form has no target view: its OK only
    // closes it.
    if (form == IDD_REQUEST_HISTORY)
        return new CRequestHistory(frame);
    if (form != IDD_MAIN_VIEW)
        return nullptr;
    auto* view = new CMainView(frame);
    // The unattended session's camera and layout are read at the start, on
    // the worker's thread; the view sets them before it starts the worker.
    view->Core().SetWorkerProc(EViewWorker::Live, [view](CMainViewCore&) {
        CLiveWorker(view->Core().LiveSession(),
                    SLiveStartOptions{view->Session().Unattended(), view->Session().Camera(), view->Session().View()})
            .Run();
    });
    return view;
}
