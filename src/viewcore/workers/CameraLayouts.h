#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CSystemData;

// Camera codes of the layouts: bits 24 to 31 a kind (0 a camera, 1 kept only
// while the site has more cameras than the layout has cells), bits 16 to 23
// the unit index, bits 0 to 15 card x 100 + channel x 10 + camera.
constexpr int CodeKind(uint32_t code)
{
    return static_cast<int>(code >> 24);
}
constexpr int CodeUnit(uint32_t code)
{
    return static_cast<int>((code >> 16) & 0xFF);
}
constexpr int CodeNumber(uint32_t code)
{
    return static_cast<int>(code & 0xFFFF);
}

// What the layouts need of the connected site, taken from the site model in
// one go: its cameras in site order (hidden ones left out) and how many
// cards, channels and cameras each unit has.
struct SSiteCameras {
    std::vector<std::string> names;
    std::vector<uint32_t> codes;
    int totalCameras = 0; // visible cameras of the site
    // cameraCounts[unit][card - 1][channel - 1]: the channel's camera count.
    std::vector<std::vector<std::vector<int>>> cameraCounts;

    static SSiteCameras From(const CSystemData& system);
    // The code names a camera the site has.
    bool HasCamera(uint32_t code) const;
};

// The stored codes of a layout of capacity cells, repaired for the site:
// codes of other kinds and codes of cameras the site does not have are
// dropped, kind-1 codes unless the site has more cameras than cells; then
// the site's first cameras not yet held fill it up to the capacity or the
// site's camera count.
std::vector<uint32_t> RepairLayout(const std::vector<uint32_t>& stored, int capacity, const SSiteCameras& site);

// Puts the code into the cell of the list: when the cell held another code,
// the first other cell that held the new code gets the old one, so that the
// two cameras swap places. false (nothing changed) for a cell beyond the
// list.
bool PutCameraInCell(std::vector<uint32_t>& list, int cell, uint32_t code);

// The four layouts of the connected site (single camera, 4, 9 and 12 cells),
// each listing the cameras of its cells in cell order, kept in the settings
// store under the current site. Entry 0's first code is the camera last
// chosen in single-camera mode. Safe to use from the live worker and the
// interface thread at once.
class CCameraLayouts {
public:
    static constexpr int kLayoutCount = 4;

    // Rebuilds every layout from the settings store, repaired for the site.
    void Load(const SSiteCameras& site);
    // Empty until the next Load.
    void Clear();
    bool IsLoaded() const;

    // The code of the cell of a layout (0 single, 1 four, 2 nine, 3 twelve
    // cells); false for a layout or cell it does not hold.
    bool GetCode(int layout, int cell, uint32_t& code) const;
    std::vector<uint32_t> Layout(int layout) const;

    // Puts the camera into the cell of the layout (swapping, see
    // PutCameraInCell) and writes the layout to the settings store; false
    // when the layout or cell does not exist.
    bool SetCellCamera(int layout, int cell, uint32_t code);
    // The single-camera layout's camera: kept as its first code and written
    // to the settings store.
    void SetSingleCamera(uint32_t code);

private:
    bool Write(int layout) const;

    mutable std::mutex m_lock;
    std::vector<std::vector<uint32_t>> m_layouts;
};
