// The relay service's commands: the units of a site account, and the
// call-back that makes a unit connect out to this client.
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"
#include "protocol/FieldWriter.h"

namespace {

// Two BCD digits share a byte, so the unit number (4 digits), four octets (4 each), port (6) and
// flag (2) take 2 + 8 + 3 + 1 = 14 bytes. Keep this in step with the reads in GetPellorinSystem.
constexpr size_t kUnitRecordSize = 14;

} // namespace

bool CCommandProcessor::GetPellorinSystem(const std::string& customer, const std::string& site,
                                          std::vector<uint32_t>& addresses, std::vector<uint32_t>& ports,
                                          std::vector<uint8_t>& relayFlags)
{
    std::vector<uint8_t> request = {0x20};
    CFieldWriter writer(request);
    writer.WriteBcd(2, 1);
    writer.WriteCountedText(customer);
    writer.WriteCountedText(site);

    // The reply may span several frames (status 8): every frame's records
    // are read, so no unit of the account goes missing.
    return Exchange(
        request, 16384, 5000,
        [&](const uint8_t* reply, int length) {
            CFieldReader reader(reply, static_cast<size_t>(length));
            uint32_t count = 0;
            if (!reader.Seek(2) || !reader.ReadBcd(4, count))
                return false;
            // Testing for a whole record first lets the reads below go unchecked. A count larger
            // than the records that follow ends the loop early without failing the reply.
            for (uint32_t i = 0; i < count && reader.Remaining() >= kUnitRecordSize; ++i) {
                uint32_t unit = 0;
                uint32_t octets[4] = {};
                uint32_t port = 0;
                uint32_t flag = 0;
                reader.ReadBcd(4, unit);
                for (uint32_t& octet : octets)
                    reader.ReadBcd(4, octet);
                reader.ReadBcd(6, port);
                reader.ReadBcd(2, flag);
                if (unit < 1)
                    continue;
                // The unit number picks the slot, not the order of arrival: if unit 3 comes first,
                // the lists grow to 3 and units 1 and 2 hold zeros until their own records come.
                // Only addresses is measured, so the three lists must keep equal lengths.
                if (addresses.size() < unit) {
                    addresses.resize(unit, 0);
                    ports.resize(unit, 0);
                    relayFlags.resize(unit, 0);
                }
                // Four digits can hold up to 9999, so each octet is cut to a byte before packing:
                // 10, 0, 0, 5 gives 0x0A000005.
                addresses[unit - 1] =
                    (octets[0] % 256) << 24 | (octets[1] % 256) << 16 | (octets[2] % 256) << 8 | (octets[3] % 256);
                ports[unit - 1] = port;
                relayFlags[unit - 1] = flag != 0 ? 1 : 0;
            }
            return true;
        },
        true,
        [&] {
            addresses.clear();
            ports.clear();
            relayFlags.clear();
        });
}

bool CCommandProcessor::PellorinConnectOut(bool on, const std::string& customer, const std::string& site,
                                           int unitNumber, uint32_t callBackAddress, uint16_t callBackPort)
{
    std::vector<uint8_t> request = {0x21};
    CFieldWriter writer(request);
    writer.WriteBcd(2, 1);
    writer.WriteBcd(2, on ? 1 : 0);
    writer.WriteCountedText(customer);
    writer.WriteCountedText(site);
    // A negative number would become a huge one in the cast, so it goes out as 0.
    writer.WriteBcd(4, static_cast<uint64_t>(unitNumber < 0 ? 0 : unitNumber));
    writer.WriteHex(8, callBackAddress);
    writer.WriteBcd(6, callBackPort);
    return Exchange(request, 4096, 5000, {});
}
