#pragma once

#include "config/UpdatePackages.h"
#include "protocol/SoftwareUpdate.h"

#include <QDialog>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class CMainFrame;
class CSiteListData;
class CSystemData;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Video System Version": a unit's system type, version and operating
// system, the update packages of the software update folder that suit it,
// and the update of the unit with a chosen package on a worker thread. The
// dialog cannot close while the worker runs; the worker works on copies of
// the unit's client, index and package and reports through queued calls.
// The frame disconnecting the site stops and joins the worker first, so the
// client is never closed under it.
class CSoftwareVersion : public QDialog {
    Q_OBJECT
public:
    explicit CSoftwareVersion(CMainFrame& frame, QWidget* parent = nullptr);
    ~CSoftwareVersion() override;

    int DoModal();
    void OnUnitChange();
    void OnUpdate();
    void OnCancelUpdate();
    void OnOK();

    bool IsUpdating() const { return m_running; }
    // Whether a worker thread is still to be joined.
    bool HasWorker() const { return m_worker.joinable(); }
    const std::vector<SUpdate>& Updates() const { return m_updates; }

    QComboBox* UnitList() const { return m_unitList; }
    QLineEdit* SystemTypeBox() const { return m_systemType; }
    QLineEdit* SubSystemTypeBox() const { return m_subSystemType; }
    QLineEdit* SystemVersionBox() const { return m_systemVersion; }
    QLineEdit* PackageDateBox() const { return m_packageDate; }
    QLineEdit* UpdateTimeBox() const { return m_updateTime; }
    QLineEdit* OSTypeBox() const { return m_osType; }
    QLineEdit* OSVersionBox() const { return m_osVersion; }
    QLineEdit* OSBuildBox() const { return m_osBuild; }
    QComboBox* UpdateList() const { return m_updateList; }
    QPushButton* UpdateButton() const { return m_update; }
    QLineEdit* StatusBox() const { return m_status; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* OkButton() const { return m_ok; }
    // Why Update is not offered for the unit, empty when it is.
    QLabel* UpdateNote() const { return m_note; }

    // Esc and the close box do nothing while an update runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct SRun;
    void FindUpdates();
    void UpdateButtons();
    void ShowProgress(const CSoftwareUpdate::Progress& step);
    void OnUpdateComplete();
    // Cancels the running update where it still may be and joins its worker.
    void StopWorker();

    CMainFrame& m_frame;
    CSiteListData& m_siteList;
    CSystemData* m_system;
    int m_siteIndex;
    QComboBox* m_unitList;
    QLineEdit* m_systemType;
    QLineEdit* m_subSystemType;
    QLineEdit* m_systemVersion;
    QLineEdit* m_packageDate;
    QLineEdit* m_updateTime;
    QLineEdit* m_osType;
    QLineEdit* m_osVersion;
    QLineEdit* m_osBuild;
    QComboBox* m_updateList;
    QPushButton* m_update;
    QLineEdit* m_status;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QPushButton* m_ok;
    QLabel* m_note;

    std::vector<SUpdate> m_updates;
    int m_unit = -1;
    int m_updateUnit = -1; // the unit the running or last update was for
    bool m_running = false;
    bool m_cancellable = true;
    bool m_success = false;
    std::shared_ptr<SRun> m_run; // of the running update
    bool m_linkLost = false;     // the site was disconnected under the running update
    std::jthread m_worker;
};
