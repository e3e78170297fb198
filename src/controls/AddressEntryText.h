#pragma once

#include <QString>

#include <cstdint>

// The text of a numbered address entry in the lists of units and servers:
// the string-table format filled with the number, the four address bytes
// (high byte first) and the port.
QString AddressEntryText(unsigned formatId, int number, uint32_t address, uint32_t port);
