#include "shell/ProgramOptions.h"

#include "framework/StringTable.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

std::vector<std::string> SplitOptionTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    bool inToken = false;
    bool quoted = false;
    for (char c : text) {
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
        if (argument.find_first_of(" \t") != std::string::npos || argument.empty())
            text += '"' + argument + '"';
        else
            text += argument;
    }
    return text;
}

bool GetOptionList(const std::string& text, const std::string& key, std::vector<std::string>& values)
{
    values.clear();
    if (key.empty())
        return false;
    for (const std::string& token : SplitOptionTokens(text))
        if (token.compare(0, key.size(), key) == 0)
            values.push_back(token.substr(key.size()));
    return !values.empty();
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

int OptionNumber(const std::string& text)
{
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
    if (end == start)
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void OptionSize(const std::string& text, int& width, int& height)
{
    width = OptionNumber(text);
    const size_t star = text.find('*', 1);
    height = star == std::string::npos ? 0 : OptionNumber(text.substr(star + 1));
    if (width <= 0 || height <= 0)
        width = height = 0;
}

std::string EffectiveOptionText(const std::string& text)
{
    std::string path;
    if (!GetOption(text, LoadString(IDS_OPT_PARAM_FILE), path))
        return text;
    // The file may hold passwords: one that others may read or write is
    // not used.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return text;
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        std::fprintf(stderr, "The parameter file %s is not used: others than its owner may read or change it.\n",
                     path.c_str());
        return text;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return text;
    std::string joined;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        joined += line + ' ';
    }
    return joined.empty() ? text : joined;
}

bool ParseProgramOptions(const std::string& commandLine, SProgramOptions& options)
{
    options = SProgramOptions();
    const std::string text = EffectiveOptionText(commandLine);
    if (!GetOption(text, LoadString(IDS_OPT_USER), options.user))
        return false;
    const auto read = [&text](unsigned id, std::string& value) { GetOption(text, LoadString(id), value); };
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
    GetOptionList(text, LoadString(IDS_OPT_FTP_ADDRESS), options.ftpAddresses);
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
