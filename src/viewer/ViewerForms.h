#pragma once

class CKVFormView;
class CMainFrame;

// The forms the viewer supplies to the frame's form factory: the main view
// for form 101; null for the forms it does not make.
CKVFormView* CreateViewerForm(CMainFrame& frame, unsigned form);
