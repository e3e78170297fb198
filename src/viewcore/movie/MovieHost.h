#pragma once

#include <string>

// What a movie asks of the window that owns it: the segment size preference
// and the status bar's progress control while a movie file is read.
class CMovieHost {
public:
    virtual ~CMovieHost() = default;

    // The LocalHistorySize preference in megabytes, read at every frame.
    virtual int LocalHistorySize() const = 0;
    // Shows the caption with a progress control in the status bar.
    virtual void BeginProgress(const std::string& caption) = 0;
    virtual void SetProgress(int range, int position) = 0;
    // Removes the progress control and clears the status text.
    virtual void EndProgress() = 0;
};
