#pragma once

#include "config/ConfigPageSet.h"

class CConfigBase;
class CMainFrame;

// The page of a kind, new and not yet initialised.
CConfigBase* CreateConfigPage(EConfigPage page, CMainFrame& frame);
