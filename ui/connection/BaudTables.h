#pragma once
// The baud rates the module can be set to, by baud index, and the link timing value the driver
// gets for each.

#include <cstdint>

// Rate in Bd of a baud index 0-8; 9600 for any other index.
uint32_t BaudRateFromIndex(uint8_t index);

// Index of a rate in the table by exact match; 4 (9600 Bd) for any other rate.
uint8_t BaudIndexFromRate(uint32_t rate);

// Link timing value handed to the driver's SetConfig for a baud index; 13 for any other index.
uint32_t LinkTimingFromIndex(uint8_t index);
