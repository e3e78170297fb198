#pragma once

#include <QString>

#include <string>

// The interface's boundary with the core: core texts are Windows-1252 bytes
// as they stand in files and on the wire. Characters that code page lacks
// become "?".
QString FromCore(const std::string& bytes);
std::string ToCore(const QString& text);

// File names are bytes of the file system, not texts of the unit's code page.
QString PathText(const std::string& path);
std::string PathBytes(const QString& path);
