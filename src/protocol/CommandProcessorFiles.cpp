// File streams, uploads, unit control and the software installation.
#include "platform/ManualResetEvent.h"
#include "platform/Tick.h"
#include "platform/Timeouts.h"
#include "protocol/BuildFile.h"
#include "protocol/CommandProcessor.h"
#include "protocol/CommandSocket.h"
#include "protocol/FieldCodec.h"
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Fetches files and live images, uploads files, sends short control commands and follows a
// software installation. The three long transfers work alike: a Start method sends the request and
// keeps the command lock, the caller then polls a step method until done is set, and a Finish
// method clears the active flag and gives the lock back. Between these calls the state lives in
// members, so one transfer of each kind can run at a time. GetFile wraps the whole download loop
// for callers that want to block.
constexpr size_t kMaxPath = 500;
// Milliseconds without progress before a transfer is given up, before scaling for slow links.
// Downloads, uploads and installations share it.
constexpr uint32_t kIdleLimit = 5000;
constexpr int kBlockSize = 1024;
constexpr int kStreamCapacity = 8192;
// Longest single wait for a stream's next block, so that a cancel is seen soon.
constexpr uint32_t kBlockWait = 10;

// Slow links wait far longer for a stream's blocks.
uint32_t StreamWaitFactor(int multiplier)
{
    // The cube makes the wait grow fast: multiplier 2 gives 8 and multiplier 3 gives 27.
    return static_cast<uint32_t>(multiplier * multiplier * multiplier);
}

std::string StreamSecondsText(uint32_t milliseconds)
{
    // One decimal is kept, so 2500 becomes "2.5 s"; the largest uint32_t still fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", milliseconds / 1000.0);
    return text;
}

// The path's length is not tested here; callers refuse paths of kMaxPath or more characters first.
std::vector<uint8_t> PathRequest(uint8_t code, const std::string& path)
{
    std::vector<uint8_t> request = {code};
    CFieldWriter(request).WriteCountedText(path);
    return request;
}

} // namespace

// Leaves size at 0 on every failure. The reply needs 7 bytes, 2 in front and 5 for the ten digits.
bool CCommandProcessor::GetFileSize(const std::string& path, uint64_t& size)
{
    size = 0;
    if (path.size() >= kMaxPath)
        return false;
    return Exchange(
        PathRequest(0x40, path), 512, 5000,
        [&](const uint8_t* reply, int length) {
            CFieldReader reader(reply, static_cast<size_t>(length));
            if (length < 7 || !reader.Seek(2))
                return false;
            // Tested before reading so that the failure gets a message naming the file, which
            // GetFile later copies into m_streamError.
            if (!IsDecimal(reader.Current(), 10)) {
                m_exchangeProblem = "gave the size of " + path + " in a field that is not a decimal number.";
                return false;
            }
            return reader.ReadBcd(10, size);
        },
        false, [&] { size = 0; });
}

// ---- download streams --------------------------------------------------------------

unsigned CCommandProcessor::DownloadLimit() const
{
    // The result never exceeds INT_MAX. A limit set by hand wins; otherwise the larger of the
    // default and twice the history size in megabytes applies. A history size of 100 gives 100 <<
    // 21 = 209715200 bytes, while 1024 gives 2^31 and is cut to 2^31 - 1. Widening to 64 bits
    // before the shift keeps large sizes from wrapping.
    constexpr uint64_t kMost = INT_MAX;
    if (m_downloadLimit > 0)
        return static_cast<unsigned>(std::min<uint64_t>(m_downloadLimit, kMost));
    // A unit ends a history file once it has passed the size asked for, by
    // less than an image.
    const uint64_t pass = uint64_t{m_downloadHistorySize} << 21;
    return static_cast<unsigned>(std::min(std::max<uint64_t>(kDefaultDownloadLimit, pass), kMost));
}

// Opens a download that ReceiveFileBlock then carries on. Returns false if a stream is already
// active, the unit's command version is too low, the path is too long or the request cannot be
// sent. m_streamError is set only for a file announced as too large, so a caller may see false
// with an empty error text.
bool CCommandProcessor::StartGetFile(const std::string& path, CBuildFile& buffer, uint64_t announced, bool live)
{
    m_streamError.clear();
    if (m_streamActive)
        return false;
    if (live ? GetCommandVersion(0x42) < 1 : GetCommandVersion(0x41) < 2)
        return false;
    if (!live && announced > static_cast<uint64_t>(INT_MAX)) {
        m_streamError = UnitName() + " announced " + path + " with " + std::to_string(announced) +
                        " bytes, more than a download can hold (" + std::to_string(INT_MAX) +
                        "); the file was not fetched.";
        return false;
    }
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket || path.size() >= kMaxPath)
        return false;
    // The block is kept for the new file: a caller that fetches file after
    // file into one buffer then reuses its pages. It grows with the blocks
    // that arrive, not with what the unit says will come.
    buffer.Clear();
    if (!SendRequest(PathRequest(live ? 0x42 : 0x41, path)))
        return false;
    m_streamAnnounced = announced;
    // A file may not grow past what was announced, nor past the download limit: 3000 announced
    // bytes give a limit of 3000. For a live image announced plays no part in the limit.
    m_streamLimit = live ? m_liveImageLimit : static_cast<unsigned>(std::min<uint64_t>(announced, DownloadLimit()));
    m_streamCode = live ? 0x42 : 0x41;
    m_streamPath = path;
    m_streamActive = true;
    // No block has been seen yet, so the first one is accepted with whatever number it carries,
    // and the count goes on from there.
    m_streamStarted = false;
    m_streamBlock = 0;
    m_streamTick = GetTickCount();
    m_streamBound.Start(kIdleLimit * StreamWaitFactor(m_multiplier), m_multiplier);
    // Reached only when the request has gone out. From here on the lock outlives this method, and
    // FinishStream must run to release it.
    command.Keep();
    return true;
}

// Gives text such as "a/b (command 0x41)" for error messages.
std::string CCommandProcessor::StreamName() const
{
    char command[16];
    std::snprintf(command, sizeof command, "0x%02X", m_streamCode);
    return m_streamPath + " (command " + command + ")";
}

// Ends a stream because of what the unit sent. problem is a clause without unit name or full stop,
// as both are added here. If the abort cannot be sent, the link is closed, since the unit would
// otherwise go on with a transfer nobody reads. Returns false with done set, so that callers can
// return its result directly.
bool CCommandProcessor::StopStream(const std::string& problem, bool& done)
{
    m_streamError = UnitName() + " " + problem;
    if (!SendAbort()) {
        m_socket->Close();
        m_streamError += " and, as the unit did not take the abort, its link closed";
    }
    m_streamError += ".";
    done = true;
    return FinishStream(false);
}

// Every end of an active stream passes through here, as this alone clears m_streamActive and gives
// back the lock kept by StartGetFile. It hands ok back unchanged.
bool CCommandProcessor::FinishStream(bool ok)
{
    m_streamActive = false;
    ClearBusy();
    ReleaseLock();
    return ok;
}

// One polling step of a download, which does not wait for data. True with done unset means call
// again, true with done set means that the stream ended as wanted, and false means failure, with
// the reason in m_streamError if a stream was active. A cancel also returns true, so the caller
// must remember that the file is incomplete. live must be the value given to StartGetFile, as it
// selects the reply code.
bool CCommandProcessor::ReceiveFileBlock(CBuildFile& buffer, bool& done, bool cancel, bool live)
{
    if (!m_streamActive) {
        done = true;
        return false;
    }
    if (cancel) {
        SendAbort();
        done = true;
        return FinishStream(true);
    }
    done = false;
    const uint8_t code = live ? 0x42 : 0x41;
    // Every whole frame already received is taken in one step, and the
    // acknowledgements of its blocks go out together, one frame per block in
    // their order.
    m_streamAcks.clear();
    // With nothing queued this counts as success, so a stream whose only block is its last sends
    // no acknowledgement at all.
    const auto sendAcks = [this] { return m_streamAcks.empty() || m_socket->SendFrames(m_streamAcks) > 0; };
    const auto linkClosed = [&] {
        m_streamError = UnitName() + " closed the link during the transfer of " + StreamName() + ".";
        done = true;
        return FinishStream(false);
    };
    bool tookBlock = false;
    const uint8_t* reply = nullptr;
    // The first call looks at the socket without waiting; the loop then takes the frames that have
    // already arrived, until none is left.
    int n = m_socket->ReceiveFrameInPlace(reply, kStreamCapacity, 0);
    for (; n > 0; n = m_socket->TakeReceivedFrame(reply, kStreamCapacity)) {
        // The block header takes 15 bytes: 2 for code and status, 3 for the block number, 5
        // skipped and 5 for the length. Shorter frames and replies to other commands are passed
        // over and do not count as progress.
        if (n < 15 || reply[0] != code || (reply[1] != 0 && reply[1] != 8))
            continue;
        CFieldReader reader(reply, static_cast<size_t>(n));
        uint32_t block = 0;
        uint64_t length = 0;
        reader.Seek(2);
        reader.ReadBcd(6, block);
        reader.Skip(5);
        reader.ReadBcd(10, length);
        // Blocks come numbered one after the other; a repeated or missing one
        // would corrupt the file without a word, so it ends the transfer.
        if (m_streamStarted && block != m_streamBlock + 1)
            return StopStream("sent block " + std::to_string(block) + " of " + StreamName() + " where block " +
                                  std::to_string(m_streamBlock + 1) + " was due; the transfer was stopped",
                              done);
        m_streamStarted = true;
        m_streamBlock = block;
        // The stated length is cut to the bytes really in the frame, so the append cannot read
        // past its end.
        length = std::min<uint64_t>(length, reader.Remaining());
        // Only the last block may be empty: empty blocks that say more
        // follows move the transfer no further.
        if (length == 0 && reply[1] == 8)
            return StopStream("sent an empty block (block " + std::to_string(block) + ") before the end of " +
                                  StreamName() + "; the transfer was stopped",
                              done);
        // The subtraction cannot wrap, because this test has kept buffer.Length() at or below the
        // limit for every earlier block. With a limit of 3000 and 2048 bytes held, 952 more may
        // come, so a block of 1024 stops the transfer. The buffer must not be filled from
        // elsewhere meanwhile.
        if (length > m_streamLimit - buffer.Length()) {
            const std::string what =
                live ? "one live image (the live image limit)"
                : m_streamLimit < m_streamAnnounced
                    ? "a file (the download limit; it announced " + std::to_string(m_streamAnnounced) + " bytes)"
                    : std::string("a file announced with that size");
            buffer.Append(nullptr, 0);
            return StopStream("sent more than " + std::to_string(m_streamLimit) + " bytes for " + what +
                                  "; the transfer was stopped",
                              done);
        }
        if (buffer.Append(reader.Current(), static_cast<unsigned>(length)) < 0) {
            const uint64_t wanted = buffer.Length() + length;
            buffer.Append(nullptr, 0);
            return StopStream("sent more of " + StreamName() + " than this computer could hold in memory (" +
                                  std::to_string(wanted) + " bytes); the transfer was stopped",
                              done);
        }
        tookBlock = true;
        // Status 0 marks the last block. It gets no acknowledgement of its own, but those queued
        // for the blocks before it still go out before the lock is released.
        if (reply[1] == 0) {
            m_streamTick = GetTickCount();
            done = true;
            if (!sendAcks())
                return linkClosed();
            return FinishStream(true);
        }
        uint8_t ack[1 + DigitFieldSize(6)] = {0x41};
        IntToBcd(block, ack + 1, 6);
        CCommandSocket::AppendFrame(m_streamAcks, ack, sizeof ack);
    }
    // Blocks taken in this step go before a closed link: they are acknowledged and kept, and only
    // a step that brought no block looks at n. The idle time likewise counts only from the last
    // step that took a block.
    if (tookBlock) {
        m_streamTick = GetTickCount();
        if (!sendAcks())
            return linkClosed();
    } else if (n < 0) {
        return linkClosed();
    } else if (TicksSince(m_streamTick) >= StreamReadTimeout()) {
        m_streamError = UnitName() + " sent nothing for " + StreamSecondsText(TicksSince(m_streamTick)) +
                        " during the transfer of " + StreamName() + "; the transfer was stopped.";
        done = true;
        return FinishStream(false);
    }
    // Blocks that come in time but bring next to nothing would hold the
    // stream for ever; a stream that brings nothing at all meets its idle
    // limit.
    if (tookBlock && m_streamBound.Passed(buffer.Length()))
        return StopStream("sent " + std::to_string(buffer.Length()) + " bytes of " + StreamName() + " in " +
                              StreamSecondsText(m_streamBound.ElapsedMs()) + ", less than the " +
                              m_streamBound.RateText() + " a transfer must keep; the transfer was stopped",
                          done);
    return true;
}

// Multiplies in 64 bits and caps the result, as the cube can outgrow a uint32_t. If ScaledTimeout
// gives 10000 at multiplier 2, the limit is 80000 ms.
uint32_t CCommandProcessor::StreamReadTimeout() const
{
    const uint64_t cube = static_cast<uint64_t>(m_multiplier) * m_multiplier * m_multiplier;
    return static_cast<uint32_t>(std::min<uint64_t>(ScaledTimeout(kIdleLimit) * cube, UINT32_MAX));
}

// Returns false at once when no stream is active, and otherwise waits at most timeoutMs; it takes
// no data itself.
bool CCommandProcessor::WaitForFileBlock(uint32_t timeoutMs)
{
    return m_streamActive && m_socket && m_socket->WaitForData(timeoutMs);
}

// Runs a download from start to end. A file's size is asked for first, because it sets the
// stream's limit; a live image has none to ask for. runEvent stays set while the caller wants the
// file, and resetting it stops the fetch. linkLost becomes true only when a ping fails too and at
// least four fetches have failed since the last success.
bool CCommandProcessor::GetFile(const std::string& path, CBuildFile& buffer, const CManualResetEvent* runEvent,
                                bool live, bool* linkLost)
{
    if (linkLost)
        *linkLost = false;
    bool ok = false;
    bool stopped = false;
    uint64_t size = 0;
    const bool sized = live || GetFileSize(path, size);
    // The size request failed before any stream began, so its reason is copied to where callers
    // look for a download's error.
    if (!sized)
        m_streamError = LastExchangeError();
    if (sized && StartGetFile(path, buffer, size, live)) {
        bool done = false;
        while (!done) {
            ok = ReceiveFileBlock(buffer, done, false, live);
            if (!ok)
                break;
            // Tested after each step, even the last one: a file completed just as the event was
            // reset is still reported as not fetched. The cancelling call then finds no active
            // stream and returns at once.
            if (runEvent && !runEvent->IsSet()) {
                bool cancelled = false;
                ReceiveFileBlock(buffer, cancelled, true, live);
                ok = false;
                stopped = true;
                break;
            }
            // Each empty poll waits briefly for the next block instead of
            // spinning; the socket's read pumps messages.
            if (!done)
                WaitForFileBlock(kBlockWait);
        }
    }
    if (ok) {
        m_fileFetchFailures = 0;
        return true;
    }
    // A caller that stopped the fetch is ending: no ping asks whether the
    // link is still up (against a unit that no longer answers, its attempts
    // would hold up a closing view for many seconds).
    if (stopped)
        return false;
    // Counts failures in a row, since each success sets it to 0; a stopped fetch has returned
    // above and does not count. The ping stands before the count in the condition, so it is sent
    // after every failure if linkLost was given.
    ++m_fileFetchFailures;
    if (linkLost && !Ping() && m_fileFetchFailures >= 4)
        *linkLost = true;
    return false;
}

// ---- uploads ------------------------------------------------------------------------

bool CCommandProcessor::StartSendFile(const std::string& localFile, const std::string& remotePath, std::ifstream& file)
{
    if (m_uploadActive)
        return false;
    AttachToCurrentThread(false);
    if (GetCommandVersion(0x43) < 1)
        return false;
    CLockedCommand command(*this);
    if (!command.Held())
        return false;
    if (file.is_open())
        file.close();
    // The caller may pass a stream used before, whose end-of-file or error flags would make the
    // seeks below fail.
    file.clear();
    file.open(localFile, std::ios::binary);
    if (!file.is_open() || !m_socket || remotePath.size() >= kMaxPath)
        return false;
    // The length is the position at the end of the file, after which reading returns to the start.
    // A negative position means that it could not be determined.
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    file.seekg(0, std::ios::beg);
    if (length < 0)
        return false;
    m_uploadLength = static_cast<uint64_t>(length);
    m_uploadPosition = 0;

    // The second byte tells the two upload requests apart: 0x01 announces the file, 0x02 carries a
    // block.
    std::vector<uint8_t> request = {0x43, 0x01};
    CFieldWriter writer(request);
    writer.WriteCountedText(remotePath);
    writer.WriteBcd(10, m_uploadLength);
    if (!SendRequest(request))
        return false;
    std::vector<uint8_t> reply;
    const int n = Receive(reply, 8192, 5000);
    if (n < 2 || reply[0] != 0x43 || (reply[1] != 0 && reply[1] != 8))
        return false;
    m_uploadActive = true;
    m_uploadTick = GetTickCount();
    // Five is the number of unacknowledged blocks at which SendFileBlock begins to wait for the
    // unit. Block numbers start at 1, so 0 in both counters means nothing sent and nothing
    // acknowledged.
    m_window = 5;
    m_blocksSent = 0;
    m_blocksAcknowledged = 0;
    m_socket->Flush();
    command.Keep();
    return true;
}

// Ends an active upload and closes the local file. abort is set where the unit still expects data,
// such as after a cancel, a short read or a wrong acknowledgement, and not after a complete upload
// or a failed link.
bool CCommandProcessor::FinishUpload(bool ok, bool abort, std::ifstream& file)
{
    m_uploadActive = false;
    ClearBusy();
    ReleaseLock();
    file.close();
    if (abort)
        SendAbort();
    return ok;
}

// One step of an upload: takes at most one acknowledgement, sends at most one block, then looks at
// the idle time. done is set to true at an end but never reset here, so the caller starts it at
// false. A cancel ends with true, like a complete upload.
bool CCommandProcessor::SendFileBlock(std::ifstream& file, bool& done, bool cancel)
{
    if (!m_uploadActive)
        return false;
    if (cancel) {
        done = true;
        return FinishUpload(true, true, file);
    }
    if (!file.is_open()) {
        done = true;
        return FinishUpload(false, false, file);
    }

    std::vector<uint8_t> reply;
    // With 4 blocks sent and none acknowledged the step only polls; with 5 it waits up to a second
    // for the unit. Once m_window is 0 it also waits, as only acknowledgements are still to come.
    const bool windowOpen = m_blocksSent < m_blocksAcknowledged + m_window;
    const int n = Receive(reply, 8192, windowOpen ? 0 : 1000);
    if (n >= 6 && reply[0] == 0x43 && (reply[1] == 0 || reply[1] == 8)) {
        CFieldReader reader(reply.data(), static_cast<size_t>(n));
        int block = 0;
        reader.Seek(3);
        reader.ReadBcd(6, block);
        // An acknowledgement must be newer than the last one and name a block already sent. With 7
        // sent and 4 acknowledged, 5 to 7 are valid, and 7 covers 5 and 6 too; a 4 or an 8 ends
        // the upload.
        if (block <= m_blocksAcknowledged || block > m_blocksSent) {
            done = true;
            return FinishUpload(false, true, file);
        }
        m_blocksAcknowledged = block;
        m_uploadTick = GetTickCount();
    } else if (n < 0) {
        done = true;
        return FinishUpload(false, false, file);
    }

    if (m_window != 0 && m_blocksSent - m_blocksAcknowledged <= m_window) {
        // A file of 2500 bytes goes out as 1024, 1024 and 452. The next step finds nothing left
        // and sets m_window to 0, which marks that only acknowledgements are awaited. An empty
        // file gets there on the first step without sending a block.
        const uint64_t left = m_uploadLength - std::min(m_uploadLength, m_uploadPosition);
        const int count = static_cast<int>(std::min<uint64_t>(kBlockSize, left));
        if (count == 0) {
            m_window = 0; // the last block has gone
        } else {
            std::vector<char> data(static_cast<size_t>(count));
            file.read(data.data(), count);
            // The file gave fewer bytes than its announced length, so the upload cannot be
            // completed as promised.
            if (file.gcount() != count) {
                done = true;
                return FinishUpload(false, true, file);
            }
            ++m_blocksSent;
            std::vector<uint8_t> request = {0x43, 0x02};
            CFieldWriter writer(request);
            writer.WriteBcd(6, static_cast<uint64_t>(m_blocksSent));
            writer.WriteBcd(6, static_cast<uint64_t>(count));
            // The offset of the block's first byte, written before the position moves on: with
            // full blocks before it, block 3 carries 2048.
            writer.WriteBcd(10, m_uploadPosition);
            writer.WriteBytes(data.data(), data.size());
            m_uploadPosition += static_cast<uint64_t>(count);
            if (m_socket->SendFrame(request.data(), static_cast<int>(request.size())) <= 0) {
                done = true;
                return FinishUpload(false, false, file);
            }
        }
    } else if (m_window == 0 && m_blocksAcknowledged == m_blocksSent) {
        // All data has gone and every block is acknowledged, which is the only way an upload ends
        // as complete.
        done = true;
        return FinishUpload(true, false, file);
    }

    // The tick is renewed by valid acknowledgements only, so sending blocks does not keep a silent
    // unit's upload alive.
    if (TicksSince(m_uploadTick) > ScaledTimeout(kIdleLimit)) {
        done = true;
        return FinishUpload(false, true, file);
    }
    return true;
}

// ---- unit control -----------------------------------------------------------------

bool CCommandProcessor::CommitToFlash()
{
    // The unit answers "still writing" (status 8) until the flash is written.
    return Exchange({0x05}, 128, 5000, {}, true);
}

bool CCommandProcessor::ReloadData()
{
    return Exchange({0x06}, 128, 5000, {});
}

// A negative argument is sent as 0, since the field holds digits without a sign.
bool CCommandProcessor::ResetSystem(int argument)
{
    std::vector<uint8_t> request = {0x09};
    CFieldWriter(request).WriteBcd(4, static_cast<uint64_t>(std::max(0, argument)));
    return Exchange(request, 128, 5000, {});
}

// The fraction counts ten-thousandths: 3 and 2500 give 3.25. The pair 9999 and 9999 is reported as
// -1.0, so callers must test for a negative value before using it as a voltage. A failed call
// leaves 0.
bool CCommandProcessor::GetBatteryLevel(double& volts)
{
    volts = 0;
    return Exchange(
        {0x08}, 128, 5000,
        [&](const uint8_t* reply, int length) {
            CFieldReader reader(reply, static_cast<size_t>(length));
            uint32_t whole = 0;
            uint32_t fraction = 0;
            if (!reader.Seek(2) || !reader.ReadBcd(4, whole) || !reader.ReadBcd(4, fraction))
                return false;
            volts = whole == 9999 && fraction == 9999 ? -1.0 : whole + fraction * 0.0001;
            return true;
        },
        false, [&] { volts = 0; });
}

// Any flag other than 0 is sent as 1. Units without the command are not asked and give false.
bool CCommandProcessor::SetUpdateMode(int flag)
{
    if (GetCommandVersion(0x0B) < 1)
        return false;
    std::vector<uint8_t> request = {0x0B};
    CFieldWriter(request).WriteBcd(2, flag ? 1 : 0);
    return Exchange(request, 4096, 5000, {});
}

// ---- software installation ----------------------------------------------------------

bool CCommandProcessor::StartApplyUpdate(const std::string& path)
{
    if (m_applyActive || GetCommandVersion(0x0A) <= 0)
        return false;
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket || path.size() >= kMaxPath)
        return false;
    if (!SendRequest(PathRequest(0x0A, path)))
        return false;
    m_applyActive = true;
    m_applyTick = GetTickCount();
    command.Keep();
    return true;
}

// The single end of an installation, whether complete, failed or cancelled; without it the lock
// kept by StartApplyUpdate would stay held.
bool CCommandProcessor::FinishApply(bool ok, bool abort)
{
    m_applyActive = false;
    ClearBusy();
    ReleaseLock();
    if (abort)
        SendAbort();
    return ok;
}

// Waits up to half a second for one progress reply. True with done unset means that the
// installation goes on, even if nothing arrived in this call; state, position and total are then 0
// and should not be taken as progress. A cancel sends an abort and returns true with done set.
bool CCommandProcessor::GetApplyUpdateStatus(int& state, uint64_t& position, uint64_t& total, bool& done, bool cancel)
{
    if (!m_applyActive) {
        done = true;
        return false;
    }
    state = 0;
    position = 0;
    total = 0;
    if (cancel) {
        done = true;
        return FinishApply(true, true);
    }
    std::vector<uint8_t> reply;
    const int n = Receive(reply, 8192, 500);
    if (n >= 2 && reply[0] == 0x0A && (reply[1] == 0 || reply[1] == 8)) {
        // The progress fields need 13 bytes, 2 in front, 1 for state and 5 for each number. A
        // shorter reply still proves that the unit is at work and renews the idle time, but leaves
        // the three outputs at 0.
        if (n >= 13) {
            CFieldReader reader(reply.data(), static_cast<size_t>(n));
            reader.Seek(2);
            reader.ReadBcd(2, state);
            reader.ReadBcd(10, position);
            reader.ReadBcd(10, total);
        }
        m_applyTick = GetTickCount();
        if (reply[1] == 0) {
            done = true;
            return FinishApply(true, false);
        }
        return true;
    }
    // Ends the wait when the link fails or no valid reply has come within the idle limit. No abort
    // is sent here, unlike on a cancel.
    if (n < 0 || TicksSince(m_applyTick) >= ScaledTimeout(kIdleLimit)) {
        done = true;
        return FinishApply(false, false);
    }
    return true;
}
