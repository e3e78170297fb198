#pragma once

// A logged-on frame whose main view is the viewer's CMainView, its image
// window made by the first paint; filling the field images, and connecting
// to a site of simulated units.
#include "shell/FrameFixture.h"

#include "framework/WindowMessage.h"
#include "shell/Connecting.h"
#include "support/SimSite.h"
#include "platform/ManualResetEvent.h"
#include "viewcore/image/PictureFrame.h"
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

    // Hands a picture of one colour to the view's picture as the live
    // session does, in the layout and cell given, and has the view compose
    // it: a wavelet field, or a whole frame as a still image is.
    void ShowPicture(int width, int height, QRgb colour, const std::string& caption = {}, bool field = true,
                     int viewMode = 33102, int cell = 0)
    {
        CDib& dib = m_next.first;
        dib.Create(width, height);
        for (size_t i = 0; i < dib.BitsSize(); i += 3) {
            dib.Bits()[i] = static_cast<uint8_t>(qBlue(colour));
            dib.Bits()[i + 1] = static_cast<uint8_t>(qGreen(colour));
            dib.Bits()[i + 2] = static_cast<uint8_t>(qRed(colour));
        }
        dib.Caption = caption;
        m_next.second.Free();
        m_next.fieldImage = field;
        m_next.viewMode = viewMode;
        m_next.cell = cell;
        ShowNext();
    }

    // Hands m_next to the view's picture and has the view compose it; m_next
    // then holds the buffers of the picture shown before.
    void ShowNext()
    {
        ASSERT_TRUE(m_view->Core().Picture().DeliverLiveFrame(m_next, m_run));
        ComposeAgain();
    }

    // Has the view compose what it holds and waits until it has.
    void ComposeAgain()
    {
        const unsigned before = m_view->Core().Picture().Compositions();
        PostWindowMessage(m_view, DisplayImageMessage(), kDisplayLiveImage, 0);
        ASSERT_TRUE(WaitUntil([&] { return m_view->Core().Picture().Compositions() > before; }));
    }

    // The first field image as the view reads it, under the image lock.
    const CDib& First() const
    {
        const CMainViewPicture::CHold hold(m_view->Core().Picture());
        return m_view->Core().Picture().First(hold);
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
    SPictureFrame m_next;
    CManualResetEvent m_run{true};
};
