// The simulated unit, spoken to byte by byte as a client would.
#include "platform/TcpSocket.h"
#include "platform/Tick.h"
#include "protocol/PasswordScrambler.h"
#include "support/TempHome.h"
#include "support/UnitSim.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kUnitAddress = "127.0.0.2";

// A decimal number as packed digits, high digit first.
void AppendDigits(Bytes& out, unsigned value, int bytes)
{
    // Two digits go into each byte, so 1234 in two bytes becomes 12 34 and 13 in three bytes
    // becomes 00 00 13. Digits that do not fit are lost from the high end: 12345 in two bytes
    // gives 23 45.
    Bytes field(static_cast<size_t>(bytes));
    // Fills from the last byte backwards, taking the lowest two digits each time; for 34 the tens
    // go to the high half and the ones to the low half, giving 0x34.
    for (int i = bytes - 1; i >= 0; --i, value /= 100)
        field[static_cast<size_t>(i)] = static_cast<uint8_t>((value % 100 / 10) << 4 | value % 10);
    out.insert(out.end(), field.begin(), field.end());
}

void AppendText(Bytes& out, const std::string& text)
{
    // The length prefix has four digits, so a text may be at most 9999 bytes long.
    AppendDigits(out, static_cast<unsigned>(text.size()), 2);
    out.insert(out.end(), text.begin(), text.end());
}

// The client's end of one connection, without any of the client's code.
class RawLink {
public:
    // A connect that does not finish at once is given up to five seconds to complete.
    bool Connect(const std::string& host, uint16_t port)
    {
        return m_socket.Create() &&
               (m_socket.Connect(host, port) == kSocketOk || m_socket.WaitConnected(5000) == kSocketOk);
    }

    // Lets a test go below the helpers, to take a single raw read, close the link, or accept an
    // incoming connection into it.
    CTcpSocket& Socket() { return m_socket; }

    // A send that takes only part of the text counts as a failure; nothing is sent again.
    bool SendText(const std::string& text) { return m_socket.Send(text.data(), text.size()) == int(text.size()); }

    // What arrives within the time, read until the line stays quiet briefly.
    std::string ReadText(uint32_t milliseconds = 5000)
    {
        // The text dialogue carries no lengths, so silence is the only sign of an end: the full
        // time is allowed for the first bytes, then 60 ms without more ends the text. It reads the
        // socket directly and does not see bytes that ReadFrame has already buffered.
        std::string text;
        char chunk[512];
        const uint32_t start = GetTickCount();
        while (TicksSince(start) < milliseconds &&
               m_socket.WaitReadable(text.empty() ? milliseconds - TicksSince(start) : 60)) {
            const int n = m_socket.Receive(chunk, sizeof chunk);
            // A closed link or an error ends the text too, and what came before it is still
            // returned.
            if (n <= 0)
                break;
            text.append(chunk, static_cast<size_t>(n));
        }
        return text;
    }

    bool SendFrame(const Bytes& payload)
    {
        Bytes frame = {'K', 'V', 'M', 's', 'g'};
        // The length counts the eight header bytes as well: a payload of 4 bytes is announced as
        // 12, sent as 00 00 12.
        AppendDigits(frame, static_cast<unsigned>(payload.size() + 8), 3);
        frame.insert(frame.end(), payload.begin(), payload.end());
        return m_socket.Send(frame.data(), frame.size()) == int(frame.size());
    }

    // The payload of the next whole frame; empty when none came in time.
    Bytes ReadFrame(uint32_t milliseconds = 5000)
    {
        // The time covers the whole frame and not each read. Bytes of an unfinished frame stay in
        // m_input when the time runs out, so a later call can complete it.
        const uint32_t start = GetTickCount();
        for (;;) {
            // The mark and the length take eight bytes; before they are all there the length
            // cannot be worked out.
            if (m_input.size() >= 8) {
                EXPECT_EQ(std::string(m_input.begin(), m_input.begin() + 5), "KVMsg");
                // Undoes the packed digits: 00 00 13 gives 13, which leaves 5 bytes of payload
                // after the header.
                size_t total = 0;
                for (size_t i = 5; i < 8; ++i)
                    total = total * 100 + (m_input[i] >> 4) * 10 + (m_input[i] & 0x0F);
                if (m_input.size() >= total) {
                    Bytes payload(m_input.begin() + 8, m_input.begin() + static_cast<std::ptrdiff_t>(total));
                    // Only this frame is removed, as one read may have brought the start of the
                    // next frame, or several whole ones.
                    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(total));
                    return payload;
                }
            }
            if (TicksSince(start) >= milliseconds || !Receive(milliseconds - TicksSince(start)))
                return {};
        }
    }

    // True when the unit closes the link within the time.
    bool ClosedWithin(uint32_t milliseconds)
    {
        // Whatever still arrives is read and thrown away, because the close only shows once the
        // data ahead of it has been taken. Frames a test still needs must be read before this
        // call.
        const uint32_t start = GetTickCount();
        while (TicksSince(start) < milliseconds) {
            if (!m_socket.WaitReadable(milliseconds - TicksSince(start)))
                return false;
            char chunk[512];
            const int n = m_socket.Receive(chunk, sizeof chunk);
            // Zero bytes is an orderly close. An error counts as closed too, unless it only says
            // that there was nothing to read after all.
            if (n == 0 || (n < 0 && m_socket.LastError() != kSocketWouldBlock))
                return true;
        }
        return false;
    }

    // One entry for each successful read made on behalf of ReadFrame, which shows whether a reply
    // came in pieces; ReadText does not record its reads.
    const std::vector<size_t>& ReadSizes() const { return m_readSizes; }
    void ClearReadSizes() { m_readSizes.clear(); }

private:
    // Makes a single read and appends it to m_input; false means silence, a closed link or an
    // error, and ReadFrame treats them alike.
    bool Receive(uint32_t milliseconds)
    {
        if (!m_socket.WaitReadable(milliseconds))
            return false;
        uint8_t chunk[16384];
        const int n = m_socket.Receive(chunk, sizeof chunk);
        if (n <= 0)
            return false;
        m_readSizes.push_back(static_cast<size_t>(n));
        m_input.insert(m_input.end(), chunk, chunk + n);
        return true;
    }

    CTcpSocket m_socket;
    // Received bytes that ReadFrame has not yet handed out as a payload.
    Bytes m_input;
    std::vector<size_t> m_readSizes;
};

// Runs the text dialogue; the unit's last answer.
std::string LogOn(RawLink& link, const std::string& user = "username", const std::string& password = "quibbler")
{
    // Each prompt has to arrive before the next answer is sent, and a wrong prompt stops the
    // exchange. The text returned then is none of the unit's answers, so comparing it with an
    // expected answer fails.
    if (!link.SendText("Open Command Socket") || link.ReadText() != "login: " || !link.SendText(user) ||
        link.ReadText() != "Password: " || !link.SendText(password))
        return "dialogue broken";
    return link.ReadText(1000);
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a caller's search for text in it
    // fails.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UnitSimTest : public ::testing::Test {
protected:
    bool StartUnit(std::vector<std::string> arguments)
    {
        // Port 0 lets the system pick a free port, which the tests then ask from m_sim.Port().
        arguments.insert(arguments.begin(), {"--listen", kUnitAddress + ":0"});
        return m_sim.Start(arguments);
    }

    bool ConnectAndLogOn(RawLink& link)
    {
        // Works only while the unit has its default credentials and answers with the plain log-on
        // text; tests that change either spell the steps out.
        return link.Connect(kUnitAddress, m_sim.Port()) && LogOn(link) == "Command Processor logged on";
    }

    // Declared ahead of m_sim and therefore destroyed after it, so the folder outlives the unit
    // that uses files in it.
    TempHome m_home;
    UnitSim m_sim;
};

TEST_F(UnitSimTest, AnswersTheBasicCommandsAfterTheTextLogOn)
{
    ASSERT_TRUE(StartUnit({}));
    RawLink link;
    ASSERT_TRUE(ConnectAndLogOn(link));

    // The reply repeats the three bytes after the code, with a status byte put in between: 01, 00,
    // then 00 12 34.
    ASSERT_TRUE(link.SendFrame({0x01, 0x00, 0x12, 0x34}));
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x01, 0x00, 0x00, 0x12, 0x34}));
    // Codes outside the unit's list are left out of the answer.
    ASSERT_TRUE(link.SendFrame({0x03, 0x01, 0x07, 0x7A}));
    // After code and status come three bytes for each known code, the code itself and a version of
    // four digits: 01 with 1, then 7A with 1. The 07 that was asked for is missing.
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x03, 0x00, 0x01, 0x00, 0x01, 0x7A, 0x00, 0x01}));
    // A command the unit does not know gets its own code back with status 01, and the link stays
    // usable for the next command.
    ASSERT_TRUE(link.SendFrame({0x99, 0x01}));
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x99, 0x01}));
    ASSERT_TRUE(link.SendFrame({0x04}));
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x04, 0x00}));
    EXPECT_TRUE(link.ClosedWithin(2000));

    // It goes on listening for the next client, and stops cleanly.
    RawLink next;
    EXPECT_TRUE(ConnectAndLogOn(next));
    EXPECT_EQ(m_sim.Stop(), 0);
}

TEST_F(UnitSimTest, WrongCredentialsCloseTheLinkAtOnce)
{
    ASSERT_TRUE(StartUnit({}));
    // One pair has only the password wrong, the other only the user name.
    for (const auto& [user, password] : {std::pair{"username", "wrong"}, std::pair{"nobody", "quibbler"}}) {
        RawLink link;
        ASSERT_TRUE(link.Connect(kUnitAddress, m_sim.Port()));
        ASSERT_TRUE(link.SendText("Open Command Socket"));
        ASSERT_EQ(link.ReadText(), "login: ");
        ASSERT_TRUE(link.SendText(user));
        // The unknown user is asked for a password as well, so the refusal does not tell which of
        // the two was wrong.
        ASSERT_EQ(link.ReadText(), "Password: ");
        // Started before the password goes out. The wait below allows two seconds, so a close that
        // comes late shows up as a failed time check and not as a missing close.
        const uint32_t start = GetTickCount();
        ASSERT_TRUE(link.SendText(password));
        EXPECT_TRUE(link.ClosedWithin(2000)) << user;
        EXPECT_LT(TicksSince(start), 1000u) << user;
    }
}

TEST_F(UnitSimTest, ResetIsAnsweredAndTheLinkClosed)
{
    ASSERT_TRUE(StartUnit({}));
    RawLink link;
    ASSERT_TRUE(link.Connect(kUnitAddress, m_sim.Port()));
    // Sent in place of the opening text, so no log-on comes before it.
    ASSERT_TRUE(link.SendText("Reset System"));
    EXPECT_EQ(link.ReadText(), "About to reset system");
    EXPECT_TRUE(link.ClosedWithin(2000));
}

TEST_F(UnitSimTest, PromptSwitchesChangeHowThePromptsArrive)
{
    ASSERT_TRUE(StartUnit({"--prompts-together"}));
    RawLink together;
    ASSERT_TRUE(together.Connect(kUnitAddress, m_sim.Port()));
    ASSERT_TRUE(together.SendText("Open Command Socket"));
    // ReadText joins what arrives close together, so both prompts appear as one text although only
    // the first has been asked for.
    EXPECT_EQ(together.ReadText(), "login: Password: ");
    ASSERT_TRUE(together.SendText("username"));
    // The password prompt comes again on its own for the client to answer.
    EXPECT_EQ(together.ReadText(), "Password: ");
    ASSERT_TRUE(together.SendText("quibbler"));
    EXPECT_EQ(together.ReadText(), "Command Processor logged on");

    ASSERT_TRUE(StartUnit({"--split-prompts"}));
    RawLink split;
    ASSERT_TRUE(split.Connect(kUnitAddress, m_sim.Port()));
    ASSERT_TRUE(split.SendText("Open Command Socket"));
    // Read directly from the socket, since ReadText would join the pieces and hide the split.
    ASSERT_TRUE(split.Socket().WaitReadable(5000));
    // Filled with zeros so that the three bytes received end as a proper string when they are
    // joined with the rest.
    char first[64] = {};
    ASSERT_EQ(split.Socket().Receive(first, sizeof first), 3);
    EXPECT_EQ(std::string(first) + split.ReadText(), "login: ");
}

TEST_F(UnitSimTest, UnitFileAndSwitchesSetCredentialsAndVersions)
{
    // The version keys are hex with or without 0x. A null removes a code from the unit's list, so
    // the 04 asked for below is absent from the answer, while 01 is not named here and keeps its
    // version 1.
    const std::string file = WriteUnitFile(m_home.Path(), R"({"name": "Yard", "user": "op", "password": "pw",
        "systemType": "WinCE", "versions": {"7A": 2, "0x04": null, "05": 3}})");
    // The password is given both in the file and as a switch, and the switch wins; the user name
    // still comes from the file.
    ASSERT_TRUE(StartUnit({"--unit", file, "--password", "override"}));
    RawLink link;
    ASSERT_TRUE(link.Connect(kUnitAddress, m_sim.Port()));
    ASSERT_EQ(LogOn(link, "op", "override"), "Command Processor logged on");
    ASSERT_TRUE(link.SendFrame({0x03, 0x04, 0x7A, 0x05, 0x01}));
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x03, 0x00, 0x7A, 0x00, 0x02, 0x05, 0x00, 0x03, 0x01, 0x00, 0x01}));
}

TEST_F(UnitSimTest, BadUnitFileOrSwitchStopsTheProgram)
{
    // A misspelt key has to stop the start; if it were ignored, the unit would run with a password
    // the file's writer did not intend.
    const std::string file = WriteUnitFile(m_home.Path(), R"({"pasword": "typo"})");
    EXPECT_FALSE(StartUnit({"--unit", file}));
    // Replies are counted from 1, so 0 names none. In the lines below, 1FF does not fit the single
    // byte of a command code, and a size must be a number or the word "garbled".
    EXPECT_FALSE(StartUnit({"--fault", "wrong-code=0"}));
    EXPECT_FALSE(StartUnit({"--fault", "endless-more=1FF"}));
    EXPECT_FALSE(StartUnit({"--fault", "announce-size=lots"}));
}

TEST_F(UnitSimTest, OpenPortServesFramesOnTheAnnouncedPortOnly)
{
    const uint16_t second = FreePort(kUnitAddress);
    ASSERT_NE(second, 0);
    ASSERT_TRUE(StartUnit({"--open-port", std::to_string(second)}));
    RawLink link;
    ASSERT_TRUE(link.Connect(kUnitAddress, m_sim.Port()));
    // The log-on ends with the announced port in place of the usual text, which is why
    // ConnectAndLogOn cannot be used here.
    ASSERT_EQ(LogOn(link), "Open Port " + std::to_string(second));

    RawLink moved;
    ASSERT_TRUE(moved.Connect(kUnitAddress, second));
    // Frames are taken at once on the second port; the text dialogue is not repeated there.
    ASSERT_TRUE(moved.SendFrame({0x01, 0x00, 0x00, 0x01}));
    EXPECT_EQ(moved.ReadFrame(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x01}));
    // Closed before the next attempt, so the refusal that follows cannot be put down to this
    // client still holding the port.
    moved.Socket().Close();

    // Without a log-on that announced it, the second port takes no one.
    RawLink intruder;
    // The connection itself succeeds; the refusal shows only as the close that follows.
    ASSERT_TRUE(intruder.Connect(kUnitAddress, second));
    EXPECT_TRUE(intruder.ClosedWithin(2000));
}

TEST_F(UnitSimTest, RelayServiceLogsOnWithScrambledCredentials)
{
    const std::string file = WriteUnitFile(m_home.Path(), R"({"user": "acct", "password": "secret",
        "sites": [{"customer": "Kelm", "site": "Depot", "units": [
            {"number": 2, "address": "10.1.2.3", "port": 5200, "viaRelay": true}]}]})");
    ASSERT_TRUE(StartUnit({"--mode", "relay", "--relay-ack-first", "--unit", file}));
    // The strings are taken by value because they are scrambled in place; the caller's texts stay
    // as they are.
    auto logOnFrame = [](std::string user, std::string password) {
        CPasswordScrambler::ScramblePassword(user);
        CPasswordScrambler::ScramblePassword(password);
        Bytes payload = {0x10, 0x01};
        AppendText(payload, user);
        AppendText(payload, password);
        return payload;
    };

    RawLink refused;
    ASSERT_TRUE(refused.Connect(kUnitAddress, m_sim.Port()));
    ASSERT_TRUE(refused.SendFrame(logOnFrame("acct", "guess")));
    EXPECT_TRUE(refused.ClosedWithin(2000));

    RawLink link;
    ASSERT_TRUE(link.Connect(kUnitAddress, m_sim.Port()));
    ASSERT_TRUE(link.SendFrame(logOnFrame("acct", "secret")));
    // With --relay-ack-first an interim answer of status 08 precedes the final status 00, so two
    // frames have to be read for one request.
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x10, 0x08}));
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x10, 0x00}));
    Bytes request = {0x20, 0x01};
    AppendText(request, "Kelm");
    AppendText(request, "Depot");
    ASSERT_TRUE(link.SendFrame(request));
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x20, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x01, 0x00, 0x02, 0x00,
                                       0x03, 0x00, 0x52, 0x00, 0x01}));
    // The customer exists and only the site does not, and that alone must give status 01.
    Bytes unknown = {0x20, 0x01};
    AppendText(unknown, "Kelm");
    AppendText(unknown, "Elsewhere");
    ASSERT_TRUE(link.SendFrame(unknown));
    EXPECT_EQ(link.ReadFrame(), (Bytes{0x20, 0x01}));
}

TEST_F(UnitSimTest, SplitRepliesArriveInPiecesAndWhole)
{
    ASSERT_TRUE(StartUnit({"--fault", "split=3"}));
    RawLink link;
    ASSERT_TRUE(ConnectAndLogOn(link));
    // A reader held off the processor for longer than the unit's pause
    // finds pieces joined, so a busy machine may need a few exchanges to
    // see them apart; every one of them must still come out whole.
    bool seenInPieces = false;
    for (uint8_t sequence = 1; sequence <= 20 && !seenInPieces; ++sequence) {
        // Only the reads of this exchange may count towards seeing pieces.
        link.ClearReadSizes();
        ASSERT_TRUE(link.SendFrame({0x01, 0x00, 0x00, sequence}));
        // The sequence number comes back in the reply, so an answer left over from an earlier
        // exchange would be noticed.
        ASSERT_EQ(link.ReadFrame(), (Bytes{0x01, 0x00, 0x00, 0x00, sequence}));
        const std::vector<size_t>& sizes = link.ReadSizes();
        ASSERT_FALSE(sizes.empty());
        // The whole reply is 13 bytes. A first read of at most 3 bytes with others after it shows
        // that the first piece came alone.
        seenInPieces = sizes.size() > 1 && sizes.front() <= 3u;
    }
    EXPECT_TRUE(seenInPieces);
}

TEST_F(UnitSimTest, NumberedFaultStrikesOnceAndIsLogged)
{
    const std::string log = m_home.File("frames.log");
    ASSERT_TRUE(StartUnit({"--fault", "wrong-code=2", "--frame-log", log}));
    RawLink link;
    ASSERT_TRUE(ConnectAndLogOn(link));
    std::vector<uint8_t> codes;
    for (uint8_t sequence = 1; sequence <= 3; ++sequence) {
        ASSERT_TRUE(link.SendFrame({0x01, 0x00, 0x00, sequence}));
        const Bytes reply = link.ReadFrame();
        ASSERT_FALSE(reply.empty());
        codes.push_back(reply[0]);
    }
    // Only the second reply has its code changed, from 01 to 41; the third is right again, so the
    // fault does not persist.
    EXPECT_EQ(codes, (std::vector<uint8_t>{0x01, 0x41, 0x01}));
    const std::string text = ReadFile(log);
    // A line gives the direction, a 1 for the link, the code, the payload length and the payload
    // in hex. Requests have 4 bytes and replies 5, because of the added status.
    EXPECT_NE(text.find("RX 1 01 4 01000001\nTX 1 01 5 0100000001\nRX 1 01 4 01000002\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TX 1 41 5 4100000002\nRX 1 01 4 01000003\nTX 1 01 5 0100000003\n"), std::string::npos) << text;
    // The log-on went over the same link, but its password must not reach the log.
    EXPECT_EQ(text.find("quibbler"), std::string::npos);
}

// What arrives for the first ping under each fault, read raw for a while.
TEST_F(UnitSimTest, FaultsShapeTheFirstReply)
{
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. It is the sound reply, 8 header bytes and 5 of payload, from which the cases below are
    // derived.
    const std::string ping = std::string("KVMsg\x00\x00\x13\x01\x00\x00\x00\x01", 13);
    struct Case {
        const char* fault;
        std::string expected;
        bool closed;
    };
    // The cut reply keeps 6 of its 13 bytes, the mark and one length byte. The wrong length
    // announces 29 where 13 bytes come, so a reader would wait for 16 that never arrive.
    const Case cases[] = {
        {"truncate=1", ping.substr(0, 6), false},
        {"garbage=1", "garbage", false},
        {"bad-length=1", std::string("KVMsg\x00\x00\x29", 8) + ping.substr(8), false},
        {"drop-after=1", ping, true},
        {"delay=300", ping, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(StartUnit({"--fault", c.fault})) << c.fault;
        RawLink link;
        ASSERT_TRUE(ConnectAndLogOn(link)) << c.fault;
        const uint32_t start = GetTickCount();
        ASSERT_TRUE(link.SendFrame({0x01, 0x00, 0x00, 0x01}));
        // ReadFrame would wait in vain on a cut or overlong frame and hide the damage, so the
        // bytes are taken as they come.
        std::string raw = link.ReadText(1000);
        if (std::string(c.fault) == "delay=300") {
            EXPECT_GE(TicksSince(start), 300u);
        }
        if (c.expected == "garbage") {
            // Sixteen bytes of junk come ahead of the whole reply. Their content is not fixed
            // here, only that they do not begin with the frame mark.
            ASSERT_EQ(raw.size(), 16 + ping.size());
            EXPECT_NE(raw.substr(0, 5), "KVMsg");
            raw = raw.substr(16);
            EXPECT_EQ(raw, ping);
        } else {
            EXPECT_EQ(raw, c.expected) << c.fault;
        }
        // For a link that should stay open this waits out the full 300 ms, which also shows that
        // nothing closes it shortly after the fault.
        EXPECT_EQ(link.ClosedWithin(300), c.closed) << c.fault;
        // The fault struck once: the next exchange is sound (on a new link after a drop).
        RawLink again;
        RawLink& next = c.closed ? again : link;
        if (c.closed) {
            ASSERT_TRUE(ConnectAndLogOn(again));
        }
        ASSERT_TRUE(next.SendFrame({0x01, 0x00, 0x00, 0x02}));
        EXPECT_EQ(next.ReadFrame(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x02})) << c.fault;
    }
}

TEST_F(UnitSimTest, EndlessMoreRepeatsTheReplyWithStatusEightPastAnAbort)
{
    ASSERT_TRUE(StartUnit({"--fault", "endless-more=01"}));
    RawLink link;
    ASSERT_TRUE(ConnectAndLogOn(link));
    ASSERT_TRUE(link.SendFrame({0x01, 0x00, 0x12, 0x34}));
    // A single request was sent; every further frame is the unit repeating its reply with status
    // 08 in place of 00.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(link.ReadFrame(), (Bytes{0x01, 0x08, 0x00, 0x12, 0x34})) << i;
    // The many frames after the abort are needed because replies sent before it may still be
    // queued. At 13 bytes each, 100000 of them make 1.3 MB.
    ASSERT_TRUE(link.SendFrame({0x02}));
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(link.ReadFrame(), (Bytes{0x01, 0x08, 0x00, 0x12, 0x34})) << i;
}

TEST_F(UnitSimTest, AnnouncedSizeReplacesEveryFileSize)
{
    const std::string file = WriteUnitFile(m_home.Path(), R"({"files": {"/f": "abc"}})");
    // The first size is the largest signed 32-bit number in ten packed digits. The second contains
    // 1A, whose low half is no decimal digit, so it cannot be read as a number.
    const struct {
        const char* fault;
        Bytes size;
    } cases[] = {
        {"announce-size=2147483647", {0x21, 0x47, 0x48, 0x36, 0x47}},
        {"announce-size=garbled", {0x00, 0x00, 0x00, 0x1A, 0x00}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(StartUnit({"--unit", file, "--fault", c.fault}));
        RawLink link;
        ASSERT_TRUE(ConnectAndLogOn(link));
        // The file really holds 3 bytes; that size must not appear in either answer.
        ASSERT_TRUE(link.SendFrame({0x40, 0x00, 0x02, '/', 'f'}));
        Bytes expected = {0x40, 0x00};
        expected.insert(expected.end(), c.size.begin(), c.size.end());
        EXPECT_EQ(link.ReadFrame(), expected) << c.fault;
        m_sim.Stop();
    }
}

TEST_F(UnitSimTest, StreamAidSendsFullFramesEndingWithStatusZero)
{
    ASSERT_TRUE(StartUnit({"--stream", "3"}));
    RawLink link;
    ASSERT_TRUE(ConnectAndLogOn(link));
    ASSERT_TRUE(link.SendFrame({0xEE}));
    // Status 8 means that more frames follow and 0 marks the last, so three frames give 8, 8, 0.
    for (uint8_t status : {8, 8, 0}) {
        const Bytes frame = link.ReadFrame();
        ASSERT_EQ(frame.size(), 8192u);
        EXPECT_EQ(frame[0], 0xEE);
        EXPECT_EQ(frame[1], status);
    }
}

// Blocks: 41, status, BCD6 number, BCD10, BCD10 length, data.
TEST_F(UnitSimTest, StreamKeepsItsWindowAndTheFileItStartedWith)
{
    // With one byte to a block, the ten digits make ten blocks, and each block's number tells
    // which digit it must hold: block 4 carries '3'.
    const std::string file = WriteUnitFile(
        m_home.Path(), R"({"versions": {"41": 2}, "blockSize": 1, "streamWindow": 3, "files": {"/a": "0123456789"}})");
    ASSERT_TRUE(StartUnit({"--unit", file}));
    RawLink link;
    ASSERT_TRUE(ConnectAndLogOn(link));
    Bytes request = {0x41};
    AppendText(request, "/a");
    ASSERT_TRUE(link.SendFrame(request));
    // One byte of data makes 16 in all: 1 for the code, 1 for the status, 3 for the number, 5 and
    // 5 for the two long fields, and the data last at index 15. The status stays 08 as long as
    // further blocks follow.
    const auto expectBlock = [&](unsigned number, char data) {
        const Bytes block = link.ReadFrame();
        ASSERT_EQ(block.size(), 16u);
        Bytes head = {0x41, 0x08};
        AppendDigits(head, number, 3);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 5), head);
        EXPECT_EQ(block[15], static_cast<uint8_t>(data));
    };
    for (unsigned n = 1; n <= 3; ++n)
        expectBlock(n, static_cast<char>('0' + n - 1));
    // The window is full: nothing more until an acknowledgement.
    EXPECT_TRUE(link.ReadFrame(200).empty());
    const auto acknowledge = [&](unsigned number) {
        Bytes ack = {0x41};
        AppendDigits(ack, number, 3);
        return link.SendFrame(ack);
    };
    // Frees one place: blocks 2 and 3 are still unacknowledged, so just block 4 may follow.
    ASSERT_TRUE(acknowledge(1));
    expectBlock(4, '3');

    // A file uploaded over the streamed one on a second link does not change
    // the running stream.
    RawLink other;
    ASSERT_TRUE(ConnectAndLogOn(other));
    // The upload opens with the name and the size of 10, and its single block below carries all
    // ten bytes.
    Bytes start = {0x43, 0x01};
    AppendText(start, "/a");
    AppendDigits(start, 10, 5);
    ASSERT_TRUE(other.SendFrame(start));
    EXPECT_EQ(other.ReadFrame(), (Bytes{0x43, 0x00}));
    Bytes block = {0x43, 0x02};
    AppendDigits(block, 1, 3);
    AppendDigits(block, 10, 3);
    AppendDigits(block, 0, 5);
    const std::string replacement = "XXXXXXXXXX";
    block.insert(block.end(), replacement.begin(), replacement.end());
    ASSERT_TRUE(other.SendFrame(block));
    // Waiting for this answer makes sure the block has been dealt with before the stream is
    // allowed to go on.
    ASSERT_EQ(other.ReadFrame().size(), 6u);
    // Lets block 5 go, which must hold '4' from the first content; reading the file anew would
    // give 'X'.
    ASSERT_TRUE(acknowledge(2));
    expectBlock(5, '4');
}

TEST_F(UnitSimTest, ConnectModeCallsTheClientAndLogsOn)
{
    CTcpSocket listener;
    // Port 0 again leaves the choice to the system, and LocalPort tells the unit where to call.
    ASSERT_TRUE(listener.Create(0));
    // Has to come before the unit starts, because the unit makes its connection while starting.
    ASSERT_TRUE(listener.Listen(1));
    ASSERT_TRUE(m_sim.Start({"--connect", "127.0.0.1:" + std::to_string(listener.LocalPort())}));
    // True even before Accept, since the system completes a connection as soon as it is queued on
    // a listening socket.
    EXPECT_TRUE(m_sim.Connected());
    RawLink link;
    // Accepted into the link's own socket, so the same text dialogue runs although the unit was
    // the one that called.
    ASSERT_EQ(listener.Accept(link.Socket(), 5000), kSocketOk);
    EXPECT_EQ(LogOn(link), "Command Processor logged on");
}

} // namespace
