#pragma once

#include <QTreeWidget>

// The folder tree of the folder chooser: the chain of folders from the drive's
// root down to the shown folder, each the only child of the one above, and the
// shown folder's subfolders below it. A double-click on a subfolder continues
// the chain with it; on a folder higher up it cuts the chain there. Either
// way that folder becomes the path, is reported, and its subfolders are listed.
class CDirectoryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CDirectoryTree(QWidget* parent = nullptr);

    // The folder the tree shows; empty shows the drive's current folder.
    void SetPath(const QString& path) { m_path = path; }
    const QString& GetPath() const { return m_path; }
    // The root of the shown drive; empty until the tree was built once.
    void SetDrive(const QString& root) { m_drive = root; }
    const QString& Drive() const { return m_drive; }

    // Rebuilds the tree for the path; false, after an error box, when the
    // current folder was needed and is unknown.
    bool ShowPath();
    // Lists the folder's subfolders, sorted, as the only children of the item
    // and expands it; an error box when the folder cannot be searched.
    void FillSubfolders(const QString& folder, QTreeWidgetItem* item);

    // The folder of an item: the texts from the root down to it.
    static QString FolderOf(const QTreeWidgetItem* item);
    // Whether the item is a folder of the shown path (not a subfolder).
    static bool IsOnPath(const QTreeWidgetItem* item);

signals:
    // A double-click made another folder the path.
    void PathChosen();

private:
    void OnDoubleClicked(QTreeWidgetItem* item);
    void MarkOnPath(QTreeWidgetItem* item, bool onPath);

    QString m_path;
    QString m_drive;
    QIcon m_pathIcon;
    QIcon m_subfolderIcon;
};
