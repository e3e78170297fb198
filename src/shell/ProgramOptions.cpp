/*
 * Turns the command line, or a parameter file that stands in for it, into option values, and
 * builds the help and version texts. ParseProgramOptions has EffectiveOptionText choose the text,
 * SplitOptionTokens cut it into tokens, and GetOptionList pick the tokens that start with a key.
 * The keys come from the string table, for the parser and the help alike. CommandLineInformation
 * stands apart from this path and looks at the separate arguments.
 */
#include "shell/ProgramOptions.h"

#include "framework/StringTable.h"
#include "platform/WholeFile.h"
#include "shell/AboutDlg.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

std::vector<std::string> SplitOptionTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    // Tells an empty quoted token from no token at all: a pair of quotes with nothing between them
    // yields one empty token, while a run of blanks yields none.
    bool inToken = false;
    bool quoted = false;
    for (char c : text) {
        // A quote may stand anywhere in a token, so /User:"Ann Lee" becomes the single token
        // /User:Ann Lee.
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
            continue;
        }
        token.push_back(c);
        inToken = true;
    }
    // The last token has no blank after it to end it. One whose quote was left open ends here too,
    // with the blanks it took in.
    if (inToken)
        tokens.push_back(token);
    return tokens;
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty())
            text += ' ';
        // SplitOptionTokens undoes this quoting. Without it an argument with a blank would come
        // back as two tokens, and an empty one would vanish.
        if (argument.find_first_of(" \t") != std::string::npos || argument.empty())
            text += '"' + argument + '"';
        else
            text += argument;
    }
    return text;
}

bool GetOptionList(const std::vector<std::string>& tokens, const std::string& key, std::vector<std::string>& values)
{
    values.clear();
    // Every token starts with an empty key, so without this check all tokens would come back whole
    // as values.
    if (key.empty())
        return false;
    // The key must match in case as well. A token that is nothing but the key counts as found and
    // adds an empty value, so a true result does not mean there is text in it.
    for (const std::string& token : tokens)
        if (token.compare(0, key.size(), key) == 0)
            values.push_back(token.substr(key.size()));
    return !values.empty();
}

bool GetOptionList(const std::string& text, const std::string& key, std::vector<std::string>& values)
{
    return GetOptionList(SplitOptionTokens(text), key, values);
}

bool GetOption(const std::string& text, const std::string& key, std::string& value)
{
    std::vector<std::string> values;
    value.clear();
    if (!GetOptionList(text, key, values))
        return false;
    value = values.front();
    return true;
}

void OptionSize(const std::string& text, int& width, int& height)
{
    width = OptionNumber(text);
    // For "640*480" the star is at 3 and the height is read from "480". The search starts at 1, so
    // a star in first place does not count as the separator. Without a separator the height is 0,
    // which clears the width below too.
    const size_t star = text.find('*', 1);
    height = star == std::string::npos ? 0 : OptionNumber(text.substr(star + 1));
    if (width <= 0 || height <= 0)
        width = height = 0;
}

std::string EffectiveOptionText(const std::string& text, std::string* problem, std::string* notice)
{
    if (problem)
        problem->clear();
    if (notice)
        notice->clear();
    std::string path;
    if (!GetOption(text, LoadString(IDS_OPT_PARAM_FILE), path))
        return text;
    std::string bytes;
    const SFileRead read = ReadRegularFile(path, kMaxParamFileBytes, bytes);
    // A file that cannot be opened is only worth a notice. The other failures go through refuse
    // and are reported as a problem, but the command line stays in force in both cases.
    if (read.result == SFileRead::EResult::CannotOpen) {
        if (notice)
            *notice = "The parameter file " + path + " is not used: " + read.reason +
                      ". The options of the command line are used.";
        return text;
    }
    const auto refuse = [&](const std::string& why) {
        if (problem)
            *problem = "The parameter file " + path + " is not used: " + why;
        return text;
    };
    if (read.result != SFileRead::EResult::Read)
        return refuse(read.reason + ".");
    // The file may hold passwords.
    if ((read.mode & (S_IRWXG | S_IRWXO)) != 0) {
        // The mask drops the file type bits, so a regular file's 0100644 is shown as 0644. At most
        // four octal digits and the closing null remain, which fit the buffer.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", read.mode & 07777u);
        return refuse("its mode is " + std::string(mode) +
                      ", so others than its owner may read or change it, and it may hold passwords. "
                      "\"chmod 600 " +
                      path + "\" mends that.");
    }
    std::string joined;
    std::string line;
    // The blank keeps the last option of one line apart from the first of the next: "/User:ann"
    // and "/Site:Dock" join to "/User:ann /Site:Dock ".
    for (size_t at = 0; NextTextLine(bytes, at, line);)
        joined += line + ' ';
    // The joined lines replace the command line entirely, so options given beside the parameter
    // file are not merged in. The result is not examined again, so a parameter file named inside
    // the file is not opened.
    return joined.empty() ? text : joined;
}

bool ParseProgramOptions(const std::string& commandLine, SProgramOptions& options)
{
    // Clears what an earlier call left, so a reused object holds only values from this text.
    options = SProgramOptions();
    std::string problem, notice;
    const std::vector<std::string> tokens = SplitOptionTokens(EffectiveOptionText(commandLine, &problem, &notice));
    // The text is split once; each key then looks at the tokens.
    const auto find = [&tokens](unsigned id, std::vector<std::string>& values) {
        return GetOptionList(tokens, LoadString(id), values);
    };
    std::vector<std::string> values;
    // The values vector is shared by the calls, which works because GetOptionList clears it first.
    // A bare key returns true with an empty value, so "/User:" alone passes the check below.
    const auto read = [&](unsigned id, std::string& value) {
        value = find(id, values) ? values.front() : std::string();
        return !values.empty();
    };
    if (!read(IDS_OPT_USER, options.user)) {
        options = SProgramOptions();
        // The reset above empties these texts, so they are set after it. The caller can then still
        // tell the operator why a named file was not used, even though no user was found.
        options.problem = problem;
        options.notice = notice;
        return false;
    }
    options.problem = problem;
    options.notice = notice;
    // From here on the result of read is dropped: a missing option and one with an empty value
    // both leave an empty text.
    read(IDS_OPT_PASSWORD, options.password);
    read(IDS_OPT_CUSTOMER, options.customer);
    read(IDS_OPT_SITE, options.site);
    read(IDS_OPT_CAMERA, options.camera);
    read(IDS_OPT_VIEW, options.view);
    read(IDS_OPT_SAVE, options.save);
    read(IDS_OPT_RECONNECT, options.reconnect);
    read(IDS_OPT_CONNECTION, options.connection);
    read(IDS_OPT_CROP_LEFT, options.cropLeft);
    read(IDS_OPT_CROP_RIGHT, options.cropRight);
    read(IDS_OPT_CROP_TOP, options.cropTop);
    read(IDS_OPT_CROP_BOTTOM, options.cropBottom);
    read(IDS_OPT_SCALE, options.scale);
    read(IDS_OPT_THUMB, options.thumb);
    read(IDS_OPT_PRENAME, options.prename);
    // Uses find rather than read because this option may repeat. All its addresses are kept in the
    // order given, where read takes just the first value.
    find(IDS_OPT_FTP_ADDRESS, options.ftpAddresses);
    read(IDS_OPT_FTP_FOLDER, options.ftpFolder);
    read(IDS_OPT_FTP_USER, options.ftpUser);
    read(IDS_OPT_FTP_PASSWORD, options.ftpPassword);
    read(IDS_OPT_SAVE_CT, options.saveCT);
    read(IDS_OPT_JPEG_QUALITY, options.jpegQuality);
    read(IDS_OPT_MAX_CONN_TIME, options.maxConnTime);
    read(IDS_OPT_RECONNECT_TIME, options.reconnectTime);
    read(IDS_OPT_HIST_START, options.histStart);
    read(IDS_OPT_HIST_END, options.histEnd);
    read(IDS_OPT_LIMIT_CAM_VIEW, options.limitCamView);
    return true;
}

std::string CommandLineHelp()
{
    // A row names its key by string table id, so the help prints the same spelling that
    // ParseProgramOptions looks for. An option added there needs a row here to appear in the help.
    struct SLine {
        unsigned key;
        const char* value;
        const char* meaning;
    };
    // In the order an operator meets them: the log-on, the session, the
    // saved images and their upload.
    static const SLine lines[] = {
        {IDS_OPT_PARAM_FILE, "FILE", "read the options from FILE (only its owner may read it) instead"},
        {IDS_OPT_USER, "NAME", "log on as NAME; without it no other option is used"},
        {IDS_OPT_PASSWORD, "TEXT", "the password of that user"},
        {IDS_OPT_CUSTOMER, "NAME", "connect to a site of this customer after the log-on"},
        {IDS_OPT_SITE, "NAME", "the site of the site list to connect to"},
        {IDS_OPT_CAMERA, "NAME", "the camera whose live images are shown"},
        {IDS_OPT_VIEW, "N", "the layout: 1, 4, 9 or 12 panes"},
        {IDS_OPT_RECONNECT, "1", "connect again whenever the connection ends"},
        {IDS_OPT_RECONNECT_TIME, "SECONDS", "wait this long before connecting again"},
        {IDS_OPT_MAX_CONN_TIME, "SECONDS", "with /Reconnect:1, end a connection older than this"},
        {IDS_OPT_CONNECTION, "NAME", "the dial-up entry to dial (default \"Linux\")"},
        {IDS_OPT_HIST_START, "TIME", "start of the history fetched after connecting"},
        {IDS_OPT_HIST_END, "TIME", "end of that history"},
        {IDS_OPT_LIMIT_CAM_VIEW, "N", "offer at most N cameras a channel to a user who may not edit configurations"},
        {IDS_OPT_SAVE, "FILE", "save every image shown to FILE (.jpg JPEG, .mwf movie, else bitmap)"},
        {IDS_OPT_SAVE_CT, "PATTERN", "also save each exported image as PATTERN (%d the camera, %s the time)"},
        {IDS_OPT_SCALE, "W*H", "export every live image scaled to W by H pixels"},
        {IDS_OPT_THUMB, "W*H", "with a thumbnail of W by H pixels"},
        {IDS_OPT_CROP_LEFT, "PIXELS", "crop the exported image on the left"},
        {IDS_OPT_CROP_RIGHT, "PIXELS", "crop it on the right"},
        {IDS_OPT_CROP_TOP, "PIXELS", "crop it at the top"},
        {IDS_OPT_CROP_BOTTOM, "PIXELS", "crop it at the bottom"},
        {IDS_OPT_JPEG_QUALITY, "0-100", "the JPEG quality of the exported images"},
        {IDS_OPT_PRENAME, "PREFIX", "the exported files' names: PREFIX_<camera>_large.jpg ..."},
        {IDS_OPT_FTP_ADDRESS, "HOST", "upload the exported files to this FTP server (may repeat)"},
        {IDS_OPT_FTP_FOLDER, "FOLDER", "the folder on the FTP servers (%d the camera)"},
        {IDS_OPT_FTP_USER, "NAME", "the FTP user"},
        {IDS_OPT_FTP_PASSWORD, "TEXT", "the FTP password"},
    };
    std::string text = "Usage: kelmview [OPTION]... [FILE.kvf]\n"
                       "The desktop client of remote video-surveillance units. A value runs to the next blank;\n"
                       "double quotes hold blanks.\n\n";
    const auto line = [&text](const std::string& left, const char* meaning) {
        // Pads the left part to 26 characters so that the meanings line up: "--version" has 9 and
        // gets 17 blanks. A left part of 26 or more still gets one blank to keep it apart from its
        // meaning.
        text += "  " + left + std::string(left.size() < 26 ? 26 - left.size() : 1, ' ') + meaning + "\n";
    };
    for (const SLine& entry : lines)
        line(LoadString(entry.key) + entry.value, entry.meaning);
    line("FILE.kvf", "a document to open");
    line("-h, --help", "print this help and exit");
    line("--version", "print the name and version and exit");
    text += "\nEnvironment:\n";
    line("KELMVIEW_HOME", "the data folder (site list, users, settings, log) instead of ~/.local/share/kelmview");
    line("KELMVIEW_BIND_ADDRESS", "the local address the units' links bind to");
    line("KELMVIEW_TIMEOUT_PERCENT", "1 to 100: shortens the long waits");
    return text;
}

std::optional<std::string> CommandLineInformation(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        // Only a whole argument matches, so a value such as /User:--help does not bring up the
        // help.
        if (argument == "--help" || argument == "-h")
            return CommandLineHelp();
        if (argument == "--version")
            return VersionLine(ProgramVersionInfo(), "kelmview", "Linux") + "\n";
    }
    return std::nullopt;
}
