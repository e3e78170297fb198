#pragma once

#include <QDialog>

#include <cstdint>

class CIPAddressCtrl;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the IPv4 address and port of one unit (or of a relay server).
// Before DoModal the caller sets the unit number and, to show an existing
// value, the address with its stored port; the port preset is what the port
// field shows without a stored value. OK needs at least three address fields
// and a port from 1 to 65535.
class CGetIPAddress : public QDialog {
    Q_OBJECT
public:
    explicit CGetIPAddress(QWidget* parent = nullptr);

    void SetUnitNumber(int unitNumber) { m_unitNumber = unitNumber; }
    void SetPortPreset(uint32_t port) { m_port = port; }
    // Presets an existing address (first field in the high byte) and its port.
    void SetAddress(uint32_t address, uint32_t port);

    // Runs the dialog: IDOK or IDCANCEL.
    int DoModal();
    // The address and port once a value is stored (preset, or after OK);
    // false, with the outputs untouched, without one.
    bool GetAddress(uint32_t& address, uint32_t& port) const;

    CIPAddressCtrl* AddressCtrl() const { return m_addressCtrl; }
    QLineEdit* PortEdit() const { return m_portEdit; }
    QLabel* Label() const { return m_label; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void UpdateOKButton();

    QPushButton* m_ok;
    CIPAddressCtrl* m_addressCtrl;
    QLabel* m_label;
    QLineEdit* m_portEdit;
    QPushButton* m_cancel;
    uint32_t m_port = 5200;
    int m_unitNumber = 1;
    uint32_t m_address = 0;
    bool m_hasValue = false;
    uint32_t m_storedPort = 5200;
    bool m_initialised = false;
};
