#pragma once

#include <cstdint>
#include <string>

// The program's reading of an address text: the leading number goes into the
// high byte, then up to three times the leading number behind the next "."
// (modulo 256) into the next lower byte; missing bytes stay 0, and a text that
// does not start with a number (a host name) gives 0.
uint32_t ConvertAddressText(const std::string& text);

// True when the text is dotted decimal (one to four numbers of at most three
// digits, each below 256, joined by ".") and names some host other than
// 0.0.0.0, which on Linux would reach this machine.
bool IsUsableAddressText(const std::string& text);

// "%d.%d.%d.%d", high byte first.
std::string FormatIPv4(uint32_t address);
