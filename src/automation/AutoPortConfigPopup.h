#pragma once

#include "site/automation/AutoPortFile.h"

#include <QDialog>

class CIPAddressCtrl;
class CMaskEdit;
class CSiteListData;
class QComboBox;
class QPushButton;

// The "Automation Port Configuration" dialog (template 159): a port's name,
// the unit that owns it, its com port, usage and speed, each enabled once
// the one above is given. OK needs them all and, for an existing port, a
// change.
class CAutoPortConfigPopup : public QDialog {
    Q_OBJECT
public:
    CAutoPortConfigPopup(const CSiteListData& sites, int site, QWidget* parent = nullptr);

    // The port to edit; without it the dialog adds a new one.
    void SetValues(const SPortData& port);
    const SPortData& GetValues() const { return m_current; }
    // Runs the dialog: IDOK or IDCANCEL.
    int DoModal();

    CMaskEdit* NameEdit() const { return m_name; }
    QComboBox* UnitCombo() const { return m_unit; }
    CIPAddressCtrl* AddressCtrl() const { return m_address; }
    QComboBox* PortCombo() const { return m_port; }
    QComboBox* UsageCombo() const { return m_usage; }
    QComboBox* SpeedCombo() const { return m_speed; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void OnInitDialog();
    void OnNameChanged();
    void OnUnitChosen();
    void OnPortChosen();
    void OnUsageChosen();
    void OnSpeedChosen();
    void UpdateControls();

    const CSiteListData& m_sites;
    int m_site;
    CMaskEdit* m_name;
    QComboBox* m_unit;
    CIPAddressCtrl* m_address;
    QComboBox* m_port;
    QComboBox* m_usage;
    QComboBox* m_speed;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    SPortData m_initial{{}, 0, -1, -1, -1};
    SPortData m_current{{}, 0, -1, -1, -1};
    bool m_editing = false;
    bool m_initialising = false;
    bool m_unitOffered = false;
};
