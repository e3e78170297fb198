/*
 * Appends text to a log file at a fixed Windows path that is mapped first.
 */
#include "controls/TumbixLog.h"

#include "platform/DataRoot.h"

#include <filesystem>

CTumbixLog::CTumbixLog()
    : m_path(MapWindowsPath("C:\\Tumbix\\Tumbix.log"))
{
}

bool CTumbixLog::Open()
{
    // Opening the stream can create the file but not its folders.
    MakeFolders(std::filesystem::path(m_path).parent_path().string());
    m_file.open(m_path, std::ios::app | std::ios::binary);
    return m_file.is_open();
}

void CTumbixLog::WriteLine(const std::string& text)
{
    if (!m_file.is_open())
        return;
    m_file << text;
    m_file.flush();
}
