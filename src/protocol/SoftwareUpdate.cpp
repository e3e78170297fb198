/*
 * Takes a unit through update mode, upload, installation and back out, reporting to the sink after
 * each block and each status query. The flag ok carries the outcome from stage to stage: a failed
 * or cancelled upload skips the installation but still reaches the call that leaves update mode. A
 * cancel is honoured until the unit reports that it is writing.
 */
#include "protocol/SoftwareUpdate.h"

#include "protocol/CommandProcessor.h"

#include <cstdio>
#include <fstream>

namespace {

bool WritingState(int state)
{
    return state >= 8 && state <= 10;
}

} // namespace

bool CSoftwareUpdate::Run(CCommandProcessor& processor, bool windowsCE, const std::string& package,
                          const ProgressSink& progress, const std::atomic<bool>& cancel, std::string& message)
{
    message.clear();
    // Only units running Windows CE say where a package goes; any other
    // would be sent a package to a path that means nothing to it.
    if (!windowsCE) {
        message = "Software update is only possible for units running Windows CE.";
        return false;
    }
    if (!processor.SetUpdateMode(1)) {
        message = "The unit did not enter update mode.";
        return false;
    }

    bool ok = false;
    std::ifstream file;
    if (!processor.StartSendFile(package, kRemotePath, file)) {
        message = "The update could not be sent to the unit.";
    } else {
        std::ifstream::pos_type end;
        {
            // Measured through a second stream so that the read position of the one being sent
            // stays put; a failed open gives -1 and so a total of 0.
            std::ifstream size(package, std::ios::binary | std::ios::ate);
            end = size.tellg();
        }
        Progress step;
        step.total = end < 0 ? 0 : static_cast<uint64_t>(end);
        bool done = false;
        ok = true;
        while (!done && ok) {
            ok = processor.SendFileBlock(file, done, cancel);
            step.position = processor.UploadPosition();
            if (progress)
                progress(step);
        }
        // Tested before ok, so that a send that failed because of the cancel is reported as a
        // cancel.
        if (cancel) {
            ok = false;
            message = "The update was cancelled.";
        } else if (!ok) {
            message = "The update could not be sent to the unit.";
        }
    }

    if (ok && !processor.StartApplyUpdate(kRemotePath)) {
        ok = false;
        message = "The unit did not start the installation.";
    }
    if (ok) {
        Progress step;
        step.installing = true;
        bool done = false;
        bool writing = false;
        while (!done && ok) {
            int state = 0;
            // Once the unit writes its flash, stopping half way would leave
            // it broken, so a cancel is no longer passed on.
            ok = processor.GetApplyUpdateStatus(state, step.position, step.total, done, cancel && !writing);
            // Stays true once set: if state 8 is followed by 11, the text becomes "Status = 11"
            // but the step remains not cancellable.
            writing = writing || WritingState(state);
            char text[32];
            if (state == 0 || WritingState(state))
                std::snprintf(text, sizeof text, "Copying update");
            else
                std::snprintf(text, sizeof text, "Status = %d", state);
            step.text = text;
            step.cancellable = !writing;
            if (progress)
                progress(step);
        }
        if (cancel && !writing) {
            ok = false;
            message = "The update was cancelled.";
        } else if (!ok) {
            message = "The installation of the update failed.";
        }
    }
    // Reached on success, failure and cancel alike once update mode was entered; its own result
    // does not change ok.
    processor.SetUpdateMode(0);
    return ok;
}
