// The unit's drives with their sizes and free space.
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"

namespace {

// Asks the unit for its drives and gathers the answer, which may span several frames, into five
// parallel lists where index i is the same drive in each. GetDriveInfo judges a frame by its
// status and has ParseDriveInfoReply append its records. A record is a BCD4 drive and four BCD10
// values, 2 + 4 * 5 = 22 bytes.
constexpr size_t kDriveRecordSize = 22;

} // namespace

bool CCommandProcessor::ParseDriveInfoReply(const uint8_t* reply, int length, std::vector<uint32_t>& drives,
                                            std::vector<uint64_t>& sizes, std::vector<uint64_t>& freeSpaces,
                                            std::vector<uint64_t>& fourthValues, std::vector<uint64_t>& freeFileEntries)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t count = 0;
    // The records must fill the frame exactly: 3 drives need 66 bytes after the count. The test
    // comes before anything is appended, and because of it the reads in the loop go unchecked.
    if (!reader.Seek(2) || !reader.ReadBcd(4, count) || reader.Remaining() != size_t{count} * kDriveRecordSize)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t drive = 0;
        uint64_t size = 0, freeSpace = 0, fourth = 0, entries = 0;
        reader.ReadBcd(4, drive);
        reader.ReadBcd(10, size);
        reader.ReadBcd(10, freeSpace);
        reader.ReadBcd(10, fourth);
        reader.ReadBcd(10, entries);
        drives.push_back(drive);
        sizes.push_back(size);
        freeSpaces.push_back(freeSpace);
        fourthValues.push_back(fourth);
        freeFileEntries.push_back(entries);
    }
    return true;
}

bool CCommandProcessor::GetDriveInfo(std::vector<uint32_t>& drives, std::vector<uint64_t>& sizes,
                                     std::vector<uint64_t>& freeSpaces, std::vector<uint64_t>& fourthValues,
                                     std::vector<uint64_t>& freeFileEntries)
{
    return ExchangeFrames(
        {0x38}, 16384, 12000,
        [&](const uint8_t* reply, int length) {
            const uint8_t status = reply[1];
            if ((status != 0 && status != 8) ||
                !ParseDriveInfoReply(reply, length, drives, sizes, freeSpaces, fourthValues, freeFileEntries))
                return FrameVerdict::retry;
            // Status 8 says that more frames follow; their records join those already listed.
            return status == 0 ? FrameVerdict::done : FrameVerdict::more;
        },
        [&] {
            // Frames append, so a repeated request would otherwise list drives twice.
            drives.clear();
            sizes.clear();
            freeSpaces.clear();
            fourthValues.clear();
            freeFileEntries.clear();
        },
        true);
}
