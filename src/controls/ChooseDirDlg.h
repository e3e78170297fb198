#pragma once

#include <QDialog>

class CDirectoryTree;
class CDriveCombo;
class QLineEdit;

// Picks a folder: a drive from the drive list, then folders in the tree by
// double-click. The caller sets the initial folder, the chosen folder and the
// tree's path to the current value, runs the dialog and after OK takes the
// chosen folder, which only a double-click in the tree changes.
class CChooseDirDlg : public QDialog {
    Q_OBJECT
public:
    explicit CChooseDirDlg(QWidget* parent = nullptr);

    void SetInitialFolder(const QString& folder) { m_initialFolder = folder; }
    void SetChosenFolder(const QString& folder) { m_chosenFolder = folder; }
    const QString& ChosenFolder() const { return m_chosenFolder; }

    // Runs the dialog: IDOK or IDCANCEL.
    int DoModal();

    QLineEdit* NameEdit() const { return m_name; }
    CDirectoryTree* Tree() const { return m_tree; }
    CDriveCombo* Drives() const { return m_drives; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnDriveChosen(int index);
    void OnPathChosen();

    QLineEdit* m_name;
    CDirectoryTree* m_tree;
    CDriveCombo* m_drives;
    QString m_initialFolder;
    QString m_chosenFolder;
    bool m_initialised = false;
};
