// Point-of-sale registers: days, day transactions, new transactions, receipt
// texts, the caller-driven word search and the register settings. The day
// transactions, texts and search take the command code, because access
// control uses the same layouts with its own codes.
#include "protocol/CommandProcessor.h"
#include "protocol/EventRecords.h"
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kListCapacity = 16384;
constexpr int kSettingsCapacity = 8192;
constexpr uint32_t kRegisterReplyWait = 5000;
// Two times of seven bytes each and a six-digit value of three bytes: 7 + 7 + 3 = 17.
constexpr size_t kTransRecordSize = 17;
constexpr size_t kMaxSearchWord = 150;
constexpr size_t kMaxSettingsText = 999;
// The pair count of a search travels as a BCD2 field.
constexpr size_t kMaxSearchPairs = 99;

// Makes a number fit for the unsigned BCD writer. A negative one goes out as 0 instead of wrapping
// to a huge value.
uint64_t Number(int value)
{
    return static_cast<uint64_t>(std::max(0, value));
}

// Returns a text of up to the limit unchanged and shortens a longer one without telling the
// caller, so an overlong search word or setting does not fail the command.
std::string Cut(const std::string& text, size_t most)
{
    return text.size() > most ? text.substr(0, most) : text;
}

} // namespace

// ---- record and frame readers ----------------------------------------------------

int CCommandProcessor::ParseTransRecord(const uint8_t* bytes, size_t count, std::vector<CDateTime>& starts,
                                        std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    // Reads one transaction and inserts it by start time. The result is the number of bytes used,
    // 17, or 0 when the record is short or unreadable; in that case the lists have not been
    // touched.
    CFieldReader reader(bytes, count);
    CDateTime start;
    CDateTime end;
    uint32_t value = 0;
    if (count < kTransRecordSize || !reader.ReadDateTime(start) || !reader.ReadDateTime(end) ||
        !reader.ReadBcd(6, value))
        return 0;
    // Brings the other two lists to the length of starts before inserting. With 3 starts and 1
    // end, a position of 3 would otherwise lie beyond the end of ends.
    ends.resize(starts.size());
    values.resize(starts.size(), 0);
    // The position is found while starts is still without the new entry, and the same one serves
    // all three lists, so an index keeps naming one transaction.
    const auto at = static_cast<std::ptrdiff_t>(StartOrderedPosition(starts, start));
    starts.insert(starts.begin() + at, start);
    ends.insert(ends.begin() + at, end);
    values.insert(values.begin() + at, value);
    return static_cast<int>(kTransRecordSize);
}

// Shared by the register days and the police days, whose frames differ in where the count stands:
// offset 3 for registers, 5 for a camera. The days are added to what the lists already hold.
bool CCommandProcessor::ReadDayCountFrame(const uint8_t* frame, size_t length, size_t countOffset,
                                          std::vector<CDateTime>& dates, std::vector<uint32_t>& counts)
{
    CFieldReader reader(frame, length);
    uint32_t count = 0;
    if (!reader.Seek(countOffset) || !reader.ReadBcd(4, count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t used = ParseDayCountRecord(reader.Current(), reader.Remaining(), dates, counts);
        // A record that uses no bytes would leave the reader in place and repeat the same failure
        // up to the count. The days read so far are kept and the frame still succeeds.
        if (used == 0)
            break;
        reader.Skip(used);
    }
    return true;
}

// Steps through the records by the size each one reports. As with the day counts, a frame that
// ends early keeps its whole records and succeeds; only an unreadable count fails it.
bool CCommandProcessor::ReadTransFrame(const uint8_t* frame, size_t length, std::vector<CDateTime>& starts,
                                       std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    CFieldReader reader(frame, length);
    uint32_t count = 0;
    if (!reader.Seek(3) || !reader.ReadBcd(4, count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const int used = ParseTransRecord(reader.Current(), reader.Remaining(), starts, ends, values);
        if (used == 0)
            break;
        reader.Skip(static_cast<size_t>(used));
    }
    return true;
}

bool CCommandProcessor::ReadTransText(const uint8_t* frame, size_t length, std::string& text)
{
    CFieldReader reader(frame, length);
    return reader.Seek(3) && reader.ReadCountedText(text);
}

// Fills the settings field by field in the order of the frame, so a failure leaves the fields
// before it already changed. The version tells how many fields the unit sends.
bool CCommandProcessor::ReadRegisterSettings(const uint8_t* frame, size_t length, int reg, int version,
                                             SRegisterSettings& settings)
{
    CFieldReader reader(frame, length);
    int number = -1;
    // The reply names its register, and one that names another register is refused before a
    // setting is touched.
    if (!reader.Seek(2) || !reader.ReadBcd(4, number) || number != reg)
        return false;
    SRegisterSettings& s = settings;
    if (!(reader.ReadBcdFlag(2, s.enabled) && reader.ReadBcd(4, s.comPort) && reader.ReadBcd(8, s.baudRate) &&
          reader.ReadBcd(4, s.serialSetting) && reader.ReadCountedText(s.name) && reader.ReadBcd(4, s.camera) &&
          reader.ReadBcd(4, s.printerType) && reader.ReadCountedText(s.startMarker) &&
          reader.ReadCountedText(s.endMarker) && reader.ReadBcd(4, s.minimumDuration) &&
          reader.ReadBcd(4, s.maximumDuration)))
        return false;
    // Version 1 ends with the maximum duration, version 2 adds the pre-store time, and version 3
    // adds the two output trigger fields. Fields that a version lacks keep the values they had on
    // entry.
    if (version >= 2 && !reader.ReadBcd(4, s.preStore))
        return false;
    return version < 3 || (reader.ReadBcd(4, s.outputTrigger) && reader.ReadBcd(4, s.outputTriggerDuration));
}

// ---- request builders ---------------------------------------------------------------

std::vector<uint8_t> CCommandProcessor::TransSearchRequest(uint8_t code, int number, const CDateTime& from,
                                                           const CDateTime& to, const std::vector<std::string>& words,
                                                           const std::vector<uint32_t>& links, bool caseFlag,
                                                           int version)
{
    // Sized by what it holds, however many words there are.
    std::vector<uint8_t> request = {code};
    CFieldWriter writer(request);
    writer.WriteBcd(2, Number(number));
    writer.WriteDateTime(from);
    writer.WriteDateTime(to);
    // The first word has a fixed place in the request. When there are no words, an empty text
    // holds that place, so the fields behind it do not move.
    writer.WriteCountedText(words.empty() ? std::string() : Cut(words[0], kMaxSearchWord));
    writer.WriteBcd(2, caseFlag ? 1 : 0);
    // Further words exist only from version 2 on; for an older unit the search goes out with its
    // first word alone.
    if (version >= 2) {
        const size_t further = words.empty() ? 0 : words.size() - 1;
        // A further word travels only together with its link, so the shorter list decides. With 4
        // words and 2 links there are 3 further words but 2 pairs, and the fourth word is left
        // out.
        const size_t pairs = std::min({links.size(), further, kMaxSearchPairs});
        writer.WriteBcd(2, pairs);
        for (size_t i = 0; i < pairs; ++i) {
            writer.WriteBcd(2, links[i]);
            // The index is one ahead of the link's because words[0] was already written above.
            writer.WriteCountedText(Cut(words[i + 1], kMaxSearchWord));
        }
    }
    return request;
}

// Writes the fields in the same order and widths in which ReadRegisterSettings takes them, so a
// change to one side needs the same change on the other.
std::vector<uint8_t> CCommandProcessor::RegisterSettingsRequest(int reg, const SRegisterSettings& s)
{
    std::vector<uint8_t> request = {0x36};
    CFieldWriter writer(request);
    // The settings commands carry the register number in four digits, while the transaction
    // commands use two.
    writer.WriteBcd(4, Number(reg));
    writer.WriteBcd(2, s.enabled ? 1 : 0);
    writer.WriteBcd(4, s.comPort);
    writer.WriteBcd(8, s.baudRate);
    writer.WriteBcd(4, s.serialSetting);
    writer.WriteCountedText(Cut(s.name, kMaxSettingsText));
    writer.WriteBcd(4, s.camera);
    writer.WriteBcd(4, s.printerType);
    writer.WriteCountedText(Cut(s.startMarker, kMaxSettingsText));
    writer.WriteCountedText(Cut(s.endMarker, kMaxSettingsText));
    writer.WriteBcd(4, s.minimumDuration);
    writer.WriteBcd(4, s.maximumDuration);
    writer.WriteBcd(4, s.preStore);
    writer.WriteBcd(4, s.outputTrigger);
    writer.WriteBcd(4, s.outputTriggerDuration);
    return request;
}

// ---- commands -----------------------------------------------------------------------

bool CCommandProcessor::GetRegisterDays(int reg, std::vector<CDateTime>& dates, std::vector<uint32_t>& counts)
{
    std::vector<uint8_t> request = {0x30};
    CFieldWriter(request).WriteBcd(2, Number(reg));
    // Works directly on the caller's lists: the reset empties them, so old days are replaced and
    // do not survive a failed command.
    return Exchange(
        request, kListCapacity, kRegisterReplyWait,
        [&](const uint8_t* reply, int length) {
            return ReadDayCountFrame(reply, static_cast<size_t>(length), 3, dates, counts);
        },
        false,
        [&] {
            dates.clear();
            counts.clear();
        });
}

// Common end of the day list and the new-transaction list, which differ only in their requests.
// The transactions are merged into the caller's lists rather than replacing them, so lists from
// several calls can be combined.
bool CCommandProcessor::ExchangeTransList(const std::vector<uint8_t>& request, std::vector<CDateTime>& starts,
                                          std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    // The reset of a repeated attempt clears these lists. Were the caller's lists used instead,
    // the transactions of earlier calls would be lost with them.
    std::vector<CDateTime> localStarts;
    std::vector<CDateTime> localEnds;
    std::vector<uint32_t> localValues;
    const bool ok = Exchange(
        request, kListCapacity, kRegisterReplyWait,
        [&](const uint8_t* reply, int length) {
            return ReadTransFrame(reply, static_cast<size_t>(length), localStarts, localEnds, localValues);
        },
        true,
        [&] {
            localStarts.clear();
            localEnds.clear();
            localValues.clear();
        });
    if (!ok)
        return false;
    // The merge of the starts yields the positions for ends and values, so it has to come first.
    const std::vector<size_t> at = MergeStarts(starts, localStarts);
    InsertAtPositions(ends, localEnds, at);
    InsertAtPositions(values, localValues, at);
    return true;
}

// Takes the command code from the caller; the register version passes 0x31. The request is the
// code, the number and the day.
bool CCommandProcessor::GetTimesForDay(int number, uint8_t code, const CDateTime& day, std::vector<CDateTime>& starts,
                                       std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    std::vector<uint8_t> request = {code};
    CFieldWriter(request).WriteBcd(2, Number(number));
    AppendDayFields(request, day);
    return ExchangeTransList(request, starts, ends, values);
}

bool CCommandProcessor::GetRegisterTimesForDay(int reg, const CDateTime& day, std::vector<CDateTime>& starts,
                                               std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    return GetTimesForDay(reg, 0x31, day, starts, ends, values);
}

bool CCommandProcessor::GetNewTransList(int number, uint8_t code, const CDateTime& since,
                                        std::vector<CDateTime>& starts, std::vector<CDateTime>& ends,
                                        std::vector<uint32_t>& values)
{
    std::vector<uint8_t> request = {code};
    CFieldWriter writer(request);
    writer.WriteBcd(2, Number(number));
    // A time that is not valid is replaced by the start of 1990, so a caller without a last known
    // time can still ask for the list.
    writer.WriteDateTime(since.IsValid() ? since : CDateTime(1990, 1, 1, 0, 0, 0));
    return ExchangeTransList(request, starts, ends, values);
}

bool CCommandProcessor::GetRegisterNewTransList(int reg, const CDateTime& since, std::vector<CDateTime>& starts,
                                                std::vector<CDateTime>& ends, std::vector<uint32_t>& values)
{
    return GetNewTransList(reg, 0x33, since, starts, ends, values);
}

// With a null buffer and a size of 0, allocates a buffer that fits the text. Otherwise size must
// give the room in the caller's buffer, including the closing null. On success size becomes the
// text length without that null.
bool CCommandProcessor::GetTransData(int number, uint8_t code, const CDateTime& start, std::unique_ptr<char[]>& buffer,
                                     int& size)
{
    std::vector<uint8_t> request = {code};
    CFieldWriter writer(request);
    writer.WriteBcd(2, Number(number));
    writer.WriteDateTime(start);
    std::string text;
    if (!Exchange(
            request, kListCapacity, kRegisterReplyWait,
            [&](const uint8_t* reply, int length) { return ReadTransText(reply, static_cast<size_t>(length), text); },
            false, [&] { text.clear(); }))
        return false;
    const int length = static_cast<int>(text.size());
    if (!buffer) {
        // A size without a buffer is a contradiction, and it is refused rather than answered with
        // an allocation.
        if (size != 0)
            return false;
        // A text of 12 bytes gets a buffer of 13, and 13 is also what the check below compares
        // with.
        buffer = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
        size = length + 1;
    }
    // A text that does not fit is a failure, not a success without text.
    if (length >= size)
        return false;
    std::memcpy(buffer.get(), text.data(), text.size());
    buffer[static_cast<size_t>(length)] = '\0';
    // From here size no longer gives the room in the buffer. A caller that reuses the buffer has
    // to set it again: after a text of 12 bytes, a second one of 12 would be refused.
    size = length;
    return true;
}

bool CCommandProcessor::GetRegisterTransData(int reg, const CDateTime& start, std::unique_ptr<char[]>& buffer,
                                             int& size)
{
    return GetTransData(reg, 0x32, start, buffer, size);
}

// Only sends the search and does not read an answer, so true means that the request went out and
// says nothing about matches.
bool CCommandProcessor::StartTransSearch(int number, uint8_t code, const CDateTime& from, const CDateTime& to,
                                         const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                                         bool caseFlag)
{
    // Asked before the lock is taken: the version query is an exchange of
    // its own.
    const int version = GetCommandVersion(code);
    CLockedCommand command(*this);
    if (!command.Held())
        return false;
    // Comes before the socket check and the sending, so it also applies when one of those fails
    // and the method returns false.
    command.Keep();
    if (!m_socket)
        return false;
    const std::vector<uint8_t> request = TransSearchRequest(code, number, from, to, words, links, caseFlag, version);
    // Repeats only a failed send. The first one that succeeds ends the loop, so a request that was
    // sent is not sent twice.
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt)
        if (SendRequest(request))
            return true;
    return false;
}

bool CCommandProcessor::StartRegisterSearch(int reg, const CDateTime& from, const CDateTime& to,
                                            const std::vector<std::string>& words, const std::vector<uint32_t>& links,
                                            bool caseFlag)
{
    return StartTransSearch(reg, 0x34, from, to, words, links, caseFlag);
}

bool CCommandProcessor::GetRegisterValues(int reg, SRegisterSettings& settings)
{
    // Starts from default values, so settings that an older unit does not send hold their defaults
    // and not those of a register read earlier. This also happens when the command then fails.
    settings = SRegisterSettings();
    const int version = GetCommandVersion(0x35);
    std::vector<uint8_t> request = {0x35};
    CFieldWriter(request).WriteBcd(4, Number(reg));
    // Each frame's values overwrite the last; a frame cut short fails the
    // attempt and leaves what it held.
    return Exchange(
        request, kSettingsCapacity, kRegisterReplyWait,
        [&](const uint8_t* reply, int length) {
            return ReadRegisterSettings(reply, static_cast<size_t>(length), reg, version, settings);
        },
        true);
}

bool CCommandProcessor::SetRegisterValues(int reg, const SRegisterSettings& settings)
{
    // The reply carries no settings to read, hence the empty reader. Texts over 999 bytes are
    // shortened in the request, while the caller's settings stay as they are.
    return Exchange(RegisterSettingsRequest(reg, settings), kSettingsCapacity, kRegisterReplyWait, {});
}
