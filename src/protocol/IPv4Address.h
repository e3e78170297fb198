#pragma once

#include <cstdint>
#include <string>

// An IPv4 address is held as a 32-bit number whose top byte is the first
// octet; it is shown and handed to the socket layer as dotted text.
std::string IPv4ToText(uint32_t address);
// Parses exactly four dotted decimal octets (0 to 255); false otherwise, with
// address left unchanged.
bool IPv4FromText(const std::string& text, uint32_t& address);
