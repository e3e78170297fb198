#pragma once

class CKVFormView;
class CMainFrame;

// The forms of this library for the frame's form factory: the automation
// view for form 156; null for any other form.
CKVFormView* CreateAutomationForm(CMainFrame& frame, unsigned form);
