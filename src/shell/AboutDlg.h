#pragma once

#include <QDialog>

#include <optional>
#include <string>

// The version information the program carries; either field may be missing.
struct SVersionInfo {
    std::optional<std::string> productName;
    std::optional<std::string> productVersion; // "major, minor, build, revision"
};

// "V2.1", "V2.1.3" or "V2.1.1.5" from the version parts.
std::string FormatProductVersion(const std::string& parts);
// The About box's line: product name (the program's file name when the
// information has none) and version, then the edition in parentheses; empty
// without version information or without a product version.
std::string VersionLine(const std::optional<SVersionInfo>& info, const std::string& programName,
                        const std::string& edition);
// The version information built into this program.
SVersionInfo ProgramVersionInfo();

// The About box: icon, version line, a line of fixed text and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    const QString& VersionText() const { return m_version; }

private:
    QString m_version;
};
