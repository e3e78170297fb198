#pragma once

#include "site/settings/OptionNumber.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The program's own command-line options. The option text is split into
// tokens at blanks, with double quotes grouping blanks into a token (the
// quotes themselves are dropped); a key counts only at the start of a token,
// and its value is the rest of that token.

std::vector<std::string> SplitOptionTokens(const std::string& text);
// Joins arguments into an option text, quoting those that hold blanks.
std::string JoinArguments(const std::vector<std::string>& arguments);

// The value of the first token that starts with the key; false without one
// (the value is then empty).
bool GetOption(const std::string& text, const std::string& key, std::string& value);
// The values of every token that starts with the key; false without one.
bool GetOptionList(const std::string& text, const std::string& key, std::vector<std::string>& values);
// The same over tokens already split.
bool GetOptionList(const std::vector<std::string>& tokens, const std::string& key, std::vector<std::string>& values);

// "width*height": both 0 unless both are above 0.
void OptionSize(const std::string& text, int& width, int& height);

struct SProgramOptions {
    // Handed to CMainFrame::SetCommandLineOptions, in this order.
    std::string user, password, customer, site, camera, view, save, reconnect, connection, reconnectTime, maxConnTime,
        histStart, histEnd, limitCamView;
    // Handed to CMainFrame::SetImageSaveOptions, as texts.
    std::string cropLeft, cropRight, cropTop, cropBottom, scale, thumb, prename, saveCT, jpegQuality;
    // Handed to CMainFrame::SetFtpOptions.
    std::vector<std::string> ftpAddresses;
    std::string ftpFolder, ftpUser, ftpPassword;
    // Why the parameter file named was not used, for the operator; empty
    // when it was, or when none was named or it could not be opened.
    std::string problem;
    // That the parameter file named could not be opened (it is missing, or
    // a link to nothing), so the command line itself was used; empty else.
    std::string notice;
};

// The most a parameter file may hold: it stands for a command line.
inline constexpr size_t kMaxParamFileBytes = 1 << 20;

// The option text after "/ParamFile:" is applied: the lines of the named file
// joined, each followed by a blank, when it opens, is not empty and only its
// owner may read or change it (it may hold the passwords that would
// otherwise show in the process list); the text itself otherwise. A file
// that is there but not a regular file, is open to others or is larger
// than kMaxParamFileBytes is refused, and problem then says why; one that
// cannot be opened at all is passed over, and notice says so.
std::string EffectiveOptionText(const std::string& text, std::string* problem = nullptr, std::string* notice = nullptr);

// Reads the options from the effective text, split once. False, with nothing
// read but the problem, when it holds no "/User:".
bool ParseProgramOptions(const std::string& text, SProgramOptions& options);

// What "--help" (or "-h") and "--version" among the arguments ask the
// program to print before it starts: the options it reads, a line each, or
// its name and version. Nothing when neither is there; the first of them
// counts.
std::optional<std::string> CommandLineInformation(const std::vector<std::string>& arguments);
// The text of "--help".
std::string CommandLineHelp();
