// Reading and setting the unit's clock.
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/FieldWriter.h"

bool CCommandProcessor::ParseUnitTimeReply(const uint8_t* reply, int length, CDateTime& time)
{
    CFieldReader reader = FrameReader(reply, length);
    return reader.Seek(2) && reader.Remaining() == kDateTimeFieldSize && reader.ReadDateTime(time);
}

bool CCommandProcessor::GetUnitTime(bool local, CDateTime& time)
{
    auto reset = [&] {
        time = CDateTime();
        time.SetStatus(CDateTime::invalid);
    };
    return Exchange(
        {static_cast<uint8_t>(local ? 0x48 : 0x49)}, 512, 5000,
        [&](const uint8_t* reply, int length) { return ParseUnitTimeReply(reply, length, time); }, false, reset);
}

bool CCommandProcessor::SetUnitTime(const CDateTime& time)
{
    // An invalid time would go out as all zeros and stop the unit's clock.
    if (!time.IsValid())
        return false;
    std::vector<uint8_t> request = {0x4A};
    CFieldWriter(request).WriteDateTime(time);
    return Exchange(request, 512, 5000, {});
}
