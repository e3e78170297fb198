// FTP transfers and cgi requests of the connection manager against real
// servers on loopback: Debian's pyftpdlib and a small HTTP server that
// records the request lines it gets.
#include "platform/ChildProcess.h"
#include "platform/CriticalSection.h"
#include "platform/FtpConnection.h"
#include "platform/HttpConnection.h"
#include "platform/HttpFile.h"
#include "platform/InternetSession.h"
#include "platform/ManualResetEvent.h"
#include "platform/Tick.h"
#include "protocol/BuildFile.h"
#include "site/comms/Comms.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"
#include "support/PollUntil.h"
#include "support/ScriptServer.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

const std::string kHttpServer = HttpServerScript("import sys\n", R"(        with open(sys.argv[1], "a") as log:
            log.write(self.requestline + "\n")
            log.write("Accept: " + str(self.headers.get("Accept")) + "\n")
            log.write("User-Agent: " + str(self.headers.get("User-Agent")) + "\n")
        self.reply(200, b"done\r\nsecond line\r\n", "text/plain")
)");

// A file that cannot be opened gives an empty vector and no error, so a comparison with known
// non-empty data fails for a missing file too.
std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CommsTransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("KELMVIEW_TIMEOUT_PERCENT", "10", 1); }

    // Leaves slot 0 of m_comms with an open connection and the same account stored as fallback
    // number 1. A failed ASSERT returns from this helper only; the calling test runs on with the
    // failure recorded.
    void StartFtp()
    {
        m_root = m_home.File("ftp");
        std::filesystem::create_directories(m_root + "/home/tolvo");
        ASSERT_TRUE(m_ftp.Start(m_home.File("ftp_server.py"), kFtpServer, {m_root, "tolvo", "secret"}))
            << "the FTP server (python3-pyftpdlib) did not start: " << m_ftp.Errors();
        ASSERT_TRUE(CRegistry().WriteFallbackFTPAccount(1, "tolvo", "secret"));
        ASSERT_NE(m_comms.GetSession(), nullptr);
        int error = 0;
        std::unique_ptr<CFtpConnection> connection =
            m_comms.GetSession()->GetFtpConnection("127.0.0.1", "tolvo", "secret", m_ftp.Port(), true, error);
        ASSERT_NE(connection, nullptr) << error;
        m_comms.AttachFTPConnection(0, std::move(connection));
    }

    // Members are destroyed in reverse order: m_ftp first, then m_comms, then the list it points
    // to, and the home folder with the server's files last. m_list must stay above m_comms, which
    // takes its address.
    TempHome m_home;
    CSiteListData m_list;
    CComms m_comms{&m_list};
    ScriptServer m_ftp;
    std::string m_root;
};

TEST_F(CommsTransferTest, EveryOperationFailsWithoutAConnection)
{
    CBuildFile buffer;
    // Starts as true so that the false below proves the call wrote it, even though it failed.
    bool timedOut = true;
    EXPECT_FALSE(m_comms.GetFTPFile(0, "/a/b", &buffer, 0, nullptr, nullptr, true, &timedOut));
    EXPECT_FALSE(timedOut);
    const uint8_t byte = 1;
    EXPECT_FALSE(m_comms.PutFTPFile(0, "/a/b", &byte, 1, true, nullptr));
    EXPECT_FALSE(m_comms.OpenFTPFile(0, "/a/b", &buffer, 0, nullptr, nullptr));
    EXPECT_FALSE(m_comms.ReadFTPFile(0, "/a/b", &buffer, 0, nullptr, nullptr));
    EXPECT_FALSE(m_comms.CloseFTPFile(0));
    EXPECT_EQ(m_comms.SendHTTPRequest(0, "/cgi-bin/x.cgi?a=1"), nullptr);
    EXPECT_FALSE(m_comms.CopyFile(0, "a", "b"));
    EXPECT_FALSE(m_comms.DeleteFile(0, "a", nullptr));
    EXPECT_FALSE(m_comms.SendCommand(-1, "/cgi-bin/x.cgi"));
}

TEST_F(CommsTransferTest, PathsSplitIntoFolderAndName)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The folder keeps its trailing separator, so folder plus name gives the path again. Either
    // kind of slash separates and is kept as it came. A bare name gets the folder "/", so file.txt
    // is looked for in the root, not in the current folder.
    for (const Case& c : {Case{"file.txt", "/", "file.txt"}, Case{"/home/tolvo/QZD.CMD", "/home/tolvo/", "QZD.CMD"},
                          Case{"\\dir\\x.jpg", "\\dir\\", "x.jpg"}, Case{"/top", "/", "top"}}) {
        std::string folder;
        std::string name;
        CComms::SplitPath(c.path, folder, name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST_F(CommsTransferTest, QueryValuesAreEscapedButNotTheirSeparators)
{
    EXPECT_EQ(CComms::EscapeQuery("/cgi-bin/brightness.cgi?value=50"), "/cgi-bin/brightness.cgi?value=50");
    // Inside the values a slash becomes %2F, a blank %20 and a colon %3A, while the slashes before
    // the question mark stay. The = and & stay too, so a value that holds one must be escaped
    // before it is joined into the query.
    EXPECT_EQ(CComms::EscapeQuery("/cgi-bin/x.cgi?from=/home/a b&to=c:d"),
              "/cgi-bin/x.cgi?from=%2Fhome%2Fa%20b&to=c%3Ad");
    EXPECT_EQ(CComms::EscapeQuery("/cgi-bin/plain.cgi"), "/cgi-bin/plain.cgi");
}

TEST_F(CommsTransferTest, FilesOfSomeMegabytesGoBothWaysUnchanged)
{
    StartFtp();
    // The size is 768 pieces of 4096 bytes and a rest of 123, so the last piece is a short one.
    const std::vector<uint8_t> data = RandomBytes(3 * 1024 * 1024 + 123, 7);
    bool timedOut = true;
    ASSERT_TRUE(
        m_comms.PutFTPFile(0, "/home/tolvo/big.bin", data.data(), static_cast<int>(data.size()), true, &timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(ReadWhole(m_root + "/home/tolvo/big.bin"), data);
    EXPECT_FALSE(std::filesystem::exists(m_root + "/home/tolvo/" + CFtpConnection::TemporaryName("big.bin")));

    CBuildFile buffer;
    CCriticalSection sync;
    // Created set, so the transfer may run to its end; a reset event stops it, as the next test
    // shows.
    CManualResetEvent run(true);
    ASSERT_TRUE(m_comms.GetFTPFile(0, "/home/tolvo/big.bin", &buffer, 1000, &sync, &run, true, &timedOut));
    // The length is asserted first because std::equal reads data.size() bytes from the buffer
    // without a bound of its own.
    ASSERT_EQ(buffer.Length(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.Data()));

    // Chunk by chunk: each read appends one piece, the end keeps the file
    // open until it is closed.
    CBuildFile chunks;
    ASSERT_TRUE(m_comms.OpenFTPFile(0, "/home/tolvo/big.bin", &chunks, 0, nullptr, nullptr));
    EXPECT_EQ(chunks.Length(), 4096u);
    unsigned last = 0;
    // Only a read that adds nothing ends the loop. With pieces of 4096 bytes the open brings the
    // first, 767 reads bring full ones, one brings 123 bytes and the next adds none. That last
    // read still returns true, so the end shows in the length, not in the result.
    while (chunks.Length() != last) {
        last = chunks.Length();
        ASSERT_TRUE(m_comms.ReadFTPFile(0, "", &chunks, 0, nullptr, nullptr));
    }
    ASSERT_EQ(chunks.Length(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), chunks.Data()));
    EXPECT_TRUE(m_comms.CloseFTPFile(0));
    EXPECT_FALSE(m_comms.CloseFTPFile(0));
}

TEST_F(CommsTransferTest, FailuresKeepTheRemoteFileAndStopOnRequest)
{
    StartFtp();
    const std::vector<uint8_t> old = RandomBytes(10000, 1);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the server is asked for it.
    std::ofstream(m_root + "/home/tolvo/keep.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));

    // Into a folder that does not exist: nothing written, the old file stays.
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_FALSE(m_comms.PutFTPFile(0, "/home/none/keep.bin", bytes, 3, true, nullptr));
    EXPECT_EQ(ReadWhole(m_root + "/home/tolvo/keep.bin"), old);

    CBuildFile buffer;
    EXPECT_FALSE(m_comms.GetFTPFile(0, "/home/tolvo/missing.bin", &buffer, 0, nullptr, nullptr, true, nullptr));
    // A run event that is reset ends the transfer after its first piece.
    CManualResetEvent stopped(false);
    EXPECT_FALSE(m_comms.GetFTPFile(0, "/home/tolvo/keep.bin", &buffer, 0, nullptr, &stopped, true, nullptr));
    // The first piece stays in the buffer although the call failed, so a filled buffer alone does
    // not mean a whole file.
    EXPECT_EQ(buffer.Length(), 4096u);
    // A buffer lock held elsewhere makes the append fail within its bound.
    CCriticalSection busy;
    std::atomic<bool> held{false};
    CManualResetEvent release(false);
    std::thread holder([&] {
        busy.Lock();
        held = true;
        release.Wait(10000);
        busy.Unlock();
    });
    // An ASSERT here could leave the test with the thread still joinable, and the thread's
    // destructor would then end the process. The expectation lets the code go on to Set and join,
    // which must come before the captured locals are gone.
    EXPECT_TRUE(PollUntil([&] { return held.load(); }));
    EXPECT_FALSE(m_comms.GetFTPFile(0, "/home/tolvo/keep.bin", &buffer, 0, &busy, nullptr, true, nullptr));
    release.Set();
    holder.join();
    // A path without a separator is read from "/"; without a change of
    // folder the file is read from the current one.
    EXPECT_FALSE(m_comms.GetFTPFile(0, "keep.bin", &buffer, 0, nullptr, nullptr, true, nullptr));
    ASSERT_TRUE(m_comms.GetFTPFile(0, "/home/tolvo/keep.bin", &buffer, 0, nullptr, nullptr, true, nullptr));
    // With false the folder in the path is ignored. This works because the call before left the
    // connection in /home/tolvo, so the order of the two matters. The length is 10000 and not
    // 20000, as the transfer starts the buffer afresh.
    ASSERT_TRUE(m_comms.GetFTPFile(0, "/elsewhere/keep.bin", &buffer, 0, nullptr, nullptr, false, nullptr));
    EXPECT_EQ(buffer.Length(), old.size());
}

TEST_F(CommsTransferTest, DroppedLinkLogsOnAgainWithTheFallbackAccount)
{
    StartFtp();
    // A connection whose server refuses every folder change (its log-on is
    // no longer valid) is replaced by one with the fallback account.
    auto stale =
        std::make_unique<CFtpConnection>(*m_comms.GetSession(), "127.0.0.1", m_ftp.Port(), "tolvo", "wrong", true);
    m_comms.AttachFTPConnection(1, std::move(stale));
    const uint8_t bytes[4] = {9, 8, 7, 6};
    bool timedOut = true;
    // The put fails to change folder on this connection, so it has to log on with the account
    // StartFtp stored and then do its work; the caller sees success and no timeout.
    EXPECT_TRUE(m_comms.PutFTPFile(1, "/home/tolvo/again.bin", bytes, 4, true, &timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(ReadWhole(m_root + "/home/tolvo/again.bin"), std::vector<uint8_t>(bytes, bytes + 4));

    std::string user;
    std::string password;
    // Account 2 was not written: the result is false, yet both strings are set, to a default user
    // name and an empty password. Only the result tells a stored account from the default.
    EXPECT_FALSE(CRegistry().ReadFallbackFTPAccount(2, user, password));
    EXPECT_EQ(user, "merkl");
    EXPECT_EQ(password, "");
}

TEST_F(CommsTransferTest, CgiRequestsReachTheServerEscaped)
{
    const std::string log = m_home.File("requests.log");
    ScriptServer http;
    ASSERT_TRUE(http.Start(m_home.File("cgi_server.py"), kHttpServer, {log}))
        << "the HTTP server did not start: " << http.Errors();
    ASSERT_NE(m_comms.GetSession(), nullptr);
    m_comms.AttachHTTPConnection(0, m_comms.GetSession()->GetHttpConnection("127.0.0.1", http.Port()));

    std::unique_ptr<CHttpFile> request = m_comms.SendHTTPRequest(0, "/cgi-bin/brightness.cgi?value=50&cam=a b");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->QueryStatusCode(), 200);
    std::string line;
    ASSERT_TRUE(request->ReadString(line, 1023));
    EXPECT_EQ(line, "done");
    ASSERT_TRUE(request->ReadString(line, 3));
    EXPECT_EQ(line, "sec");
    EXPECT_TRUE(m_comms.CopyFile(0, "/home/tolvo/QZD.CMD", "/home/qzdauto/QZD.CMD"));
    // The & and = inside this value must arrive as %26 and %3D; left as they are, they would read
    // as a further parameter z.
    const std::string root = "/home/q&z=d";
    EXPECT_TRUE(m_comms.DeleteFile(0, "/home/tolvo/QZD.CMD", &root));
    EXPECT_TRUE(m_comms.SendCommand(0, "/cgi-bin/reset.cgi"));

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);)
        lines.push_back(text);
    // Four requests of three lines each, which begin at 0, 3, 6 and 9. The ASSERT keeps the
    // indexing below inside the vector.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "GET /cgi-bin/brightness.cgi?value=50&cam=a%20b HTTP/1.1");
    EXPECT_EQ(lines[1], "Accept: text/*");
    EXPECT_EQ(lines[2], "User-Agent: KelmView");
    EXPECT_EQ(lines[3],
              "GET /cgi-bin/copyfile.cgi?from=%2Fhome%2Ftolvo%2FQZD%2ECMD&to=%2Fhome%2Fqzdauto%2FQZD%2ECMD HTTP/1.1");
    EXPECT_EQ(lines[6],
              "GET /cgi-bin/delfile.cgi?filename=%2Fhome%2Ftolvo%2FQZD%2ECMD&root=%2Fhome%2Fq%26z%3Dd HTTP/1.1");
    EXPECT_EQ(lines[9], "GET /cgi-bin/reset.cgi HTTP/1.1");

    // A closed server: the request fails with its error, no answer.
    m_comms.AttachHTTPConnection(1, m_comms.GetSession()->GetHttpConnection("127.0.0.1", 1));
    int error = 0;
    EXPECT_EQ(m_comms.SendHTTPRequest(1, "/cgi-bin/x.cgi", &error), nullptr);
    EXPECT_EQ(error, kInternetCannotConnect);
}

} // namespace
