// The wait-for-trigger dialog against a simulated unit: a trigger closes it
// with the unit's inputs, Cancel stops the unit's wait within a bounded
// time, and the worker is gone before the dialog returns.
#include "ViewerFixture.h"

#include "viewer/WaitForTrigger.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

class WaitForTriggerTest : public ViewerFixture {
protected:
    void Connect(const std::string& body)
    {
        StartViewer();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_site.AddUnit(body));
        ConnectSite("Acme", "Depot");
    }
};

TEST_F(WaitForTriggerTest, ATriggerOnInputThreeClosesTheDialogAsCancelWould)
{
    std::string body = SimSite::CompleteUnit();
    const size_t io = body.find("\"io\": {");
    ASSERT_NE(io, std::string::npos);
    body.insert(io + 7, "\"triggered\": [3], ");
    Connect(body);
    ASSERT_FALSE(HasFatalFailure());
    CWaitForTrigger dialog(m_frame->SystemData());
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_EQ(dialog.Triggered(), std::vector<uint32_t>{3});
    EXPECT_FALSE(dialog.WorkerRunning());
}

TEST_F(WaitForTriggerTest, CancelStopsTheUnitsWaitAndTheWorkerEndsFirst)
{
    Connect(SimSite::CompleteUnit());
    ASSERT_FALSE(HasFatalFailure());
    CWaitForTrigger dialog(m_frame->SystemData());
    QTimer::singleShot(400, &dialog, [&dialog] {
        EXPECT_TRUE(dialog.WorkerRunning());
        dialog.reject();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(dialog.Triggered().empty());
    EXPECT_FALSE(dialog.WorkerRunning());
    // The wait, then the single-byte stop.
    const std::vector<std::string> codes = m_site.RequestCodes(0);
    EXPECT_GE(std::count(codes.begin(), codes.end(), "55"), 2);
}

TEST_F(WaitForTriggerTest, WithoutASiteTheDialogWaitsForCancelOnly)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    CWaitForTrigger dialog(nullptr);
    QTimer::singleShot(200, &dialog, [&dialog] {
        EXPECT_FALSE(dialog.WorkerRunning()); // ended at once
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
}

} // namespace
