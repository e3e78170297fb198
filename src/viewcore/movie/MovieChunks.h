#pragma once

#include "protocol/BuildFile.h"
#include "protocol/NestedTable.h"
#include "viewcore/movie/RegisterTransaction.h"

#include <cstddef>
#include <cstdint>

// The data of the non-frame chunks of a movie file.
//
// Transaction list: BCD4 entry count; per entry the start and end as 7-byte
// date-time fields, a BCD4 text count and the texts, each ended by a NUL.
// Text table: BCD2 row count; per row a BCD2 text count; per text a BCD4
// length and its bytes.
//
// The writers never let a count or length pass its field: a list keeps its
// first 9999 entries of their first 9999 texts, the table its first 99 rows
// of their first 99 texts of their first 9999 bytes, and a text ends at its
// first NUL, so that a file always reads back as it was written.
constexpr size_t kMaxMovieListEntries = 9999;
constexpr size_t kMaxMovieEntryTexts = 9999;
constexpr size_t kMaxMovieTableRows = 99;
constexpr size_t kMaxMovieRowTexts = 99;
constexpr size_t kMaxMovieTextLength = 9999;

// false when the buffer cannot grow.
bool EncodeTransactionList(const CTransactionList& list, CBuildFile& data);
bool EncodeTextTable(const CStringTable2& table, CBuildFile& data);

// Append what the data holds; an entry or text that would run past the
// end ends the reading there.
void DecodeTransactionList(const uint8_t* data, size_t length, CTransactionList& list);
// Texts go to their (row, text) place, 1-based; rows without texts are kept
// as empty rows.
void DecodeTextTable(const uint8_t* data, size_t length, CStringTable2& table);
