/*
 * Lets the operator walk to a folder through a drive list, a folder tree and a read-only line that
 * names the folder. The list and the tree do not know each other: the dialog hands the root of the
 * chosen drive to the tree and copies the tree's path into the name line. Both are filled on the
 * first show, so the caller's presets have to be in place before DoModal.
 */
#include "controls/ChooseDirDlg.h"

#include "controls/DirectoryTree.h"
#include "controls/DriveCombo.h"
#include "framework/MessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CChooseDirDlg::CChooseDirDlg(QWidget* parent)
    : QDialog(parent)
    , m_name(new QLineEdit(this))
    , m_tree(new CDirectoryTree(this))
    , m_drives(new CDriveCombo(this))
{
    setWindowTitle(tr("Choose Directory"));
    m_name->setObjectName("directoryName");
    m_name->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Directory Name:"), this));
    layout->addWidget(m_name);
    layout->addWidget(m_tree, 1);
    layout->addWidget(new QLabel(tr("Drives:"), this));
    layout->addWidget(m_drives);
    layout->addWidget(buttons);
    resize(360, 420);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_drives, &QComboBox::activated, this, &CChooseDirDlg::OnDriveChosen);
    connect(m_tree, &CDirectoryTree::PathChosen, this, &CChooseDirDlg::OnPathChosen);
}

int CChooseDirDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CChooseDirDlg::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CChooseDirDlg::OnInitDialog()
{
    // The order matters: SelectDrive can only find an entry in a filled list, and Drive() is
    // worked out from the path by ShowPath.
    m_drives->FillDrives();
    if (m_tree->ShowPath())
        m_drives->SelectDrive(m_tree->Drive()); // the list names the drive the tree shows
    m_name->setText(m_initialFolder.isEmpty() ? m_tree->GetPath() : m_initialFolder);
}

void CChooseDirDlg::OnDriveChosen(int index)
{
    if (!m_drives->IsDriveReady(index)) {
        // The combo box has already switched to the refused entry, so the tree's drive is selected
        // again; the tree and the name stay as they were.
        m_drives->SelectDrive(m_tree->Drive());
        return;
    }
    m_tree->SetDrive(m_drives->Root(index));
    // With the path emptied, ShowPath starts from the new drive instead of the old folder.
    m_tree->SetPath(QString());
    m_tree->ShowPath();
    m_name->setText(m_tree->GetPath());
}

void CChooseDirDlg::OnPathChosen()
{
    m_chosenFolder = m_tree->GetPath();
    m_name->setText(m_chosenFolder);
}
