#pragma once

#include "platform/DateTime.h"
#include "protocol/NestedTable.h"
#include "viewcore/movie/RegisterTransaction.h"

#include <cstdint>
#include <string>
#include <vector>

class CMovieHost;

// Where a frame's chunk lies.
struct SImageOffset {
    int64_t offset = 0; // within its segment file
    int segment = 0;
    int length = 0; // header and data
    CDateTime time;
    int milliseconds = 0;
};

// A movie: wavelet frames, each one chunk in the movie's temporary segment
// files (only one frame, the cache, is held in memory), with the three
// transaction lists and the text table saved beside them. A movie is written
// as one ".mwf" file followed by one "<name>_<n>.mwe" file per further
// segment; each segment but the last ends with a continuation chunk naming
// the next. Frame numbers are 1-based.
class CMWFBuildFile {
public:
    // The host gives the segment size and shows the reading progress; without
    // one, segments hold 1000 MB and no progress is shown.
    explicit CMWFBuildFile(CMovieHost* host = nullptr);
    ~CMWFBuildFile();
    CMWFBuildFile(const CMWFBuildFile&) = delete;
    CMWFBuildFile& operator=(const CMWFBuildFile&) = delete;

    // Empties the movie: resets the calling thread's decoder, drops the
    // cache, closes the segment files (temporary ones vanish) and the index.
    // The first segment's file is kept, emptied, for the next frames.
    void Reset();
    // Room for a download of about bytes in frames: the index is reserved,
    // and the file kept from the movie before is trimmed to at most bytes.
    void Reserve(int64_t bytes, int frames);

    // Appends a frame chunk as received (header and data), its link cleared
    // and, for a non-empty caption, its caption replaced. false when the
    // chunk has no valid header, is shorter than its header says, the
    // segment file cannot be created or written, or the movie holds a file
    // opened for reading. The last frames taken are written a megabyte at a
    // time: when their file takes no more (a full disk), those it could not
    // take leave the movie again, and that call returns false. Where a file
    // failed it, Error says why; a refused chunk leaves Error empty.
    bool AddImage(const uint8_t* chunk, int length, const char* caption);
    bool AppendFrame(const uint8_t* chunk, int length) { return AddImage(chunk, length, nullptr); }
    // Writes the frames taken last into their file, so that the count is
    // that of the frames the movie holds for good: false (with the reason in
    // Error) when the file took only part of them, which then leave it.
    bool Flush();
    // Why the last AddImage, Flush or ReadFile failed on the movie's own
    // files: their folder and the system's reason; empty when no file did.
    const std::string& Error() const { return m_error; }
    // Drops frame n from the index; its bytes stay in the segment file.
    void RemoveFrame(int n);

    // Frame n's chunk, valid until the next call; null when n is out of range
    // or the read fails.
    const uint8_t* GetFrame(int n);
    // Chunk length of frame n; for n <= 0 that of the cached frame; 0 when
    // there is none.
    int GetFrameLength(int n) const;
    // Leaves the outputs unchanged when n is out of range.
    void GetFrameTime(int n, CDateTime& time, int& milliseconds) const;
    int GetFrameCount() const { return static_cast<int>(m_index.size()); }

    // Writes the movie file and its segment files, each through a temporary
    // file renamed into place. The segment files take numbers that no file
    // beside the movie file uses (1, 2, ... unless an older movie holds
    // them), and the movie file goes in place last: until then the old movie
    // stays whole, afterwards the new one is, and the old movie's segment
    // files are then removed. true when every file was written and the
    // movie holds at least one segment; else the reason goes to error and
    // no file of the movie is left half written (a movie without a frame is
    // written whole, and reported as not saved, with kNoFrame as the reason).
    bool WriteFile(const std::string& path, const CTransactionList& list0, const CTransactionList& list1,
                   const CTransactionList& list2, const CStringTable2& table, std::string* error = nullptr);
    static constexpr const char* kNoFrame = "the movie holds no frame";
    // Replaces the movie, the lists and the table with the content of the
    // movie file and its segment files, read until a file is missing or
    // names no further one. The frames go to this movie's own segments. The
    // result is that of the last file read: false when it was damaged or
    // cut short (what was read before stays) or the movie file is missing.
    // Also false, with the reason in Error, when the movie's own files take
    // no more: the frames that went in stay, the reading ends there.
    bool ReadFile(const std::string& path, CTransactionList& list0, CTransactionList& list1, CTransactionList& list2,
                  CStringTable2& table, const char* progressCaption);

    // The name of segment file n of a movie file: "/x/clip.mwf" has
    // "/x/clip_1.mwe", "/x/clip_2.mwe" ... A continuation chunk names the
    // number of the next file; the numbers of a movie only ever go up.
    static std::string SegmentFileName(const std::string& moviePath, int n);

private:
    enum class ReadResult { missing, damaged, whole };
    // Reads one file into this (empty) movie, which then holds it for
    // reading; next gets the file number its continuation names, else 0.
    ReadResult ReadSegmentFile(const std::string& path, CTransactionList* lists[3], CStringTable2& table, int& next);

    int SegmentFile(int segment) const;
    // The bytes of the segment this movie wrote (its file may hold more, the
    // kept file's earlier content behind them); -1 when it has none.
    int64_t SegmentLength(int segment) const;
    bool CreateSegmentFile();
    bool CloseSegment();
    // Puts a chunk (its header, then its data) at the end of the current
    // segment and links the segment's previous chunk to it; the chunk's
    // offset in offset. The chunk goes into the pending bytes when it fits
    // them, else straight into the file.
    bool AppendChunk(const uint8_t* head, size_t headLength, const uint8_t* data, size_t dataLength, int64_t& offset);
    // Writes the pending bytes into the current segment's file and links the
    // chunk written before them to the first of them. When the file takes
    // only part of them, the frames it holds whole stay and the others leave
    // the index, as if they had never been added: false.
    bool WritePending();
    int64_t SegmentLimit() const;
    void DropCache();
    // Keeps the reason a segment file failed with the system's error code.
    void FileFailed(int code);

    CMovieHost* m_host;
    std::vector<int> m_segments;    // descriptors by segment number, -1 for none
    std::vector<int64_t> m_lengths; // SegmentLength by segment number
    // The first segment's file kept from the movie before (Reset), -1 for
    // none: the next movie writes over its pages, already in memory,
    // rather than into a fresh file whose every page must be found first.
    int m_kept = -1;
    // The folder the segment files are made in, and the reason they failed.
    std::string m_folder;
    std::string m_error;
    std::vector<uint8_t> m_head; // AddImage's header, kept
    std::vector<SImageOffset> m_index;
    int m_segment = 0;
    bool m_reading = false;
    // The offset of the last chunk in the segment being filled, -1 while it
    // holds none: its link is patched when the next chunk arrives.
    int64_t m_lastChunk = -1;
    int m_cachedFrame = 0;
    std::vector<uint8_t> m_cache;
    // The chunks appended last, not yet in the file: the current segment's
    // bytes from m_pendingStart on. They are written when the next chunk
    // does not fit, before a frame among them is read, the segment is closed
    // or the movie is saved, so that a download makes one write call a
    // megabyte rather than three a frame.
    static constexpr size_t kPendingBytes = 1 << 20;
    std::vector<uint8_t> m_pending; // kPendingBytes once a chunk went in
    size_t m_pendingLength = 0;
    int64_t m_pendingStart = 0;
    // The last chunk in the file before the pending ones, whose link is set
    // to the first of them when they are written; -1 for none.
    int64_t m_pendingLinkOf = -1;
};
