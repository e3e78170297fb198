/*
 * Works out where data, settings and log live from environment variables, and moves paths of the
 * Windows program under the data root. KELMVIEW_HOME overrides the XDG folders in each lookup, and
 * nothing is cached, so a changed variable counts from the next call.
 */
#include "platform/DataRoot.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value ? std::string(value) : fallback;
}

std::string Home()
{
    return EnvOr("HOME", "/tmp");
}

// True when text is the folder prefix itself or begins with it and a separator.
bool StartsWithFolder(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only text has its slashes turned, so prefix must be spelled with back-slashes.
        const char a = text[i] == '/' ? '\\' : text[i];
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    // The separator test keeps "C:\KelmViewer" from matching "C:\KelmView".
    return text.size() == prefix.size() || text[prefix.size()] == '\\' || text[prefix.size()] == '/';
}

} // namespace

std::string DataRoot()
{
    if (const char* home = std::getenv("KELMVIEW_HOME"); home && *home)
        return home;
    return EnvOr("XDG_DATA_HOME", Home() + "/.local/share") + "/kelmview";
}

std::string ProgramFolder()
{
    return DataRoot();
}

std::string RegistryFilePath()
{
    if (const char* home = std::getenv("KELMVIEW_HOME"); home && *home)
        return std::string(home) + "/registry.ini";
    return EnvOr("XDG_CONFIG_HOME", Home() + "/.config") + "/kelmview/registry.ini";
}

std::string LogFilePath()
{
    if (const char* home = std::getenv("KELMVIEW_HOME"); home && *home)
        return std::string(home) + "/kelmview.log";
    return EnvOr("XDG_STATE_HOME", Home() + "/.local/state") + "/kelmview/kelmview.log";
}

std::string MapWindowsPath(const std::string& path)
{
    std::string rest;
    // The two known folders keep their name without the drive: 11 is the length of "C:\KelmView",
    // so "c:/kelmview/a.txt" becomes "/KelmView/a.txt" under the root. Other drive paths just lose
    // their two-character drive.
    if (StartsWithFolder(path, "C:\\KelmView"))
        rest = "/KelmView" + path.substr(11);
    else if (StartsWithFolder(path, "C:\\Tumbix"))
        rest = "/Tumbix" + path.substr(9);
    else if (path.size() >= 2 && path[1] == ':')
        rest = path.substr(2);
    else if (!path.empty() && path[0] == '\\')
        rest = path; // relative to the program's folder
    else
        return path;
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    // A drive-relative path ("C:name") still lands inside the root.
    if (!rest.empty() && rest[0] != '/')
        rest.insert(0, "/");
    return DataRoot() + rest;
}

bool MakeFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // create_directories also returns false for a folder that was there already, so the outcome is
    // judged by what exists now.
    return std::filesystem::is_directory(path, error);
}
