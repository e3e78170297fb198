#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Per-card, per-channel and per-camera values kept as nested arrays. Each
// level owns the levels below it and a missing entry is a null slot. Indexes
// named i, j, k are 1-based; a unit index u is 0-based and comes first.
using CNumberList = std::vector<uint32_t>;
using CNumberTable2 = std::vector<std::unique_ptr<CNumberList>>;       // [i][j]
using CNumberTable3 = std::vector<std::unique_ptr<CNumberTable2>>;     // [i][j][k]
using CUnitNumberTable1 = CNumberTable2;                               // [u][i]
using CUnitNumberTable2 = CNumberTable3;                               // [u][i][j]
using CUnitNumberTable3 = std::vector<std::unique_ptr<CNumberTable3>>; // [u][i][j][k]

using CStringList = std::vector<std::string>;
using CStringTable2 = std::vector<std::unique_ptr<CStringList>>;       // [i][j]
using CStringTable3 = std::vector<std::unique_ptr<CStringTable2>>;     // [i][j][k]
using CUnitStringTable3 = std::vector<std::unique_ptr<CStringTable3>>; // [u][i][j][k]

// Setters create every missing level on the way and return false only for an
// index out of range. Positions added in front of the new one get fill (the
// number setters), 0 (SetUnitTableValue1) or the empty text; positions that
// already exist keep their values.
bool SetTableValue2(CNumberTable2& table, int i, int j, uint32_t value, uint32_t fill);
bool SetTableValue3(CNumberTable3& table, int i, int j, int k, uint32_t value, uint32_t fill);
bool SetUnitTableValue1(CUnitNumberTable1& table, int u, int i, uint32_t value);
bool SetUnitTableValue2(CUnitNumberTable2& table, int u, int i, int j, uint32_t value, uint32_t fill);
bool SetUnitTableValue3(CUnitNumberTable3& table, int u, int i, int j, int k, uint32_t value, uint32_t fill);
bool SetTableString2(CStringTable2& table, int i, int j, const std::string& text);
bool SetTableString3(CStringTable3& table, int i, int j, int k, const std::string& text);
bool SetUnitTableString3(CUnitStringTable3& table, int u, int i, int j, int k, const std::string& text);

// Getters clear out first and return false, leaving it cleared, when an index
// is out of range or a level on the way is missing. Numbers come back as
// signed 32-bit values.
bool GetTableValue2(const CNumberTable2& table, int i, int j, int& out);
bool GetTableValue3(const CNumberTable3& table, int i, int j, int k, int& out);
bool GetUnitTableValue1(const CUnitNumberTable1& table, int u, int i, int& out);
bool GetUnitTableValue2(const CUnitNumberTable2& table, int u, int i, int j, int& out);
bool GetUnitTableValue3(const CUnitNumberTable3& table, int u, int i, int j, int k, int& out);
bool GetTableString2(const CStringTable2& table, int i, int j, std::string& out);
bool GetTableString3(const CStringTable3& table, int i, int j, int k, std::string& out);
bool GetUnitTableString3(const CUnitStringTable3& table, int u, int i, int j, int k, std::string& out);

// i above 0 deletes entry i and leaves a null slot in its place; i of 0
// empties the table; a negative i changes nothing.
void DeleteTableEntry2(CNumberTable2& table, int i);
// i above 0 deletes entry i with all below it and leaves a null slot; i of 0
// or less empties the table. j does not narrow the deletion; it is taken for
// the callers that pass it.
void DeleteTableEntry3(CNumberTable3& table, int i, int j);
void DeleteStringTableEntry3(CStringTable3& table, int i, int j);
// u of 0 or more deletes the branch of unit u and leaves a null slot; a
// negative u empties the table. i and j do not narrow the deletion.
void DeleteUnitTableEntry3(CUnitNumberTable3& table, int u, int i, int j);
void DeleteUnitStringTableEntry3(CUnitStringTable3& table, int u, int i, int j);

// outer: entries of the table; middle: the most entries of one of its arrays;
// inner: the most entries of one array below those. Null slots are skipped.
void GetTableDimensions3(const CNumberTable3& table, int& outer, int& middle, int& inner);
void GetTableDimensions3(const CStringTable3& table, int& outer, int& middle, int& inner);
