#pragma once

#include "config/ConfigPageSet.h"

class CConfigBase;
class CMainFrame;

// The page of a kind that the program has, new and not yet initialised;
// null for a kind it does not have yet, which the editor then leaves out.
CConfigBase* CreateConfigPage(EConfigPage page, CMainFrame& frame);
