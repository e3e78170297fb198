#pragma once

class CKVFormView;
class CMainFrame;

// The forms of this library for the frame's form factory: the configuration
// editor for form 138; null for any other form.
CKVFormView* CreateConfigForm(CMainFrame& frame, unsigned form);
