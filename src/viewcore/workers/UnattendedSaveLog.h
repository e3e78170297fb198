#pragma once

#include "platform/DateTime.h"

#include <string>

// The program's log of the saves an unattended session makes ("/Save:" and
// the export's "/SaveCT:" names): nobody watches its status bar, so each
// save that fails is logged (the log counts a line that comes again word for
// word), and the first save that succeeds after failures is logged as the
// recovery, with how many failed since when. Interface thread only.
class CUnattendedSaveLog {
public:
    void Failed(const std::string& path, const std::string& reason);
    void Saved(const std::string& path);
    // The saves that failed since the last one that succeeded.
    int Failures() const { return m_failures; }

private:
    int m_failures = 0;
    CDateTime m_since; // when the first of them failed
};
