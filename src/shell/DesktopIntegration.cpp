/*
 * Writes two small files that make the desktop open documents with this program, then refreshes
 * the caches built from them. RegisterDocumentType picks the data folder, has WriteIfChanged
 * compare and write each file, and runs a cache tool only for a file that was really rewritten, so
 * an ordinary start costs two reads.
 */
#include "shell/DesktopIntegration.h"

#include "platform/DataRoot.h"
#include "platform/WholeFile.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A variable that is set but empty counts as unset. With HOME=/home/ann and no XDG_DATA_HOME the
// result is /home/ann/.local/share; with neither it is /tmp/.local/share.
std::string UserDataFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return data;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

// A file that is missing or cannot be opened reads as empty, which WriteIfChanged then sees as
// different and writes.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Writes through a temporary file; false when the file could not be written.
// changed tells whether the contents differed.
bool WriteIfChanged(const std::string& folder, const std::string& name, const std::string& contents, bool& changed)
{
    const std::string path = folder + "/" + name;
    changed = ReadFile(path) != contents;
    if (!changed)
        return true;
    if (!MakeFolders(folder))
        return false;
    return WriteWholeFileAtomically(path, contents, 0644);
}

// Waits for the tool to end and ignores its exit status. The folder is passed as one argument
// without a shell, so spaces in it need no quoting.
void RunIfInstalled(const char* tool, const std::string& folder)
{
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (!program.isEmpty())
        QProcess::execute(program, {QString::fromStdString(folder)});
}

// A path as one argument of a desktop entry's Exec line.
std::string QuoteExec(const std::string& path)
{
    // For example /opt/a$b becomes "/opt/a\$b", quotes included.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string DocumentMimeXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-kelmview\">\n"
           "    <comment>KelmView Document</comment>\n"
           "    <glob pattern=\"*.kvf\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// The MimeType line must name the same type as DocumentMimeXml, or the entry is not tied to the
// documents. The desktop puts the opened file's path in place of %f.
std::string DesktopEntry(const std::string& programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=KelmView\n"
           "Comment=Desktop client for remote video-surveillance units\n"
           "Exec=" +
           QuoteExec(programPath) +
           " %f\n"
           "MimeType=application/x-kelmview;\n"
           "Terminal=false\n"
           "Categories=Video;Security;\n";
}

bool RegisterDocumentType(const std::string& dataFolder, const std::string& programPath)
{
    if (const char* root = std::getenv("KELMVIEW_HOME"); dataFolder.empty() && root && *root)
        return false;
    const std::string data = dataFolder.empty() ? UserDataFolder() : dataFolder;
    bool mimeChanged = false;
    bool entryChanged = false;
    // Both files are attempted whatever happens to the first; only the result combines them.
    const bool mime = WriteIfChanged(data + "/mime/packages", "kelmview.xml", DocumentMimeXml(), mimeChanged);
    const bool entry =
        WriteIfChanged(data + "/applications", "kelmview.desktop", DesktopEntry(programPath), entryChanged);
    if (mime && mimeChanged)
        RunIfInstalled("update-mime-database", data + "/mime");
    if (entry && entryChanged)
        RunIfInstalled("update-desktop-database", data + "/applications");
    return mime && entry;
}
