#pragma once

#include "platform/DateTime.h"
#include "viewcore/movie/RegisterTransaction.h"

#include <array>
#include <string>
#include <vector>

// The line between the texts of two transactions on a frame.
inline constexpr const char* kTransactionSeparator = "===================";

// The text lines a frame at time shows from the three transaction lists, in
// list order: every transaction whose span holds the time, and, given the
// time of the frame shown before, every one that started after it and
// before this frame (so a short transaction between two shown frames is not
// lost). Each transaction's shown flag records whether it was taken.
std::vector<std::string> FrameTransactionLines(std::array<CTransactionList, 3>& lists, const CDateTime& time,
                                               const CDateTime* previous);

// Any of the lists holds a transaction (the frame then shows its text panel).
bool HasTransactions(const std::array<CTransactionList, 3>& lists);
