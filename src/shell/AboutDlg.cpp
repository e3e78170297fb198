/*
 * Builds the About box and the version text it shows. The constructor passes the built-in version
 * information and the executable's file name to VersionLine, which has FormatProductVersion
 * shorten the version number. The finished line is kept in m_version, which both the label and
 * VersionText use.
 */
#include "shell/AboutDlg.h"

#include "framework/TextCodec.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>

#include <cstdlib>
#include <vector>

std::string FormatProductVersion(const std::string& parts)
{
    std::vector<int> numbers;
    size_t start = 0;
    for (;;) {
        const size_t comma = parts.find(", ", start);
        // After the last separator comma is npos, so the length runs past the end and substr takes
        // the rest. Empty text still adds one 0, so numbers[0] always exists.
        numbers.push_back(std::atoi(parts.substr(start, comma - start).c_str()));
        if (comma == std::string::npos)
            break;
        start = comma + 2;
    }
    const int major = numbers[0];
    const int minor = numbers.size() > 1 ? numbers[1] : 0;
    char text[64];
    if (numbers.size() >= 4 && numbers[3] != 0)
        std::snprintf(text, sizeof text, "V%d.%d.%d.%d", major, minor, numbers[2], numbers[3]);
    else if (numbers.size() >= 3 && numbers[2] != 0)
        std::snprintf(text, sizeof text, "V%d.%d.%d", major, minor, numbers[2]);
    else
        std::snprintf(text, sizeof text, "V%d.%d", major, minor);
    return text;
}

std::string VersionLine(const std::optional<SVersionInfo>& info, const std::string& programName,
                        const std::string& edition)
{
    if (!info || !info->productVersion)
        return std::string();
    const std::string name = info->productName ? *info->productName : programName;
    return name + " " + FormatProductVersion(*info->productVersion) + " (" + edition + ")";
}

SVersionInfo ProgramVersionInfo()
{
    return SVersionInfo{std::string(KV_PRODUCT_NAME), std::string(KV_PRODUCT_VERSION)};
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About KelmView"));
    const std::string program = ToCore(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    m_version = FromCore(VersionLine(ProgramVersionInfo(), program, "Linux"));

    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                                                        : QApplication::windowIcon().pixmap(32, 32));
    // The icon spans two rows, beside the version line and the fixed text; the buttons take the
    // whole third row.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    auto* version = new QLabel(m_version, this);
    version->setObjectName("versionLine");
    layout->addWidget(version, 0, 1);
    layout->addWidget(new QLabel(tr("Desktop client for remote video-surveillance units"), this), 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 2, 0, 1, 2);
}
