/*
 * Finds the update packages in a folder that suit a unit type and checks a chosen one again before
 * it is sent. FindUpdates narrows the files by name first, then reads each header for type and
 * version. CheckPackage reads the header afresh and compares it with the listed entry, since the
 * file can change between listing and sending.
 */
#include "config/UpdatePackages.h"

#include "protocol/FieldCodec.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

constexpr char kMagic[] = "KELMNKBI";

// Four packed digits take two bytes, so the fields read start at 10, 12, 14 and 16 and the last
// ends at byte 18, the header size.
int Field(const uint8_t* header, size_t offset)
{
    return static_cast<int>(BcdToInt(header + offset, 4));
}

// The names compare as the Windows file search does: without case.
bool MatchesPattern(const std::string& name, const std::string& prefix)
{
    const auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string shown = upper(name);
    // The length test comes first: it keeps size() - 4 from wrapping below zero and the prefix
    // from overlapping the extension. For "NK_PC_" a name needs at least 10 characters.
    return shown.size() >= prefix.size() + 4 && shown.compare(0, prefix.size(), upper(prefix)) == 0 &&
           shown.compare(shown.size() - 4, 4, ".BIN") == 0;
}

// Tuples compare field by field as numbers, so 2.9.5 sorts before 2.10.0.
auto Version(const SUpdate& update)
{
    return std::make_tuple(update.major, update.minor, update.build);
}

} // namespace

std::string UpdateTypeWord(int systemType)
{
    switch (systemType) {
    case 1:
        return "PC";
    case 2:
        return "EMBD";
    case 3:
    case 4:
        return "CEPC";
    case 5:
        return "VIA";
    default:
        return {};
    }
}

bool PackageSuits(int packageType, int unitType)
{
    return packageType == unitType || (packageType == 3 && unitType == 4);
}

bool ReadPackageHeader(const std::string& path, SPackageHeader& header, uint64_t& size)
{
    // Opening at the end makes tellg give the file size; the read then has to seek back to the
    // start. The size is set even if the magic check fails afterwards, the header only on success.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff end = in.tellg();
    if (end < static_cast<std::streamoff>(kPackageHeaderSize))
        return false;
    size = static_cast<uint64_t>(end);
    uint8_t bytes[kPackageHeaderSize];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes) || std::memcmp(bytes, kMagic, 8) != 0)
        return false;
    header.systemType = Field(bytes, 10);
    header.major = Field(bytes, 12);
    header.minor = Field(bytes, 14);
    header.build = Field(bytes, 16);
    return true;
}

std::vector<SUpdate> FindUpdates(const std::string& folder, int unitType)
{
    std::vector<SUpdate> updates;
    const std::string word = UpdateTypeWord(unitType);
    std::error_code error;
    if (word.empty() || folder.empty() || !std::filesystem::is_directory(folder, error))
        return updates;
    const std::string prefix = "NK_" + word + "_";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || !MatchesPattern(entry.path().filename().string(), prefix))
            continue;
        SPackageHeader header;
        SUpdate update;
        // The name alone does not settle the type: types 3 and 4 share the word "CEPC", and a type
        // 4 package must not be offered to a type 3 unit.
        if (!ReadPackageHeader(entry.path().string(), header, update.size) ||
            !PackageSuits(header.systemType, unitType))
            continue;
        update.major = header.major;
        update.minor = header.minor;
        update.build = header.build;
        update.path = entry.path().string();
        const auto place = std::lower_bound(updates.begin(), updates.end(), update,
                                            [](const SUpdate& a, const SUpdate& b) { return Version(a) < Version(b); });
        // Inserting at the lower bound keeps the list sorted. Of two files with the same version,
        // the one met first stays.
        if (place == updates.end() || Version(*place) != Version(update))
            updates.insert(place, update);
    }
    return updates;
}

bool CheckPackage(const SUpdate& update, int unitType, std::string& why)
{
    SPackageHeader header;
    uint64_t size = 0;
    if (!ReadPackageHeader(update.path, header, size)) {
        why = "The file " + update.path + " is not a software update package.";
        return false;
    }
    if (!PackageSuits(header.systemType, unitType)) {
        why = "The package " + update.path + " is for another type of unit.";
        return false;
    }
    // A bare 18-byte header passes the read above but carries no image. Exactly 512 MiB is still
    // accepted.
    if (size <= kPackageHeaderSize || size > kMaxPackageSize) {
        why = "The package " + update.path + " has no update image of a possible size.";
        return false;
    }
    if (size != update.size || header.major != update.major || header.minor != update.minor ||
        header.build != update.build) {
        why = "The package " + update.path + " has changed since it was listed.";
        return false;
    }
    return true;
}
