#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A software update package: a file "NK_<type word>_*.BIN" of the update
// folder that starts with "KELMNKBI" and five 4-digit packed-BCD fields
// (unused, system type, major, minor, build); the whole file is what the
// unit receives.
struct SPackageHeader {
    int systemType = 0;
    int major = 0;
    int minor = 0;
    int build = 0;
};

// One package offered for a unit.
struct SUpdate {
    int major = 0;
    int minor = 0;
    int build = 0;
    std::string path;
    uint64_t size = 0; // the file's size when it was listed
};

constexpr size_t kPackageHeaderSize = 18;
// Larger files are no package a unit takes.
constexpr uint64_t kMaxPackageSize = uint64_t{512} << 20;

// "PC", "EMBD", "CEPC" (types 3 and 4), "VIA"; empty for any other type.
std::string UpdateTypeWord(int systemType);
// A package of the type is offered to a unit of the type: the same type,
// or type 3 for a unit of type 4.
bool PackageSuits(int packageType, int unitType);
// False when the file cannot be read, is shorter than the header or does
// not start with the magic.
bool ReadPackageHeader(const std::string& path, SPackageHeader& header, uint64_t& size);
// The packages of the folder that suit the unit, in ascending order of
// version, one per version.
std::vector<SUpdate> FindUpdates(const std::string& folder, int unitType);
// Whether the listed package may be sent now: still a package, of a type
// that suits the unit, holding an image after its header, not too large and
// of the size it was listed with. Otherwise why not, for the operator.
bool CheckPackage(const SUpdate& update, int unitType, std::string& why);
