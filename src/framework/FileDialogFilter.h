#pragma once

#include <QStringList>

#include <string>

// The name filters of a file dialog from a filter text of "description|
// patterns|" pairs ("Site List Files (*.dat)|*.dat|All Files (*.*)|*.*|"):
// each pair becomes "description (patterns)" with the patterns separated by
// blanks, and "*.*" (every file) becomes "*". A description that already
// ends in its patterns keeps only those.
QStringList FileDialogFilters(const std::string& filter);
