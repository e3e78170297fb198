// The days that hold recorded history, and the history images of a camera:
// the unit gathers them into a file and names it.
#include "platform/ManualResetEvent.h"
#include "platform/Tick.h"
#include "protocol/CommandProcessor.h"
#include "protocol/CommandSocket.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/FieldWriter.h"
#include "protocol/ReplyBound.h"

namespace {

// Asks a unit for the days that hold recordings, and for a file of history images it gathers
// itself. Both image requests build their bytes and pass them to HistoryFileExchange, which holds
// the command lock, sends, and reads frames until one with a status other than 8 parses. Each
// frame goes through ParseHistoryFileFrame, where the command's version decides which fields are
// expected, and frames that announce more to come feed the progress text. The day request goes
// through Exchange instead, with a parser that adds to the list frame by frame.
constexpr int kEmptyReads = 3;
// Ends a reply just as status 0 does, but only for command 0x7A. From version 3 on, such a frame
// also carries a restart time.
constexpr uint8_t kStatusRestart = 21;
// Milliseconds. It serves as the wait for one frame and as the base of the bound on a reply that
// goes on with status 8.
constexpr uint32_t kHistoryReadWait = 12000;

// Negative numbers go out as 0: cast to an unsigned type, -1 would become a huge value that four
// digits cannot hold.
void WriteCameraAddress(CFieldWriter& writer, int card, int channel, int camera)
{
    writer.WriteBcd(4, 1);
    writer.WriteBcd(4, static_cast<uint64_t>(card < 0 ? 0 : card));
    writer.WriteBcd(4, static_cast<uint64_t>(channel < 0 ? 0 : channel));
    writer.WriteBcd(4, static_cast<uint64_t>(camera < 0 ? 0 : camera));
}

} // namespace

// HistoryFileExchange calls this at its start and after every failed attempt, so a caller that
// gets false finds no values left over from an interim frame.
void CCommandProcessor::SHistoryFile::Clear()
{
    fileName.clear();
    imageCount = 0;
    fileSize = 0;
    restartTime = CDateTime();
    // An invalid time together with -1 milliseconds means that the unit gave no restart time.
    restartTime.SetStatus(CDateTime::invalid);
    restartMilliseconds = -1;
    texts.clear();
}

// GetHistoryDays does not ask this itself, so the question is left to its callers.
bool CCommandProcessor::SupportsHistoryDays()
{
    return GetCommandVersion(0x78) > 0;
}

// Adds to days and does not clear it, since a reply can span several frames. The callback in
// GetHistoryDays empties the list.
bool CCommandProcessor::ParseHistoryDaysReply(const uint8_t* reply, int length, std::vector<CDateTime>& days)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t count = 0;
    // The count must match the bytes that follow exactly, so a frame that is cut short or too long
    // is refused before a single day is added.
    if (!reader.Seek(8) || !reader.ReadBcd(4, count) || reader.Remaining() != size_t{count} * kDayRecordSize)
        return false;
    // ParseDayRecord's return value is how far the reader moves on to the next record.
    for (uint32_t i = 0; i < count; ++i)
        reader.Skip(static_cast<size_t>(ParseDayRecord(reader.Current(), static_cast<int>(reader.Remaining()), days)));
    return true;
}

bool CCommandProcessor::GetHistoryDays(int card, int channel, int camera, std::vector<CDateTime>& days)
{
    std::vector<uint8_t> request = {0x78};
    CFieldWriter writer(request);
    writer.WriteBcd(4, static_cast<uint64_t>(card < 0 ? 0 : card));
    writer.WriteBcd(4, static_cast<uint64_t>(channel < 0 ? 0 : channel));
    writer.WriteBcd(4, static_cast<uint64_t>(camera < 0 ? 0 : camera));
    // Every frame is read, so no day goes missing and no frame is left to
    // spoil the next exchange.
    return Exchange(
        request, 16384, 5000,
        [&](const uint8_t* reply, int length) { return ParseHistoryDaysReply(reply, length, days); }, true,
        [&] { days.clear(); });
}

// Reads everything into locals and fills file only once the whole frame has fitted, so a refused
// frame leaves file as it was. The problem text is optional and is set for a bad file size alone.
bool CCommandProcessor::ParseHistoryFileFrame(const uint8_t* reply, int length, int version, SHistoryFile& file,
                                              std::string* problem)
{
    CFieldReader reader = FrameReader(reply, length);
    uint8_t status = 0;
    std::string name;
    uint32_t count = 0;
    uint64_t size = 0;
    if (!reader.Skip(1) || !reader.ReadByte(status) || !reader.ReadCountedText(name) || !reader.ReadBcd(6, count))
        return false;
    // A size that is no number is no size: read as one, its digits above 9
    // would make up a bound for the download.
    if (reader.Remaining() >= DigitFieldSize(10) && !IsDecimal(reader.Current(), 10)) {
        if (problem)
            *problem = "a file size that is not a decimal number";
        return false;
    }
    // A frame too short for the ten digits passes the check above and fails here, without a
    // problem text.
    if (!reader.ReadBcd(10, size))
        return false;
    CStringTable2 texts;
    CDateTime restart;
    restart.SetStatus(CDateTime::invalid);
    int restartMilliseconds = -1;
    // A status 8 frame ends after the size; text groups come only in the closing frame, from
    // version 2 on.
    if (status != 8 && version >= 2) {
        int groups = 0;
        if (!reader.ReadBcd(2, groups))
            return false;
        // Groups and entries count from 1. Two groups of 1 and 3 entries fill (1,1), (2,1), (2,2)
        // and (2,3).
        for (int group = 1; group <= groups; ++group) {
            int entries = 0;
            if (!reader.ReadBcd(2, entries))
                return false;
            for (int entry = 1; entry <= entries; ++entry) {
                std::string text;
                if (!reader.ReadCountedText(text))
                    return false;
                SetTableString2(texts, group, entry, text);
            }
        }
    }
    if (status == kStatusRestart && version >= 3 && !reader.ReadDateTimeHundredths(restart, restartMilliseconds))
        return false;
    // Bytes left over mean that the frame has another layout than the version promised, so none of
    // it is used.
    if (reader.Remaining() != 0)
        return false;
    file.fileName = std::move(name);
    file.imageCount = count;
    file.fileSize = size;
    // An interim frame updates only the name, count and size.
    if (status != 8) {
        file.texts = std::move(texts);
        file.restartTime = restart;
        file.restartMilliseconds = restartMilliseconds;
    }
    return true;
}

// Replaces the first %d and the first %s, in either order, and turns %% into one percent sign;
// anything else is copied. With 12 and "noon", "%d since %s, %d%%" gives "12 since noon, %d%".
std::string CCommandProcessor::FillProgressFormat(const std::string& format, uint32_t count, const std::string& time)
{
    // Filled by hand rather than by printf, so no format text can make it
    // read arguments that are not there.
    std::string text;
    bool countDone = false, timeDone = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // The second test keeps a percent sign at the very end of the format from reading past it;
        // it is copied as it is.
        if (format[i] == '%' && i + 1 < format.size()) {
            const char next = format[i + 1];
            if (next == 'd' && !countDone) {
                text += std::to_string(count);
                countDone = true;
                ++i;
                continue;
            }
            if (next == 's' && !timeDone) {
                text += time;
                timeDone = true;
                ++i;
                continue;
            }
            if (next == '%') {
                text += '%';
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}

// The request must not be empty, as its first byte is read before any check. On true, file holds
// the closing frame's values.
bool CCommandProcessor::HistoryFileExchange(const std::vector<uint8_t>& request, int version, SHistoryFile& file,
                                            const CManualResetEvent* runEvent, const ProgressText& progress,
                                            const std::string& progressFormat, const std::string& progressTime)
{
    const uint8_t code = request[0];
    file.Clear();
    CLockedCommand command(*this);
    // StartExchange uses m_socket, so the null test has to stand before it.
    if (!command.Held() || !m_socket || !StartExchange(code))
        return false;
    std::vector<uint8_t> reply;
    int n = -1;
    // Made once, outside the loop, so all attempts share one bound.
    const CReplyBound bound(kHistoryReadWait, m_multiplier);
    for (int attempt = 0; attempt < kCommandAttempts && Running(runEvent); ++attempt) {
        n = -1;
        if (SendRequest(request)) {
            int emptyReads = 0;
            for (;;) {
                n = Receive(reply, 16384, kHistoryReadWait);
                // Three reads without data are forgiven in each attempt, counted over all its
                // frames and not only in a row. The fourth falls through with n at 0 and ends the
                // attempt.
                if (n == 0 && emptyReads < kEmptyReads) {
                    ++emptyReads;
                    Sleep(20);
                    continue;
                }
                // The length test comes first, so neither byte of the reply is read unless both
                // have arrived.
                const bool statusTaken =
                    n > 1 && (reply[1] == 0 || reply[1] == 8 || (code == 0x7A && reply[1] == kStatusRestart));
                if (!statusTaken || reply[0] != code || !Running(runEvent))
                    break;
                std::string problem;
                if (!ParseHistoryFileFrame(reply.data(), n, version, file, &problem)) {
                    // NoteFailedExchange keeps a text that is already set, so this more exact
                    // reason is not replaced by a general one.
                    m_exchangeProblem =
                        problem.empty() ? "sent a reply to command " + CommandText(code) + " that could not be read."
                                        : "named its history file with " + problem + "; the file was not fetched.";
                    break;
                }
                if (reply[1] != 8)
                    return true;
                // Looked at only after an interim frame, so a closing frame that comes late is
                // still taken. The abort is sent by StopUnendedReply, and the request is not
                // repeated.
                if (bound.Passed()) {
                    StopUnendedReply(code, bound);
                    file.Clear();
                    return false;
                }
                if (progress && !progressFormat.empty() && file.imageCount > 0)
                    progress(FillProgressFormat(progressFormat, file.imageCount, progressTime));
            }
        }
        // The unit may still be gathering or sending: stop it before asking again.
        SendAbort();
        file.Clear();
        if (!m_socket->IsConnected())
            break;
    }
    // A stopped request is no fault of the unit's.
    if (Running(runEvent))
        NoteFailedExchange(code, n, reply, kHistoryReadWait);
    return false;
}

// The version shapes both directions: above 2 the request also carries m_downloadHistorySize, and
// the same number tells the parser whether text groups and a restart time can follow.
bool CCommandProcessor::GetHistoryImageList(int card, int channel, int camera, const CDateTime& start,
                                            int startMilliseconds, const CDateTime& end, int endMilliseconds,
                                            uint32_t number, SHistoryFile& file, const CManualResetEvent* runEvent,
                                            const ProgressText& progress, const std::string& progressFormat)
{
    file.Clear();
    const int version = GetCommandVersion(0x7A);
    std::vector<uint8_t> request = {0x7A};
    CFieldWriter writer(request);
    WriteCameraAddress(writer, card, channel, camera);
    writer.WriteDateTimeHundredths(start, startMilliseconds);
    writer.WriteDateTimeHundredths(end, endMilliseconds);
    writer.WriteBcd(8, number);
    if (version > 2)
        writer.WriteBcd(6, m_downloadHistorySize);
    return HistoryFileExchange(request, version, file, runEvent, progress, progressFormat,
                               start.Format("%d/%m/%Y %H:%M:%S"));
}

bool CCommandProcessor::GetHistoryImage(int card, int channel, int camera, const CDateTime& time, int milliseconds,
                                        SHistoryFile& file, const CManualResetEvent* runEvent,
                                        const ProgressText& progress, const std::string& progressFormat)
{
    std::vector<uint8_t> request = {0x7B};
    CFieldWriter writer(request);
    WriteCameraAddress(writer, card, channel, camera);
    writer.WriteDateTimeHundredths(time, milliseconds);
    // Its frames carry neither text groups nor a restart time.
    return HistoryFileExchange(request, 0, file, runEvent, progress, progressFormat, time.Format("%d/%m/%Y %H:%M:%S"));
}
