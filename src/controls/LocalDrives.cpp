/*
 * Lists mounted folders as drives and finds the one a folder lies on. LocalDrives asks the
 * installed source or else the system, drops repeated roots and adds "/" when it is absent;
 * DriveOfFolder searches that fresh list on each call.
 */
#include "controls/LocalDrives.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

DriveSource g_source;

std::vector<SDrive> MountedVolumes()
{
    std::vector<SDrive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Files mounted over files (as in containers) are no drives.
        if (!volume.isValid() || !QFileInfo(volume.rootPath()).isDir())
            continue;
        drives.push_back({volume.rootPath(), volume.name()});
    }
    return drives;
}

bool InsideFolder(const QString& folder, const QString& root)
{
    // The added "/" keeps "/mnt/data2" from counting as inside "/mnt/data".
    return root == QStringLiteral("/") || folder == root || folder.startsWith(root + u'/');
}

} // namespace

void InstallDriveSource(DriveSource source)
{
    g_source = std::move(source);
}

std::vector<SDrive> LocalDrives()
{
    std::vector<SDrive> listed = g_source ? g_source() : MountedVolumes();
    std::vector<SDrive> drives;
    bool haveRoot = false;
    for (SDrive& drive : listed) {
        bool known = false;
        // The first entry for a root wins, together with its volume name.
        for (const SDrive& kept : drives)
            known = known || kept.root == drive.root;
        if (known)
            continue;
        haveRoot = haveRoot || drive.root == QStringLiteral("/");
        drives.push_back(std::move(drive));
    }
    if (!haveRoot)
        drives.insert(drives.begin(), SDrive{QStringLiteral("/"), QString()});
    return drives;
}

QString DriveOfFolder(const QString& folder)
{
    QString best = QStringLiteral("/");
    // Roots that hold the same folder are nested, so the longest is the deepest: for "/mnt/usb/a",
    // "/mnt/usb" with 8 characters beats "/mnt" with 4.
    for (const SDrive& drive : LocalDrives())
        if (InsideFolder(folder, drive.root) && drive.root.size() > best.size())
            best = drive.root;
    return best;
}

QString JoinFolder(const QString& base, const QString& name)
{
    return base.endsWith(u'/') ? base + name : base + u'/' + name;
}

bool CurrentFolder(QString& folder, QString& error)
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE only means the buffer is too short, so it doubles from 4096 to 8192 and on; other
        // errors end the search.
        if (errno != ERANGE) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
    folder = QString::fromLocal8Bit(buffer.data());
    return true;
}
