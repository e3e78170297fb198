#pragma once

class CDateTime;

// Milliseconds from the time stamp (t1, ms1) to (t2, ms2): t1 and t2 hold
// whole seconds, ms1 and ms2 the milliseconds within them. Negative when the
// second stamp is the earlier one. Movie playback paces its frames with it.
int MillisecondsBetween(const CDateTime& t1, int ms1, const CDateTime& t2, int ms2);
