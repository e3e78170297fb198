/*
 * Fills a combo box with the local drives and keeps the root of each as item data beside the text
 * shown. Selecting and checking a drive go by that root, so the volume name serves only display
 * and sorting. FillDrives has to run before SelectDrive can find anything.
 */
#include "controls/DriveCombo.h"

#include "controls/LocalDrives.h"
#include "framework/MessageBox.h"

#include <QDir>

#include <algorithm>

CDriveCombo::CDriveCombo(QWidget* parent)
    : QComboBox(parent)
{
}

bool CDriveCombo::FillDrives()
{
    clear();
    std::vector<SDrive> drives = LocalDrives();
    const auto text = [](const SDrive& drive) { return drive.root + u' ' + drive.volumeName; };
    std::sort(drives.begin(), drives.end(),
              [&](const SDrive& a, const SDrive& b) { return text(a).compare(text(b), Qt::CaseInsensitive) < 0; });
    for (const SDrive& drive : drives)
        addItem(text(drive), drive.root);

    QString current;
    QString error;
    // A failure here leaves the list filled and on its first entry, which Qt selects when it goes
    // into an empty combo box.
    if (!CurrentFolder(current, error)) {
        ShowMessageBox(this, error, QStringLiteral("GetLastError - GetCurrentDirectory failed"), MessageButtons::Ok,
                       MessageIcon::Error);
        return false;
    }
    SelectDrive(DriveOfFolder(current));
    return true;
}

bool CDriveCombo::IsDriveReady(int index)
{
    const QString root = Root(index);
    const QDir drive(root);
    if (drive.exists() && drive.isReadable())
        return true;
    ShowMessageBox(this, QStringLiteral("Drive %1: is not ready.").arg(root), QStringLiteral("Error"),
                   MessageButtons::Ok, MessageIcon::Warning);
    return false;
}

void CDriveCombo::SelectDrive(const QString& root)
{
    const int index = findData(root);
    // An unknown root gives -1, and passing that on would blank the box instead of keeping the
    // selection.
    if (index >= 0)
        setCurrentIndex(index);
}

QString CDriveCombo::Root(int index) const
{
    return itemData(index).toString();
}
