#pragma once
// The settings file W_rt417.ini: the link settings kept between runs.

#include <string>

struct TData;

inline constexpr const char* kSettingsFileName = "W_rt417.ini";

// Where the tool keeps its settings file.
std::string SettingsFilePath();

// True when the file held an interface name; false otherwise and without a record.
bool LoadSettings(TData* data);
bool LoadSettings(TData* data, const std::string& path);

// False without a record, and when the file could not be written (the old file then stays whole).
bool SaveSettings(TData* data);
bool SaveSettings(TData* data, const std::string& path);
