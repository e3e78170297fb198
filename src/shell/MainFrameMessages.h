#pragma once

// Names of the registered messages the frame sends to itself and posts to
// its views.
inline constexpr const char* kCreateProgressBarMessage = "KelmViewMainFrameCreateProgressBar";
inline constexpr const char* kDestroyProgressBarMessage = "KelmViewMainFrameDestroyProgressBar";
inline constexpr const char* kUpdateButtonsMessage = "KelmViewMainFrameUpdateButtons";
