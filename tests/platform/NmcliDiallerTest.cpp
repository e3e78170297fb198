// The NetworkManager dialler against a stand-in nmcli that records its
// arguments one per line and what it got on its standard input.
#include "platform/ChildProcess.h"
#include "platform/NmcliDialler.h"
#include "platform/Tick.h"
#include "support/PollUntil.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace {

// Each call closes its record with "--", so the log can be compared call by call. "connection up"
// opens stdin.log before it looks at the hang and fail switches, so that file shows that the dial
// has got so far. With exec the sleep takes over the shell's process, and ending that process ends
// the sleep too.
const char kFakeNmcli[] = R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a" >> "$NMCLI_LOG"; done
echo "--" >> "$NMCLI_LOG"
case "$*" in
  *"connection show"*) printf 'Linux:gsm\nOffice\\:VPN:vpn\n' ;;
  *"connection up"*)
    cat > "$NMCLI_STDIN"
    [ "$NMCLI_HANG" = 1 ] && exec sleep 30
    [ "$NMCLI_FAIL" = 1 ] && { echo "Error: Connection activation failed." >&2; exit 4; }
    exit 0 ;;
esac
exit 0
)";

// A file that cannot be opened gives an empty text, so a missing log shows up as a failed
// comparison.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class NmcliDiallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_program = m_home.File("nmcli");
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete before it is run.
        std::ofstream(m_program) << kFakeNmcli;
        chmod(m_program.c_str(), 0700);
        setenv("NMCLI_LOG", m_home.File("args.log").c_str(), 1);
        setenv("NMCLI_STDIN", m_home.File("stdin.log").c_str(), 1);
        // The environment outlasts a test, so switches set by an earlier one in the same process
        // are cleared.
        unsetenv("NMCLI_FAIL");
        unsetenv("NMCLI_HANG");
    }

    // Dials and waits (bounded) until the dial has ended.
    void DialAndWait(CNmcliDialler& dialler, const std::string& entry, const std::string& password)
    {
        std::string error;
        ASSERT_TRUE(dialler.Dial(
            {entry, "0123", "user", password},
            [this](int state, int code, const std::string& text) {
                // The loop below looks at the states while the dial may still be reporting.
                std::lock_guard lock(m_mutex);
                m_states.push_back(state);
                m_code = code;
                m_text = text;
            },
            error));
        const uint32_t start = GetTickCount();
        while (TicksSince(start) < 10000) {
            {
                std::lock_guard lock(m_mutex);
                // A dial reports the port opening first and its outcome second, so two states mean
                // that it has ended.
                if (m_states.size() >= 2)
                    return;
            }
            Sleep(10);
        }
        FAIL() << "the dial did not end";
    }

    TempHome m_home;
    std::string m_program;
    std::mutex m_mutex;
    std::vector<int> m_states;
    // No exit status is -1, so this value means that nothing was reported.
    int m_code = -1;
    std::string m_text;
};

TEST_F(NmcliDiallerTest, ListsEntriesAndDialsWithThePasswordOnStandardInput)
{
    CNmcliDialler dialler(m_program, 30);
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(dialler.ListEntries(names, error)) << error;
    // The listing escapes a colon within a name by a backslash: "Office\:VPN:vpn" splits at the
    // second colon and gives "Office:VPN".
    EXPECT_EQ(names, (std::vector<std::string>{"Linux", "Office:VPN"}));

    DialAndWait(dialler, "Linux", "pw; rm -rf x");
    EXPECT_EQ(m_states, (std::vector<int>{IDialler::kOpenPort, IDialler::kConnected}));
    // The shell characters in the password arrive unchanged, on one line, and the argument log
    // below shows that the password is not among the arguments.
    EXPECT_EQ(ReadAll(m_home.File("stdin.log")), "gsm.password:pw; rm -rf x\n");
    dialler.HangUp();
    // Three calls in order: the listing, the dial with the constructor's 30 as its wait, and the
    // hang-up.
    EXPECT_EQ(ReadAll(m_home.File("args.log")), "-t\n-f\nNAME,TYPE\nconnection\nshow\n--\n"
                                                "--wait\n30\nconnection\nup\nid\nLinux\npasswd-file\n/dev/stdin\n--\n"
                                                "connection\ndown\nid\nLinux\n--\n");
}

TEST_F(NmcliDiallerTest, EntryNamesPassAsOneArgumentAndFailuresCarryNmclisText)
{
    CNmcliDialler dialler(m_program, 30);
    setenv("NMCLI_FAIL", "1", 1);
    DialAndWait(dialler, "Office \"north\" $(x)", "");
    EXPECT_EQ(m_states, (std::vector<int>{IDialler::kOpenPort, IDialler::kDisconnected}));
    EXPECT_EQ(m_code, 4);
    EXPECT_EQ(m_text, "Error: Connection activation failed.");
    // No password: nothing goes to the standard input.
    EXPECT_NE(ReadAll(m_home.File("args.log")).find("\nid\nOffice \"north\" $(x)\n--\n"), std::string::npos);
}

TEST_F(NmcliDiallerTest, HangUpEndsADialThatHangs)
{
    setenv("NMCLI_HANG", "1", 1);
    CNmcliDialler dialler(m_program, 30);
    std::string error;
    std::atomic<int> calls{0};
    ASSERT_TRUE(dialler.Dial(
        {"Linux", "", "", ""}, [&](int, int, const std::string&) { ++calls; }, error));
    // The stand-in has taken its input and sleeps: the dial hangs.
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(m_home.File("stdin.log")); }));
    const uint32_t start = GetTickCount();
    dialler.HangUp();
    // Far below the 30 s sleep, so the hang-up did not wait for the child to finish by itself.
    EXPECT_LT(TicksSince(start), 5000u);
    // Read straight after HangUp, so the final report must be delivered before HangUp returns.
    EXPECT_EQ(calls, 2); // connecting, then the end of the cancelled dial
}

TEST_F(NmcliDiallerTest, MissingProgramIsReported)
{
    CNmcliDialler dialler("kelmview-test-no-such-nmcli");
    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(dialler.ListEntries(names, error));
    EXPECT_EQ(error, "Dial-up needs NetworkManager, but its command \"kelmview-test-no-such-nmcli\" is not installed.");
}

TEST(ChildProcess, WaitIsBoundedAndCollectsOutput)
{
    CChildProcess process;
    std::string error;
    // The script answers on both outputs and exits with 3, so a mix-up of the streams or a lost
    // status would show.
    ASSERT_TRUE(process.Start("sh", {"-c", "read line; echo \"got $line\"; echo oops >&2; exit 3"}, "hello\n", error));
    ASSERT_TRUE(process.Wait(5000));
    EXPECT_EQ(process.Output(), "got hello\n");
    EXPECT_EQ(process.Errors(), "oops\n");
    EXPECT_EQ(process.ExitCode(), 3);

    ASSERT_TRUE(process.Start("sleep", {"30"}, {}, error));
    const uint32_t start = GetTickCount();
    // A wait that times out leaves the child running, and it can be waited for again.
    EXPECT_FALSE(process.Wait(100));
    std::atomic<bool> cancel{true};
    // The flag is set from the start. This wait could last 5 s, but the check below allows 3 s in
    // all, so the cancel must have ended it.
    EXPECT_FALSE(process.Wait(5000, [&] { return cancel.load(); }));
    process.Stop();
    EXPECT_LT(TicksSince(start), 3000u);
    EXPECT_FALSE(process.Running());
}

} // namespace
