#pragma once

#include <fstream>
#include <string>

// The log file object behind the application's log writer. It writes a line
// only while its file is open; the program never opens it, so by default it
// writes nothing.
class CTumbixLog {
public:
    CTumbixLog();

    const std::string& Path() const { return m_path; }
    bool Open();
    bool IsOpen() const { return m_file.is_open(); }
    void WriteLine(const std::string& text);

private:
    std::string m_path;
    std::ofstream m_file;
};
