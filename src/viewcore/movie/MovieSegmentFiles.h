#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

// The segment files beside a movie file, as a save finds and numbers them.

// The numbers of the segment files "<name>_<n>.mwe" beside a movie file, and
// those of the temporary files of segment files (".<name>_<n>.mwe.XXXXXX").
bool ScanSegmentFiles(const std::string& moviePath, std::set<int>& parts, std::set<int>& temporaries);
// count consecutive file numbers from 1 up that no existing file uses.
std::vector<int> FreshSegmentNumbers(const std::set<int>& taken, size_t count);
