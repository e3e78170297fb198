#pragma once

#include <cstdint>

// Unit command codes that callers outside the command processor name (to ask
// the unit's version of a command, or whether it knows it).

// Reads the alarm-recording records (`CCommandProcessor::GetAlarmRecording`).
inline constexpr uint32_t kGetAlarmRecordingCommand = 0x86;
// Writes them (`CCommandProcessor::SetAlarmRecording`).
inline constexpr uint32_t kSetAlarmRecordingCommand = 0x87;
