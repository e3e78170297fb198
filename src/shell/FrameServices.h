#pragma once

#include <cstdint>
#include <string>

class CComms;
class CKVFormView;
class CPasswordListData;
class CSiteListData;
class CSystemData;
class IMainView;
class QString;
class QWidget;

// What the shell's forms (site list, user list, connection view, connection
// information, preferences) ask of the main frame: its lists, its view
// stack, its tool bars, the connection state and the sizes the preferences
// set. The frame implements it; a form knows no more of the frame than
// this, so the forms and the frame do not include each other.
class IFrameServices {
public:
    virtual ~IFrameServices() = default;

    virtual CSiteListData& SiteList() = 0;
    virtual CPasswordListData& Users() = 0;
    // The logged-on user's rights (kRight... of site/sitelist/SiteFrame.h).
    virtual uint32_t Rights() const = 0;

    // View stack.
    virtual QWidget* PushView(CKVFormView* view, unsigned form, bool deleteCurrent) = 0;
    virtual QWidget* PopViews(bool deleteCurrent, int count) = 0;
    virtual QWidget* ActiveView() const = 0;
    virtual unsigned CurrentForm() const = 0;
    virtual IMainView* MainView() const = 0;

    virtual void ShowMainToolBars(bool show) = 0;
    virtual void ShowVideoToolBar(bool show) = 0;
    virtual void SetConnectionText(const QString& text) = 0;

    // The connection. The first four may be called from worker threads.
    virtual CComms* Comms() const = 0;
    virtual CSystemData* SystemData() const = 0;
    virtual bool RefreshSiteData(bool force) = 0;
    virtual void SetConnectedState(unsigned state) = 0;
    virtual bool GetConnectedSite(std::string& customer, std::string& site) const = 0;
    virtual void RenameConnectedSite(const std::string& customer, const std::string& site) = 0;
    virtual void RestoreConnectedSite() = 0;
    virtual bool IsConnected() const = 0;

    // Sizes the preferences change (megabytes and pixels); any thread.
    virtual void SetHistorySizes(int local, int download) = 0;
    virtual void SetMinimumTextSize(int size) = 0;
    virtual void SetMinimumTextWindowWidth(int width) = 0;
};
