#include "viewcore/movie/MWFBuildFile.h"

#include "codec/MWHeader.h"
#include "codec/WaveletLibrary.h"
#include "platform/MessagePump.h"
#include "platform/PositionedFile.h"
#include "platform/ReplacingFile.h"
#include "protocol/BuildFile.h"
#include "protocol/FieldCodec.h"
#include "viewcore/image/ImageLimits.h"
#include "viewcore/movie/MovieChunks.h"
#include "viewcore/movie/MovieHost.h"
#include "viewcore/movie/MovieSegmentFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <utility>

namespace {

enum ChunkType { frameChunk = 1, listChunk0 = 2, textTableChunk = 5, continuationChunk = 6 };

constexpr int kLinkDigits = 10;
constexpr int kDefaultLocalHistorySize = 1000;
constexpr size_t kCopyBlock = 0x8000;
constexpr uint32_t kContinuationLength = 4;

bool PatchLink(int fd, int64_t chunk, int64_t link)
{
    uint8_t field[5];
    IntToBcd(static_cast<uint64_t>(link), field, kLinkDigits);
    return WriteAt(fd, field, sizeof field, chunk);
}

// A header for a chunk this movie makes itself.
SMWHeader MadeHeader(int type, uint32_t dataLength, const CDateTime& time)
{
    SMWHeader header;
    header.type = type;
    header.dataLength = dataLength;
    header.year = time.GetYear();
    header.month = time.GetMonth();
    header.day = time.GetDay();
    header.hour = time.GetHour();
    header.minute = time.GetMinute();
    header.second = time.GetSecond();
    return header;
}

// Writes a list or table chunk: its link is its own length.
bool WriteInfoChunk(CReplacingFile& target, int type, const CBuildFile& data)
{
    if (data.Length() > 99999999u)
        return true; // its length does not fit the header; the chunk is left out
    SMWHeader header = MadeHeader(type, data.Length(), CDateTime(2000, 1, 1, 0, 0, 0));
    header.headerLength = 40;
    uint8_t buffer[400];
    if (WriteMWHeader(buffer, sizeof buffer, &header) == 0)
        return true;
    header.link = static_cast<uint64_t>(header.headerLength) + data.Length();
    const int length = WriteMWHeader(buffer, sizeof buffer, &header);
    return target.Write(buffer, static_cast<size_t>(length)) && target.Write(data.Data(), data.Length());
}

// Copies a segment of the length; one that ends with a continuation chunk
// (whose data is the segment's last bytes) gets next as the number of the
// file it names.
bool CopySegment(int fd, int64_t length, CReplacingFile& target, bool continued, int next)
{
    if (length < 0 || (continued && length < kContinuationLength))
        return false;
    const int64_t end = continued ? length - kContinuationLength : length;
    std::vector<uint8_t> block(kCopyBlock);
    for (int64_t offset = 0; offset < end;) {
        const size_t n =
            ReadAt(fd, block.data(), static_cast<size_t>(std::min<int64_t>(kCopyBlock, end - offset)), offset);
        if (n == 0 || !target.Write(block.data(), n))
            return false;
        offset += static_cast<int64_t>(n);
    }
    if (!continued)
        return true;
    uint8_t number[kContinuationLength];
    IntToBcd(static_cast<uint64_t>(next), number, 8);
    return target.Write(number, sizeof number);
}

} // namespace

CMWFBuildFile::CMWFBuildFile(CMovieHost* host)
    : m_host(host)
{
}

CMWFBuildFile::~CMWFBuildFile()
{
    Reset();
    if (m_kept >= 0)
        ::close(m_kept);
}

void CMWFBuildFile::Reset()
{
    BuildFile(nullptr, 0);
    DropCache();
    // Temporary segment files are unlinked when created, so closing them
    // deletes them; a file opened for reading is only closed.
    for (size_t n = 0; n < m_segments.size(); ++n) {
        const int fd = m_segments[n];
        if (fd < 0)
            continue;
        if (n == 0 && !m_reading && m_kept < 0)
            m_kept = fd;
        else
            ::close(fd);
    }
    m_segments.clear();
    m_lengths.clear();
    m_index.clear();
    m_segment = 0;
    m_reading = false;
    m_lastChunk = -1;
    m_pendingLength = 0; // the frames' files are emptied or gone
    m_pendingLinkOf = -1;
    m_error.clear();
}

void CMWFBuildFile::FileFailed(int code)
{
    m_error = "the movie's temporary folder " + (m_folder.empty() ? std::string("(unknown)") : m_folder) +
              " took no more (" + std::strerror(code) + ")";
}

void CMWFBuildFile::DropCache()
{
    m_cache.clear();
    m_cache.shrink_to_fit();
    m_cachedFrame = 0;
}

int CMWFBuildFile::SegmentFile(int segment) const
{
    return segment >= 0 && static_cast<size_t>(segment) < m_segments.size() ? m_segments[static_cast<size_t>(segment)]
                                                                            : -1;
}

int64_t CMWFBuildFile::SegmentLength(int segment) const
{
    if (segment < 0 || static_cast<size_t>(segment) >= m_lengths.size() || SegmentFile(segment) < 0)
        return -1;
    return m_lengths[static_cast<size_t>(segment)];
}

void CMWFBuildFile::Reserve(int64_t bytes, int frames)
{
    if (frames > 0)
        m_index.reserve(static_cast<size_t>(frames));
    if (m_kept >= 0 && FileLength(m_kept) > std::max<int64_t>(bytes, 0)) {
        const int trimmed = ::ftruncate(m_kept, static_cast<off_t>(std::max<int64_t>(bytes, 0)));
        static_cast<void>(trimmed); // the file then merely stays longer
    }
}

int64_t CMWFBuildFile::SegmentLimit() const
{
    const int megabytes = m_host ? m_host->LocalHistorySize() : kDefaultLocalHistorySize;
    return int64_t{megabytes > 0 ? megabytes : 0} * 1048576;
}

bool CMWFBuildFile::CreateSegmentFile()
{
    if (m_segments.size() <= static_cast<size_t>(m_segment)) {
        m_segments.resize(static_cast<size_t>(m_segment) + 1, -1);
        m_lengths.resize(m_segments.size(), -1);
    }
    m_reading = false;
    m_lastChunk = -1;
    if (m_kept >= 0) {
        m_segments[static_cast<size_t>(m_segment)] = std::exchange(m_kept, -1);
        m_lengths[static_cast<size_t>(m_segment)] = 0;
        return true;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        FileFailed(error.value());
        return false;
    }
    m_folder = folder.string();
    std::string name = (folder / "MWFXXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        FileFailed(errno);
        return false;
    }
    // Unlinked at once: the file lives as long as it is open, and no crash
    // leaves it behind.
    ::unlink(name.c_str());
    m_segments[static_cast<size_t>(m_segment)] = fd;
    m_lengths[static_cast<size_t>(m_segment)] = 0;
    return true;
}

bool CMWFBuildFile::AppendChunk(const uint8_t* head, size_t headLength, const uint8_t* data, size_t dataLength,
                                int64_t& offset)
{
    const size_t length = headLength + dataLength;
    if (m_pendingLength > 0 && m_pendingLength + length > kPendingBytes && !WritePending())
        return false;
    const int fd = SegmentFile(m_segment);
    offset = SegmentLength(m_segment);
    if (offset < 0)
        return false;
    const bool linked = m_lastChunk >= 0 && offset != 0;
    if (length <= kPendingBytes && (m_pending.size() == kPendingBytes || TryAllocate(m_pending, kPendingBytes))) {
        if (m_pendingLength == 0) {
            m_pendingStart = offset;
            m_pendingLinkOf = linked ? m_lastChunk : -1;
        } else if (linked) {
            // The previous chunk is pending too: its link is set in place.
            IntToBcd(static_cast<uint64_t>(offset), m_pending.data() + (m_lastChunk - m_pendingStart), kLinkDigits);
        }
        std::memcpy(m_pending.data() + m_pendingLength, head, headLength);
        if (dataLength > 0)
            std::memcpy(m_pending.data() + m_pendingLength + headLength, data, dataLength);
        m_pendingLength += length;
    } else {
        // Nothing is pending here: a chunk larger than the pending bytes (or
        // with no memory for them) goes straight into the file.
        if (!WriteAt(fd, head, headLength, offset) ||
            (dataLength > 0 && !WriteAt(fd, data, dataLength, offset + static_cast<int64_t>(headLength))) ||
            (linked && !PatchLink(fd, m_lastChunk, offset))) {
            FileFailed(errno);
            // Cut off what part of the chunk went in. Should that fail too,
            // no link points at the remains, and the segment's length leaves
            // them out.
            const int trimmed = ::ftruncate(fd, static_cast<off_t>(offset));
            static_cast<void>(trimmed);
            return false;
        }
    }
    m_lengths[static_cast<size_t>(m_segment)] = offset + static_cast<int64_t>(length);
    m_lastChunk = offset;
    return true;
}

bool CMWFBuildFile::WritePending()
{
    if (m_pendingLength == 0)
        return true;
    const int fd = SegmentFile(m_segment);
    errno = EBADF; // for a segment without a file
    const size_t written = fd >= 0 ? WrittenAt(fd, m_pending.data(), m_pendingLength, m_pendingStart) : 0;
    const bool whole = written == m_pendingLength;
    int code = errno;
    // The chunk before them leads to the first of them once that is in.
    bool reached = m_pendingLinkOf < 0;
    if (!reached && written > 0) {
        reached = PatchLink(fd, m_pendingLinkOf, m_pendingStart);
        if (!reached)
            code = errno;
    }
    const int64_t firstPending = m_pendingStart;
    m_pendingLength = 0;
    if (whole && reached) {
        m_pendingLinkOf = -1;
        return true;
    }
    FileFailed(code);
    // The file took only part of them (a full disk): the frames it holds
    // whole stay, the others leave the index, and the file is cut back to
    // the last chunk kept, whose link then ends the segment again.
    const int64_t end = reached ? firstPending + static_cast<int64_t>(written) : firstPending;
    while (!m_index.empty() && m_index.back().segment == m_segment &&
           m_index.back().offset + m_index.back().length > end)
        m_index.pop_back();
    const bool keptOne =
        !m_index.empty() && m_index.back().segment == m_segment && m_index.back().offset >= firstPending;
    m_lastChunk = keptOne ? m_index.back().offset : m_pendingLinkOf;
    const int64_t kept = keptOne ? m_index.back().offset + m_index.back().length : firstPending;
    if (fd >= 0) {
        const int trimmed = ::ftruncate(fd, static_cast<off_t>(kept));
        static_cast<void>(trimmed); // the segment's length leaves the remains out
        if (m_lastChunk >= 0)
            PatchLink(fd, m_lastChunk, 0); // should this fail, a reader stops at the cut
    }
    m_lengths[static_cast<size_t>(m_segment)] = kept;
    m_pendingLinkOf = -1;
    DropCache();
    return false;
}

bool CMWFBuildFile::CloseSegment()
{
    SMWHeader header = MadeHeader(continuationChunk, kContinuationLength, CDateTime::GetCurrentTime());
    uint8_t buffer[100];
    if (WriteMWHeader(buffer, sizeof buffer, &header) == 0)
        return false;
    const int length = WriteMWHeader(buffer, sizeof buffer - kContinuationLength, &header);
    IntToBcd(static_cast<uint64_t>(m_segment) + 1, buffer + length, 8);
    int64_t offset = 0;
    if (!AppendChunk(buffer, static_cast<size_t>(length) + kContinuationLength, nullptr, 0, offset) || !WritePending())
        return false;
    ++m_segment;
    m_lastChunk = -1;
    return true;
}

bool CMWFBuildFile::Flush()
{
    m_error.clear();
    return WritePending();
}

bool CMWFBuildFile::AddImage(const uint8_t* chunk, int length, const char* caption)
{
    m_error.clear();
    if (m_reading || !chunk || length <= 0)
        return false;
    SMWHeader header;
    const int oldHeaderLength = ReadMWHeader(chunk, length, &header);
    if (oldHeaderLength == 0 || uint64_t{header.dataLength} > static_cast<uint64_t>(length - oldHeaderLength))
        return false;
    header.link = 0;
    if (caption && *caption)
        header.caption = caption;

    // The new header goes in front of the chunk's own data, which is written
    // straight from where it lies.
    std::vector<uint8_t>& head = m_head;
    const size_t room = kMWHeaderPrefix + header.caption.size() + 1 + 20;
    if (!TryAllocate(head, room)) // no allocation once it has the room
        return false;
    const int headerLength = WriteMWHeader(head.data(), static_cast<int>(room), &header);
    if (headerLength == 0)
        return false;
    const size_t total = static_cast<size_t>(headerLength) + header.dataLength;

    if (!m_segments.empty()) {
        if (SegmentLength(m_segment) > SegmentLimit() && !CloseSegment())
            return false;
    }
    if (SegmentFile(m_segment) < 0 && !CreateSegmentFile())
        return false;

    int64_t offset = 0;
    if (!AppendChunk(head.data(), static_cast<size_t>(headerLength), chunk + oldHeaderLength, header.dataLength,
                     offset))
        return false;
    SImageOffset entry;
    entry.offset = offset;
    entry.segment = m_segment;
    entry.length = static_cast<int>(total);
    entry.time = CDateTime(header.year, header.month, header.day, header.hour, header.minute, header.second);
    entry.milliseconds = header.milliseconds;
    m_index.push_back(entry);
    return true;
}

void CMWFBuildFile::RemoveFrame(int n)
{
    if (n < 1 || n > GetFrameCount())
        return;
    m_index.erase(m_index.begin() + (n - 1));
    DropCache();
}

const uint8_t* CMWFBuildFile::GetFrame(int n)
{
    if (n < 1 || n > GetFrameCount())
        return nullptr;
    if (n == m_cachedFrame && !m_cache.empty())
        return m_cache.data();
    // A frame among the pending bytes is read once they are in the file.
    if (m_pendingLength > 0) {
        const SImageOffset& pending = m_index[static_cast<size_t>(n - 1)];
        if (pending.segment == m_segment && pending.offset + pending.length > m_pendingStart &&
            (!WritePending() || n > GetFrameCount()))
            return nullptr;
    }
    // The block is kept for the next frame: playback reads frame after frame.
    m_cache.clear();
    m_cachedFrame = 0;
    const SImageOffset& entry = m_index[static_cast<size_t>(n - 1)];
    const int fd = SegmentFile(entry.segment);
    if (entry.length <= 0 || fd < 0 || !TryAllocate(m_cache, static_cast<size_t>(entry.length)))
        return nullptr;
    if (ReadAt(fd, m_cache.data(), m_cache.size(), entry.offset) != m_cache.size()) {
        DropCache();
        return nullptr;
    }
    m_cachedFrame = n;
    return m_cache.data();
}

int CMWFBuildFile::GetFrameLength(int n) const
{
    if (n <= 0)
        return static_cast<int>(m_cache.size());
    return n <= GetFrameCount() ? m_index[static_cast<size_t>(n - 1)].length : 0;
}

void CMWFBuildFile::GetFrameTime(int n, CDateTime& time, int& milliseconds) const
{
    if (n < 1 || n > GetFrameCount())
        return;
    time = m_index[static_cast<size_t>(n - 1)].time;
    milliseconds = m_index[static_cast<size_t>(n - 1)].milliseconds;
}

std::string CMWFBuildFile::SegmentFileName(const std::string& moviePath, int n)
{
    std::filesystem::path path(moviePath);
    path.replace_extension();
    return path.string() + "_" + std::to_string(n) + ".mwe";
}

bool CMWFBuildFile::WriteFile(const std::string& path, const CTransactionList& list0, const CTransactionList& list1,
                              const CTransactionList& list2, const CStringTable2& table, std::string* error)
{
    const auto fail = [error](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!WritePending())
        return fail("the movie's last frames could not be written to its temporary file");
    CReplacingFile target;
    if (!target.Open(path))
        return fail(target.GetError());
    bool ok = true;
    const CTransactionList* lists[] = {&list0, &list1, &list2};
    for (int kind = 0; ok && kind < 3; ++kind) {
        if (lists[kind]->empty())
            continue;
        CBuildFile data;
        ok = EncodeTransactionList(*lists[kind], data) && WriteInfoChunk(target, listChunk0 + kind, data);
    }
    if (ok && !table.empty()) {
        CBuildFile data;
        ok = EncodeTextTable(table, data) && WriteInfoChunk(target, textTableChunk, data);
    }
    if (!ok)
        return fail(target.GetError().empty() ? "the movie's lists could not be written" : target.GetError());

    // The movie file is the one switch between the movie on disk and this
    // one: every further segment goes to a segment file that no file beside
    // it uses yet, and only once they are all in place does the movie file,
    // whose continuation names the first of them, replace the old one. A
    // save killed at any moment thus leaves the old movie or the new one
    // whole, and a reader never meets the parts of both.
    std::vector<size_t> segments;
    for (size_t n = 0; n < m_segments.size(); ++n)
        if (m_segments[n] >= 0)
            segments.push_back(n);
    std::set<int> taken, temporaries;
    if (!ScanSegmentFiles(path, taken, temporaries))
        return fail("the folder of " + path + " cannot be read");
    for (const int number : temporaries)
        CReplacingFile::RemoveStaleTemporaries(SegmentFileName(path, number));
    const std::vector<int> numbers = FreshSegmentNumbers(taken, segments.empty() ? 0 : segments.size() - 1);
    std::vector<std::string> written;
    const auto unwrite = [&written] {
        for (const std::string& part : written)
            ::unlink(part.c_str());
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        // Only closed segments end with a continuation; the last one written
        // names no further file when the one behind it was never created.
        const bool continued = static_cast<int>(segments[i]) < m_segment;
        const int next = i + 1 < segments.size() ? numbers[i] : 0;
        const int fd = m_segments[segments[i]];
        const int64_t length = SegmentLength(static_cast<int>(segments[i]));
        if (i == 0) {
            if (!CopySegment(fd, length, target, continued, next)) {
                unwrite();
                return fail(target.GetError().empty() ? "the movie's frames could not be read" : target.GetError());
            }
            continue;
        }
        CReplacingFile segment;
        const std::string name = SegmentFileName(path, numbers[i - 1]);
        if (!segment.Open(name) || !CopySegment(fd, length, segment, continued, next) || !segment.Commit()) {
            unwrite();
            return fail(segment.GetError().empty() ? "the movie's frames could not be read" : segment.GetError());
        }
        written.push_back(name);
    }
    if (!target.Commit()) {
        unwrite();
        return fail(target.GetError());
    }
    // The old movie's segment files, and those a killed save left, are no
    // longer named by anything.
    for (const int number : taken)
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            ::unlink(SegmentFileName(path, number).c_str());
    // A movie without a frame is still written whole (a download of a
    // period without images leaves its file), but reported as not saved.
    if (segments.empty())
        return fail(kNoFrame);
    return true;
}

bool CMWFBuildFile::ReadFile(const std::string& path, CTransactionList& list0, CTransactionList& list1,
                             CTransactionList& list2, CStringTable2& table, const char* progressCaption)
{
    CTransactionList* lists[3] = {&list0, &list1, &list2};
    for (CTransactionList* list : lists)
        list->clear();
    table.clear();
    Reset();
    const bool progress = progressCaption && m_host;
    if (progress)
        m_host->BeginProgress(progressCaption);

    bool result = false;
    int file = 0;
    do {
        CMWFBuildFile reader;
        int next = 0;
        const ReadResult read =
            reader.ReadSegmentFile(file == 0 ? path : SegmentFileName(path, file), lists, table, next);
        if (read == ReadResult::missing)
            break;
        result = read == ReadResult::whole;
        const int count = reader.GetFrameCount();
        bool held = true;
        for (int i = 1; i <= count && held; ++i) {
            // A frame this movie's files cannot take ends the reading: the
            // frames after it would not fit either.
            if (const uint8_t* frame = reader.GetFrame(i))
                held = AppendFrame(frame, reader.GetFrameLength(0)) || m_error.empty();
            if (progress) {
                m_host->SetProgress(count, i);
                PumpMessages();
            }
        }
        if (!held) {
            result = false;
            break;
        }
        // Files are numbered upwards; a continuation naming this file or
        // an earlier one would read for ever.
        if (next <= file)
            break;
        file = next;
    } while (file > 0);

    // The frames read last are in this movie's file, or leave it now.
    if (m_error.empty() && !WritePending())
        result = false;
    if (progress)
        m_host->EndProgress();
    return result;
}

CMWFBuildFile::ReadResult CMWFBuildFile::ReadSegmentFile(const std::string& path, CTransactionList* lists[3],
                                                         CStringTable2& table, int& next)
{
    next = 0;
    Reset();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ReadResult::missing;
    m_segments.assign(1, fd);
    m_reading = true;
    const int64_t size = FileLength(fd);

    // List and table chunks link to themselves plus their own length, frame
    // and continuation chunks count from the first frame chunk, which follows
    // the others: the next chunk lies at the link plus the length of the
    // non-frame chunks before this one.
    int64_t position = 0;
    int64_t before = 0;
    std::vector<uint8_t> data;
    while (position + kMWHeaderPrefix <= size) {
        uint8_t prefix[kMWHeaderPrefix];
        if (ReadAt(fd, prefix, sizeof prefix, position) != sizeof prefix)
            break;
        const int64_t link = static_cast<int64_t>(BcdToInt(prefix, kLinkDigits));
        const int type = static_cast<int>(BcdToInt(prefix + 5, 4));
        const int64_t headerLength = static_cast<int64_t>(BcdToInt(prefix + 7, 4));
        const int64_t dataLength = static_cast<int64_t>(BcdToInt(prefix + 9, 8));
        const int64_t length = headerLength + dataLength;
        // A chunk running past the end of the file was cut short.
        if (headerLength < kMWHeaderPrefix || position + length > size)
            return ReadResult::damaged;

        if (type == frameChunk) {
            SImageOffset entry;
            entry.offset = position;
            entry.length = static_cast<int>(length);
            entry.time = ReadDateTimeField(prefix + 13);
            entry.milliseconds = (prefix[20] >> 4) * 100 + (prefix[20] & 0x0F) * 10;
            m_index.push_back(entry);
        } else if (type >= listChunk0 && type <= continuationChunk) {
            if (!TryAllocate(data, static_cast<size_t>(dataLength)) ||
                ReadAt(fd, data.data(), data.size(), position + headerLength) != data.size())
                return ReadResult::damaged;
            if (type == textTableChunk)
                DecodeTextTable(data.data(), data.size(), table);
            else if (type == continuationChunk)
                next = data.size() >= kContinuationLength ? static_cast<int>(BcdToInt(data.data(), 8)) : 0;
            else
                DecodeTransactionList(data.data(), data.size(), *lists[type - listChunk0]);
        }
        if (link == 0)
            break;
        // The next chunk starts behind this one: chunks that overlapped (or
        // a link leading back) would make the frames copied from the file
        // add up to more than its size.
        const int64_t following = link + before;
        if (following < position + length)
            return ReadResult::damaged;
        if (type >= listChunk0 && type <= continuationChunk)
            before += length;
        position = following;
    }
    return ReadResult::whole;
}
