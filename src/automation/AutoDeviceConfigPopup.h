#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class CAutoPortData;
class CIPAddressCtrl;
class CMaskEdit;
class QComboBox;
class QPushButton;
class SECMaskEditHex;

// The values of the device dialog.
struct SDeviceValues {
    std::string name;
    uint32_t address = 0; // the chosen port's unit address
    int32_t comPort = -1; // the chosen port's com port
    int32_t type = -1;
    int32_t deviceAddress = -1;
    int32_t relay = -1;
    std::string airKeyId;

    bool operator==(const SDeviceValues&) const = default;
};

// The "Automation Device Configuration" dialog (template 160): a device's
// name, the port of usage Rolay/Rollette it sits on, its type, address on
// the port and, for a Rolay device, its relay, each enabled once the one
// above is given. OK needs them all and, for an existing device, a change.
// The air-key fields stay disabled.
class CAutoDeviceConfigPopup : public QDialog {
    Q_OBJECT
public:
    explicit CAutoDeviceConfigPopup(const CAutoPortData* ports, QWidget* parent = nullptr);

    // The device to edit; without it the dialog adds a new one.
    void SetValues(const SDeviceValues& values);
    const SDeviceValues& GetValues() const { return m_current; }
    int DoModal();

    CMaskEdit* NameEdit() const { return m_name; }
    QComboBox* PortCombo() const { return m_port; }
    CIPAddressCtrl* AddressCtrl() const { return m_unitAddress; }
    QComboBox* TypeCombo() const { return m_type; }
    SECMaskEditHex* DeviceAddressEdit() const { return m_deviceAddress; }
    QComboBox* RelayCombo() const { return m_relay; }
    CMaskEdit* AirKeyEdit() const { return m_airKey; }
    QPushButton* ScanButton() const { return m_scan; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void OnNameChanged();
    void OnPortChosen();
    void OnTypeChosen();
    void OnAddressChanged();
    void OnRelayChosen();
    void UpdateControls();

    const CAutoPortData* m_ports;
    CMaskEdit* m_name;
    QComboBox* m_port;
    CIPAddressCtrl* m_unitAddress;
    QComboBox* m_type;
    SECMaskEditHex* m_deviceAddress;
    QComboBox* m_relay;
    CMaskEdit* m_airKey;
    QPushButton* m_scan;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    SDeviceValues m_initial;
    SDeviceValues m_current;
    bool m_editing = false;
    bool m_initialising = false;
    bool m_portOffered = false;
};
