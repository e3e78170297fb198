// The uploader of the unattended export against real FTP servers on
// loopback (pyftpdlib), and the export's job made from a composed image.
#include "viewcore/workers/FTPSender.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/workers/MainViewCore.h"

#include "FakeViewFrame.h"
#include "support/PollUntil.h"
#include "support/ScriptServer.h"
#include "support/TempHome.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Binary mode keeps the closing zero byte of the time stamp. A file that is missing reads as an
// empty text.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Data and names belong together by index: large image, thumbnail, time stamp. The tag goes into
// the contents only, so a later job for the same camera overwrites the same files.
std::unique_ptr<SFileData> Job(int camera, const std::string& tag)
{
    auto job = std::make_unique<SFileData>();
    job->camera = camera;
    job->data[0] = "large " + tag;
    job->data[1] = "thumb " + tag;
    // The zero is added as a character and so counts in the length; as part of a text literal it
    // would be cut off.
    job->data[2] = std::string("stamp ") + tag + '\0';
    const std::string stem = "site_" + std::to_string(camera);
    job->names[0] = stem + "_large.jpg";
    job->names[1] = stem + "_thumb.jpg";
    job->names[2] = stem + "_ts.txt";
    return job;
}

// Camera 1 alone moves the gate: it opens with a count of 6 or fewer and closes above that. The
// others only pass through it, up to a count of 20. The gate's state lives with the caller and is
// carried from one call to the next, so the order of these calls matters.
TEST(FTPSenderRules, GateCameraOneOpensAtSixOrFewerOthersNeedItAndAtMostTwenty)
{
    bool gate = false;
    EXPECT_FALSE(CFTPSender::Admit(0, 2, gate)); // before camera 1 came
    EXPECT_TRUE(CFTPSender::Admit(6, 1, gate));
    EXPECT_TRUE(gate);
    EXPECT_TRUE(CFTPSender::Admit(20, 2, gate));
    EXPECT_FALSE(CFTPSender::Admit(21, 3, gate));
    // At 7 camera 1 is refused and shuts the others out as well, so camera 2 fails next even with
    // a count of 0.
    EXPECT_FALSE(CFTPSender::Admit(7, 1, gate)); // closes the gate
    EXPECT_FALSE(gate);
    EXPECT_FALSE(CFTPSender::Admit(0, 2, gate));
    EXPECT_TRUE(CFTPSender::Admit(5, 1, gate));
    EXPECT_TRUE(CFTPSender::Admit(0, 2, gate));

    // The pattern is not run as a format: %d is replaced as text and other marks stay as they
    // stand.
    EXPECT_EQ(CFTPSender::CameraFolder("cam%d", 3), "cam3");
    EXPECT_EQ(CFTPSender::CameraFolder("up/%d/%s%n%x", 12), "up/12/%s%n%x"); // nothing but %d is read
    EXPECT_EQ(CFTPSender::CameraFolder("", 1), "");

    const struct {
        const char* address;
        bool ok;
        const char* host;
        uint16_t port;
    } addresses[] = {
        {"ftp.example.net", true, "ftp.example.net", 21},
        {"ftp://10.0.0.5/images", true, "10.0.0.5", 21},
        {"FTP://user@10.0.0.5:2121", true, "10.0.0.5", 2121},
        {"127.0.0.1:2100", true, "127.0.0.1", 2100},
        {"http://10.0.0.5", false, "", 0},
        {"ftp://", false, "", 0},
        {"10.0.0.5:99999", false, "", 0},
    };
    // The scheme may be missing or in capitals, the user and the path are left out of the host,
    // and the port is 21 unless given. Another scheme, an empty host or a port above 65535 is
    // refused. Host and port are compared only on success.
    for (const auto& a : addresses) {
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(CFTPSender::ParseAddress(a.address, host, port), a.ok) << a.address;
        if (a.ok) {
            EXPECT_EQ(host, a.host) << a.address;
            EXPECT_EQ(port, a.port) << a.address;
        }
    }
}

class FTPSenderTest : public ::testing::Test {
protected:
    // A server whose user "tolvo" logs on with the password; its root.
    std::string StartServer(ScriptServer& server, const std::string& name, const std::string& password)
    {
        // The camera folders are made beforehand, so uploads have a place to go and is_empty can
        // be asked of a server that received nothing.
        const std::string root = m_home.File(name);
        std::filesystem::create_directories(root + "/cam1");
        std::filesystem::create_directories(root + "/cam2");
        // An ASSERT cannot be used in a function that returns a value, so callers check HasFailure
        // before they go on.
        EXPECT_TRUE(server.Start(m_home.File(name + ".py"), kFtpServer, {root, "tolvo", password}))
            << "the FTP server (python3-pyftpdlib) did not start: " << server.Errors();
        return root;
    }

    // Belongs to the fixture, so it outlives the servers and the sender, which are locals of the
    // test body.
    TempHome m_home;
};

TEST_F(FTPSenderTest, EveryJobReachesTheServerThatTakesItWhileTheRefusingOneBacksOff)
{
    ScriptServer good, refusing;
    const std::string goodRoot = StartServer(good, "good", "secret");
    const std::string refusingRoot = StartServer(refusing, "refusing", "another");
    ASSERT_FALSE(HasFailure());

    SFtpOptions options;
    // The refusing server first: it must not hold up the other.
    options.addresses = {"ftp://127.0.0.1:" + std::to_string(refusing.Port()),
                         "127.0.0.1:" + std::to_string(good.Port())};
    options.folder = "cam%d";
    options.user = "tolvo";
    options.password = "secret";
    CFTPSender sender(options);
    // Camera 2 comes before camera 1 has opened the gate. Its job is refused and does not appear
    // among the jobs done.
    EXPECT_FALSE(sender.AddJob(Job(2, "early"), 2)); // the gate is closed
    EXPECT_TRUE(sender.AddJob(Job(1, "one"), 1));
    EXPECT_TRUE(sender.AddJob(Job(2, "two"), 2));

    // A job counts as done although the refusing server never took it; otherwise one bad address
    // would hold up the whole export.
    ASSERT_TRUE(PollUntil([&] { return sender.JobsDone() == 2; }, 20000));
    EXPECT_EQ(ReadText(goodRoot + "/cam1/site_1_large.jpg"), "large one");
    EXPECT_EQ(ReadText(goodRoot + "/cam1/site_1_thumb.jpg"), "thumb one");
    EXPECT_EQ(ReadText(goodRoot + "/cam1/site_1_ts.txt"), std::string("stamp one") + '\0');
    EXPECT_EQ(ReadText(goodRoot + "/cam2/site_2_large.jpg"), "large two");
    EXPECT_TRUE(std::filesystem::is_empty(refusingRoot + "/cam1"));
    EXPECT_TRUE(std::filesystem::is_empty(refusingRoot + "/cam2"));

    // A refused log-on waits a second, then two, before the next try.
    const int attempts = sender.ConnectAttempts(0);
    // With at least a second between tries, a window of 1.5 s holds two at most. Retrying without
    // a wait would go well beyond that.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(sender.ConnectAttempts(0) - attempts, 2);
    EXPECT_EQ(sender.ConnectAttempts(1), 1); // the good server stayed connected

    // A job without a thumbnail leaves that file out.
    auto plain = Job(1, "plain");
    plain->data[1].clear();
    // The thumbnail of the first job is removed, so its absence later proves that this job sent
    // none.
    std::filesystem::remove(goodRoot + "/cam1/site_1_thumb.jpg");
    EXPECT_TRUE(sender.AddJob(std::move(plain), 1));
    ASSERT_TRUE(PollUntil([&] { return sender.JobsDone() == 3; }, 20000));
    EXPECT_EQ(ReadText(goodRoot + "/cam1/site_1_large.jpg"), "large plain");
    EXPECT_FALSE(std::filesystem::exists(goodRoot + "/cam1/site_1_thumb.jpg"));
}

// The time is fixed because the time stamp file's text is checked against it.
void FieldOf(CDib& dib, int width, int height, int camera)
{
    dib.Create(width, height);
    dib.Camera = camera;
    dib.Time = CDateTime(2006, 8, 17, 10, 20, 30);
    dib.Caption = "Gate 17/08/2006 10:20:30";
}

TEST(UnattendedExport, JobHoldsScaledCroppedJpegsThumbnailAndTimeStamp)
{
    QObject window;
    auto frame = std::make_unique<CFakeViewFrame>();
    frame->saveOptions.scaleWidth = 320;
    frame->saveOptions.scaleHeight = 240;
    frame->saveOptions.thumbWidth = 80;
    frame->saveOptions.thumbHeight = 60;
    // Both crop values lie outside the image, yet the job must still come out in the full scaled
    // size.
    frame->saveOptions.cropLeft = 5000; // held inside the image
    frame->saveOptions.cropBottom = -40;
    frame->saveOptions.prename = "depot";
    // The frame passes to the core here, so its options have to be set before this line.
    CMainViewCore core(&window, std::move(frame));
    CUnattendedExport& unattended = core.UnattendedExport();
    ASSERT_TRUE(unattended.Scales());
    CDib first;
    FieldOf(first, 720, 288, 2);
    ImageHandle copy = ImagingImage::Create(720, 279);
    ASSERT_TRUE(copy);
    std::unique_ptr<SFileData> job = unattended.MakeJob(first, true, *copy);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->camera, 2);
    EXPECT_EQ(job->names[0], "depot_2_large.jpg");
    EXPECT_EQ(job->names[1], "depot_2_thumb.jpg");
    EXPECT_EQ(job->names[2], "depot_2_ts.txt");
    EXPECT_EQ(job->data[2], std::string("2006-08-17,10:20:30") + '\0');
    // The data is decoded again, which proves that it is a readable JPEG and that 720 by 279
    // became the size asked for.
    const QImage large = QImage::fromData(reinterpret_cast<const uchar*>(job->data[0].data()),
                                          static_cast<int>(job->data[0].size()), "JPG");
    const QImage thumb = QImage::fromData(reinterpret_cast<const uchar*>(job->data[1].data()),
                                          static_cast<int>(job->data[1].size()), "JPG");
    EXPECT_EQ(large.size(), QSize(320, 240));
    EXPECT_EQ(thumb.size(), QSize(80, 60));

    // Without a thumbnail size there is no thumbnail; a prefix that would
    // make the names paths gives no job.
    SImageSaveOptions options = unattended.Options();
    options.thumbWidth = 0;
    unattended.SetOptions(options);
    copy = ImagingImage::Create(720, 279);
    job = unattended.MakeJob(first, true, *copy);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->data[1].empty());
    // Separators of both kinds are refused, and so is a line break, which is no path but has no
    // place in a file name.
    for (const char* prefix : {"../up", "a/b", "a\\b", "bad\nname"}) {
        options.prename = prefix;
        unattended.SetOptions(options);
        // Each job gets an image of its own, so no case depends on what an earlier call left in
        // it.
        copy = ImagingImage::Create(720, 279);
        EXPECT_FALSE(unattended.MakeJob(first, true, *copy)) << prefix;
    }
}

// The first %d and the first %s are replaced as text, in whichever order they stand. In "%%d" the
// first percent sign stays and the rest is a %d, so camera 3 gives "%3"; "%5s" is not %s and
// stays.
TEST(SaveCTFileNameTest, CameraAndTimeGoInAsTextOnly)
{
    const CDateTime time(2006, 8, 17, 10, 20, 30);
    const struct {
        const char* pattern;
        int camera;
        const char* name;
    } cases[] = {
        {"/data/out/cam%d_%s.bmp", 2, "/data/out/cam2_20060817102030.bmp"},
        // The time before the camera; only the first of each is filled in.
        {"%s-%d-%d.jpg", 12, "20060817102030-12-%d.jpg"},
        // Nothing else of the pattern is a format.
        {"a%n%x%5s%%d.bmp", 3, "a%n%x%5s%3.bmp"},
        {"plain.bmp", 1, "plain.bmp"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> name = SaveCTFileName(c.pattern, c.camera, time);
        ASSERT_TRUE(name) << c.pattern;
        EXPECT_EQ(*name, c.name) << c.pattern;
    }
}

TEST_F(FTPSenderTest, ComposedImagesOfAnUnattendedRunArriveOnTheServer)
{
    ScriptServer server;
    const std::string root = StartServer(server, "export", "secret");
    ASSERT_FALSE(HasFailure());
    QObject window;
    auto frame = std::make_unique<CFakeViewFrame>();
    frame->saveOptions.scaleWidth = 352;
    frame->saveOptions.scaleHeight = 288;
    frame->saveOptions.prename = "yard";
    frame->ftpOptions.addresses = {"127.0.0.1:" + std::to_string(server.Port())};
    frame->ftpOptions.folder = "cam%d";
    frame->ftpOptions.user = "tolvo";
    frame->ftpOptions.password = "secret";
    CMainViewCore core(&window, std::move(frame));
    // The view is brought up step by step, first update, image area, window made, before a frame
    // is delivered, and composing needs that frame.
    core.FirstUpdate();
    core.Picture().SetImageArea(SEdges{0, 0, 400, 300});
    core.Picture().ImageWindowMade();
    SPictureFrame picture;
    // Camera 1 is needed here: the gate starts closed, and another camera's job would be refused.
    FieldOf(picture.first, 352, 144, 1);
    ASSERT_TRUE(core.Picture().DeliverMovieFrame(picture));
    // ComposeImage asks for the hold, so it is made first; as a later local it is also released
    // before the core goes.
    const CMainViewPicture::CHold hold(core.Picture());
    ASSERT_TRUE(core.ComposeImage(hold, true).composed);
    // The export works in the background, so the test polls. It reads the large image as soon as
    // the time stamp exists, and so relies on the stamp being sent after the images.
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(root + "/cam1/yard_1_ts.txt"); }, 20000));
    const QImage large(QString::fromStdString(root + "/cam1/yard_1_large.jpg"));
    EXPECT_EQ(large.size(), QSize(352, 288));
    EXPECT_FALSE(std::filesystem::exists(root + "/cam1/yard_1_thumb.jpg"));
}

} // namespace
