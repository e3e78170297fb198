/*
 * Points KELMVIEW_HOME at a fresh temporary folder, then restores the variable and deletes the
 * folder.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TempHome::TempHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmview-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
    if (const char* previous = std::getenv("KELMVIEW_HOME")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    setenv("KELMVIEW_HOME", m_path.c_str(), 1);
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        setenv("KELMVIEW_HOME", m_previous.c_str(), 1);
    else
        unsetenv("KELMVIEW_HOME");
    // With an error code remove_all reports failure without throwing from the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}
