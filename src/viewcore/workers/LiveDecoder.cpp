/*
 * Turns one live file into a frame. The file is first split as wavelet fields and, failing that,
 * parsed as a still picture; if it is neither, decoding fails. Both paths set the headers' time
 * and type, wrap the data for the frame's chunks and decode the pixels into the frame. They share
 * m_wrapped, so each wrapped result goes into its chunk before the next wrap.
 */
#include "viewcore/workers/LiveDecoder.h"

#include "protocol/ViewLayout.h"
#include "viewcore/image/PictureFrame.h"

namespace {

constexpr int kHiddenTopRows = 24;

void ToChunk(const std::vector<uint8_t>& bytes, CBuildFile& chunk)
{
    chunk.Clear();
    // The data pointer of an empty vector may be null, so it is not passed on.
    if (!bytes.empty())
        chunk.Append(bytes.data(), static_cast<unsigned>(bytes.size()));
}

} // namespace

bool CLiveDecoder::Decode(const SLiveUnitInfo& unit, bool interlace, const uint8_t* file, size_t length,
                          SMWHeader& first, SMWHeader& second, SPictureFrame& frame)
{
    // Cleared first, so that the reason for an earlier file is not reported for this one; only the
    // still path sets it again.
    m_refusal.clear();
    if (!file || length < 4)
        return false;
    if (const std::optional<SLiveFields> fields = SplitLiveFile(file, length))
        return DecodeFields(unit, *fields, file, length, first, second, frame);
    if (const std::optional<SStillImage> still = ParseStillImage(file, length, unit.siteOffset))
        return DecodeStill(*still, interlace, file, length, first, second, frame);
    return false;
}

bool CLiveDecoder::DecodeFields(const SLiveUnitInfo& unit, const SLiveFields& fields, const uint8_t* file,
                                size_t length, SMWHeader& first, SMWHeader& second, SPictureFrame& frame)
{
    // Kept before decoding, so that a file whose fields turn out undecodable can still be looked
    // into.
    m_debugCopy.Write(file, length);
    first.type = second.type = 1;
    CDateTime time;
    int milliseconds = 0;
    LiveFieldTime(file, unit.windowsCE, unit.siteOffset, time, milliseconds);
    SetHeaderTime(first, time, milliseconds);
    SetHeaderTime(second, time, milliseconds);

    const int rows = unit.ntsc ? kLiveNtscRows : kLivePalRows;
    // The first field is required: without its wrapped form or its pixels the whole file fails.
    if (!WrapLiveField(first, file, fields.firstLength, rows, m_wrapped) ||
        !m_fields.DecodeField(file, fields.firstLength, frame.first))
        return false;
    ToChunk(m_wrapped, frame.chunk1);
    frame.first.FirstField = fields.FirstFieldFlag();
    frame.first.TopRows = kHiddenTopRows;

    const uint8_t* other = file + fields.firstLength;
    // The second field is optional. When it is absent or cannot be wrapped, its chunk and picture
    // are emptied, because the reused frame may still hold those of an earlier image.
    if (fields.secondLength && WrapLiveField(second, other, fields.secondLength, rows, m_wrapped)) {
        ToChunk(m_wrapped, frame.chunk2);
        if (m_fields.DecodeField(other, fields.secondLength, frame.second)) {
            frame.second.FirstField = !fields.FirstFieldFlag();
            frame.second.TopRows = kHiddenTopRows;
        }
    } else {
        frame.chunk2.Clear();
        frame.second.Reuse24(0, 0);
    }
    // The extra data goes with the image it came with.
    frame.extra.Parse(file, fields.firstLength);
    frame.fieldImage = true;
    return true;
}

bool CLiveDecoder::DecodeStill(const SStillImage& still, bool interlace, const uint8_t* file, size_t length,
                               SMWHeader& first, SMWHeader& second, SPictureFrame& frame)
{
    SetHeaderTime(first, still.time, still.milliseconds);
    SetHeaderTime(second, still.time, still.milliseconds);
    first.type = second.type = 1;
    // A still of another type ends here, with no refusal text.
    if (!WrapStillImage(first, file, length, m_wrapped) || still.type != kStillPictureType)
        return false;
    const bool decoded = m_still.Decode(file + still.offset, still.length, still.twoFields, interlace,
                                        frame.cellNeeds[size_t(LayoutFromCommand(frame.viewMode))], frame.first);
    // Taken before the result is tested, so that the reason outlives a failed decode.
    m_refusal = m_still.Refusal();
    if (!decoded)
        return false;
    // The reused frame may have held fields before, so what only that path fills is reset here.
    frame.first.TopRows = 0;
    ToChunk(m_wrapped, frame.chunk1);
    frame.chunk2.Clear();
    frame.second.Reuse24(0, 0);
    frame.extra.Clear();
    frame.fieldImage = false;
    return true;
}
