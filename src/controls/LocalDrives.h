#pragma once

#include <QString>

#include <functional>
#include <vector>

// The "drives" of the folder chooser: the mounted file systems, each known by
// the folder it is mounted on.
struct SDrive {
    QString root;       // absolute folder, "/" for the root file system
    QString volumeName; // may be empty
};

using DriveSource = std::function<std::vector<SDrive>()>;

// Replaces the list of mounted file systems (tests); an empty source
// restores it.
void InstallDriveSource(DriveSource source);
// The drives, the root file system always among them.
std::vector<SDrive> LocalDrives();
// The root of the drive that holds the absolute folder: the deepest drive
// root above it, "/" when no other one is.
QString DriveOfFolder(const QString& folder);
// The folder below the base, without a doubled "/".
QString JoinFolder(const QString& base, const QString& name);

// The process's current folder; on failure false with the system's text for
// the error.
bool CurrentFolder(QString& folder, QString& error);
