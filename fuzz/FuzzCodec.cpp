// libFuzzer entry for the wavelet codec. The first byte picks what the rest
// is fed to: 0 the chunk header reader (and what it reads must write and
// read back the same), 1 the decoder's entry points as they stand, 2 the
// decoder with the stream's check made to fit, so that damaged coded data
// reaches the inner decoding instead of stopping at the check.
#include "FuzzRequire.h"

#include "codec/BitmapHeaders.h"
#include "codec/Crc32.h"
#include "codec/LittleEndian.h"
#include "codec/MWHeader.h"
#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"
#include "codec/WaveletStream.h"

#include <vector>

namespace {

void Header(const std::vector<uint8_t>& bytes)
{
    SMWHeader header;
    const int length = ReadMWHeader(bytes.data(), static_cast<int>(bytes.size()), &header);
    if (length == 0)
        return;
    Require(length >= kMWHeaderPrefix && static_cast<size_t>(length) <= bytes.size());
    std::vector<uint8_t> written(kMWHeaderMaxLength);
    SMWHeader copy = header;
    const int size = WriteMWHeader(written.data(), kMWHeaderMaxLength, &copy);
    Require(size > 0 && size <= length + 1);
    SMWHeader again;
    Require(ReadMWHeader(written.data(), size, &again) == size);
    copy.headerLength = header.headerLength;
    again.headerLength = header.headerLength;
    // The reserved bytes are read whatever they hold; a value beyond four
    // digits keeps its low-order ones when written.
    if (copy.reserved > 9999)
        again.reserved = copy.reserved;
    Require(again == copy);
}

void Decode(const std::vector<uint8_t>& frame)
{
    BuildFile(nullptr, 0);
    if (BuildFile(frame.data(), static_cast<int>(frame.size())) < 0)
        return;
    SDibHandle* dib = DecompressDIB(0);
    if (dib) {
        const uint8_t* info = dib->bytes.data();
        Require(dib->bytes.size() == kInfoHeaderSize + static_cast<size_t>(Get32(info + 4)) * Get32(info + 8) * 3);
    }
    FreeDibHandle(dib);
    BuildFile(nullptr, 0);
}

void DecodeChecked(std::vector<uint8_t> frame)
{
    size_t field = 0;
    if (FindFrameField(frame.data(), frame.size(), field)) {
        const size_t stream = field + kFieldPrefixSize;
        if (frame.size() >= stream + kStreamHeaderSize) {
            const size_t covered = frame.size() - stream - kStreamHeaderSize;
            uint8_t* at = &frame[stream];
            const uint32_t payload = static_cast<uint32_t>(covered - std::min<size_t>(covered, 6u * at[11]));
            Put32(at + 12, payload);
            Put32(at + kStreamCrcOffset, Crc32(at + kStreamHeaderSize, covered));
        }
    }
    Decode(frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // A buffer of its own, so reading past the input is caught.
    const std::vector<uint8_t> rest(data + 1, data + size);
    switch (data[0] % 3) {
    case 0:
        Header(rest);
        break;
    case 1:
        Decode(rest);
        break;
    default:
        DecodeChecked(rest);
        break;
    }
    return 0;
}
