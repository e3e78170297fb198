#pragma once

#include <QDialog>

class IFrameServices;
class CWindowTimers;
class QLineEdit;
class QPushButton;

// "Battery Level": the voltage of the internal battery of the site's first
// unit, asked again every second. OK while a query may run only asks the
// dialog to close, which it does on the next tick, never inside a query.
class CBatteryLevel : public QDialog {
    Q_OBJECT
public:
    static constexpr unsigned kPollTimer = 1;
    static constexpr unsigned kPollMs = 1000;

    explicit CBatteryLevel(IFrameServices& frame, QWidget* parent = nullptr);

    int DoModal();
    void OnOK();

    QLineEdit* VoltageBox() const { return m_voltage; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void OnTimer(unsigned id);

    IFrameServices& m_frame;
    QLineEdit* m_voltage;
    QPushButton* m_ok;
    CWindowTimers* m_timers;
    bool m_closeRequested = false;
    bool m_inTimer = false;
};
