#pragma once

#include <string>

// Registers the document type ".kvf" for the user: a MIME type
// "application/x-kelmview" under <data>/mime/packages and a desktop entry
// under <data>/applications that opens such files with the program. <data>
// is the given folder, or the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share). A program given a data root of its own ($KELMVIEW_HOME, a
// demo's or a test's) keeps out of the user's files: without a folder given
// it registers nothing. Files already up to date are left alone; the
// desktop's caches are refreshed when a file changed and their tools are
// installed. True when both files are in place.
bool RegisterDocumentType(const std::string& dataFolder, const std::string& programPath);

std::string DocumentMimeXml();
std::string DesktopEntry(const std::string& programPath);
