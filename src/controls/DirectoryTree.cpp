/*
 * Shows one chain of folders from a drive's root down to the path, with the subfolders of the last
 * one below it. ShowPath rebuilds the chain from m_path, or finds a starting folder when that is
 * empty; a double-click extends or cuts the chain in place and takes the new path from the item
 * texts. Both end in FillSubfolders, which reads one level from the disk. A flag in the item data
 * tells a folder of the chain from a listed subfolder.
 */
#include "controls/DirectoryTree.h"

#include "controls/LocalDrives.h"
#include "framework/MessageBox.h"
#include "platform/DataRoot.h"

#include <QDir>
#include <QStyle>

namespace {

constexpr int OnPathRole = Qt::UserRole;

// A Windows path of the program maps into the data root; a relative one
// is taken from the current folder. Folder names are file-system names
// (UTF-8), whatever their characters.
QString AbsoluteFolder(const QString& path)
{
    const QString mapped = path.startsWith(u'/') ? path : QString::fromStdString(MapWindowsPath(path.toStdString()));
    // An absolute path is kept as it is; cleanPath then resolves the dots, as in /a/b/../c to
    // /a/c, so that the drive can be cut off as plain text.
    return QDir::cleanPath(QDir::current().absoluteFilePath(mapped));
}

} // namespace

CDirectoryTree::CDirectoryTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // With Qt's own toggling left on, a double-click would also flip the expanded state that
    // OnDoubleClicked tests and FillSubfolders sets.
    setExpandsOnDoubleClick(false);
    m_pathIcon.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Normal);
    m_pathIcon.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
    m_subfolderIcon.addPixmap(style()->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal);
    m_subfolderIcon.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &CDirectoryTree::OnDoubleClicked);
}

bool CDirectoryTree::ShowPath()
{
    clear();
    if (m_path.isEmpty()) {
        QString current;
        QString error;
        const bool known = CurrentFolder(current, error);
        // An unknown current folder stops only a tree without a drive. With the drive "/mnt/d" and
        // a current folder on another drive, the path becomes "/mnt/d".
        if (m_drive.isEmpty()) {
            if (!known) {
                ShowMessageBox(this, error, QStringLiteral("GetLastError"), MessageButtons::Ok, MessageIcon::Error);
                return false;
            }
            m_path = current;
        } else {
            // Only the drive that holds the current folder has one of its own.
            m_path = known && DriveOfFolder(current) == m_drive ? current : m_drive;
        }
    }
    m_path = AbsoluteFolder(m_path);
    m_drive = DriveOfFolder(m_path);

    auto* item = new QTreeWidgetItem(this, QStringList(m_drive));
    MarkOnPath(item, true);
    // The first item carries the whole root, so only the rest is split: drive "/mnt/d" and path
    // "/mnt/d/a/b" leave "/a/b", which gives the items "a" and "b". Skipping empty parts drops the
    // one before the leading slash.
    const QString below = m_drive == QStringLiteral("/") ? m_path : m_path.mid(m_drive.size());
    for (const QString& part : below.split(u'/', Qt::SkipEmptyParts)) {
        item = new QTreeWidgetItem(item, QStringList(part));
        MarkOnPath(item, true);
    }
    // Opens the chain above the shown folder; the folder itself is opened by FillSubfolders, once
    // it could be read.
    for (QTreeWidgetItem* above = item->parent(); above; above = above->parent())
        above->setExpanded(true);
    setCurrentItem(item);
    FillSubfolders(m_path, item);
    return true;
}

void CDirectoryTree::FillSubfolders(const QString& folder, QTreeWidgetItem* item)
{
    // Listing again replaces what was listed before, so no folder shows twice.
    qDeleteAll(item->takeChildren());
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        ShowMessageBox(this, QStringLiteral("FindFirstFile() returned INVALID_HANDLE_VALUE"), QStringLiteral("DEBUG"),
                       MessageButtons::Ok, MessageIcon::None);
        return;
    }
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        MarkOnPath(new QTreeWidgetItem(item, QStringList(name)), false);
    item->setExpanded(true);
}

QString CDirectoryTree::FolderOf(const QTreeWidgetItem* item)
{
    QStringList parts;
    for (; item; item = item->parent())
        parts.prepend(item->text(0));
    // The root's text may hold slashes of its own, so joining starts from it; value(0) gives an
    // empty string for a null item.
    QString folder = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i)
        folder = JoinFolder(folder, parts[i]);
    return folder;
}

bool CDirectoryTree::IsOnPath(const QTreeWidgetItem* item)
{
    return item->data(0, OnPathRole).toBool();
}

void CDirectoryTree::MarkOnPath(QTreeWidgetItem* item, bool onPath)
{
    item->setData(0, OnPathRole, onPath);
    item->setIcon(0, onPath ? m_pathIcon : m_subfolderIcon);
}

void CDirectoryTree::OnDoubleClicked(QTreeWidgetItem* item)
{
    if (item->isExpanded()) {
        // The shown folder itself: its subfolders are listed already.
        if (item->childCount() > 0 && !IsOnPath(item->child(0)))
            return;
    } else {
        // The subfolder joins the chain and its siblings go, which keeps each folder of the chain
        // the only child of the one above.
        MarkOnPath(item, true);
        QTreeWidgetItem* parent = item->parent();
        const int count = parent ? parent->childCount() : topLevelItemCount();
        // Counts down because deleting a sibling takes it out of its parent and shifts the indexes
        // after it.
        for (int i = count - 1; i >= 0; --i) {
            QTreeWidgetItem* sibling = parent ? parent->child(i) : topLevelItem(i);
            if (sibling != item)
                delete sibling;
        }
    }
    // The path is set before the signal, so a receiver reads the new one from GetPath(). The item
    // is used again afterwards, so a receiver must not rebuild the tree. For a folder higher up,
    // FillSubfolders then deletes the old rest of the chain along with the other children.
    m_path = FolderOf(item);
    emit PathChosen();
    FillSubfolders(m_path, item);
}
