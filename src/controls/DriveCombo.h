#pragma once

#include <QComboBox>

// The drive list of the folder chooser, sorted by its texts: each entry is a
// drive's root folder and its volume name, with the root as the item data.
class CDriveCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CDriveCombo(QWidget* parent = nullptr);

    // Fills the list and selects the drive of the current folder; false, after
    // an error box, when the current folder is unknown.
    bool FillDrives();
    // Whether the entry's drive can be searched; a warning box when not.
    bool IsDriveReady(int index);
    // Selects the entry of the drive with that root, when there is one.
    void SelectDrive(const QString& root);

    QString Root(int index) const;
};
