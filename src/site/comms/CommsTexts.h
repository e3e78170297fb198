/*
 * Wordings shown to the user while a connection is made, kept in one place as compile-time
 * constants.
 */
#pragma once

// The connection manager's texts for the status window.
namespace CommsText {
inline constexpr const char* kProblemConnecting = "Problem establishing connection.";
inline constexpr const char* kDelaying = "Delaying before connecting";
// Used as a printf format with one int, so it must keep exactly one "%d". ConnectPellorin formats
// it into 64 characters and a longer text would be cut.
inline constexpr const char* kConnectingRelayServer = "Connecting Pellorin Server %d";
inline constexpr const char* kRelayNotConfigured = "Pellorin is not configured";
inline constexpr const char* kRelaySiteMissing = "Pellorin site does not exist";
inline constexpr const char* kDialConnecting = "Connecting";
inline constexpr const char* kDialLoggingOn = "Logging on";
inline constexpr const char* kDialLoggedOn = "Logged On";
inline constexpr const char* kDialCompleting = "Completing connection";
inline constexpr const char* kDialDisconnected = "Disconnected";
inline constexpr const char* kDialTimedOut = "The dial-up connection did not come up in time.";
} // namespace CommsText
