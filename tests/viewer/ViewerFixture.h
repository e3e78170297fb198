#pragma once

// A logged-on frame whose main view is the viewer's CMainView, its image
// window made by the first paint; filling the field images, and connecting
// to a site of simulated units.
#include "shell/FrameFixture.h"

#include "framework/WindowMessage.h"
#include "shell/Connecting.h"
#include "support/SimSite.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewer/IGearWnd.h"
#include "viewer/MainView.h"
#include "viewer/ViewerForms.h"

#include <QImage>

#include <string>

class ViewerFixture : public FrameFixture {
protected:
    void StartViewer()
    {
        StartFrame([this](unsigned form) { return CreateViewerForm(*m_frame, form); });
        if (HasFatalFailure())
            return;
        m_view = qobject_cast<CMainView*>(m_frame->ActiveView());
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return m_view->ImageWindow() != nullptr; }));
    }

    // Fills the first image with one colour, under the image lock as the
    // workers do, and has the view compose it: a wavelet field, or a whole
    // frame as a still image is.
    void ShowPicture(int width, int height, QRgb colour, const std::string& caption = {}, bool field = true)
    {
        m_view->Core().m_bFieldImage = field;
        ASSERT_TRUE(m_view->Core().m_semImage.Lock(CMainViewCore::kImageLockWait));
        CDib& dib = m_view->Core().m_dibField1;
        dib.Create(width, height);
        for (size_t i = 0; i < dib.BitsSize(); i += 3) {
            dib.Bits()[i] = static_cast<uint8_t>(qBlue(colour));
            dib.Bits()[i + 1] = static_cast<uint8_t>(qGreen(colour));
            dib.Bits()[i + 2] = static_cast<uint8_t>(qRed(colour));
        }
        dib.Caption = caption;
        m_view->Core().m_semImage.Unlock();
        const int shown = ++m_composed;
        m_view->Core().m_bImageShown = false;
        PostWindowMessage(m_view, DisplayImageMessage(), kDisplayLiveImage, 0);
        ASSERT_TRUE(WaitUntil([&] { return m_view->Core().m_bImageShown; })) << shown;
    }

    // The image window as it shows on the screen.
    QImage WindowPicture() const { return m_view->ImageWindow()->grab().toImage(); }

    // Connects the frame to the site of the simulated units through the
    // connection view and returns to the main view.
    void ConnectSite(const std::string& customer, const std::string& siteName)
    {
        auto* connecting = new CConnecting(*m_frame);
        connecting->SetSiteIndex(AddNetworkSite(m_site.Directory(), customer, siteName));
        m_frame->PushView(connecting, IDD_CONNECTING, false);
        ASSERT_TRUE(WaitUntil([&] { return !connecting->IsRunning() && connecting->Result(); }, kLoadWait));
        connecting->OnDisconnect();
        ASSERT_EQ(m_frame->ActiveView(), m_view);
        ASSERT_TRUE(m_frame->IsConnected());
    }

    SimSite m_site{m_home.Path()};
    CMainView* m_view = nullptr;
    int m_composed = 0;
};
