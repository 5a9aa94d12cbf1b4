#pragma once
// The settings dialogs' read and write cycles under soak. Each dialog is described once: how to
// make it, which values its window accepts, how to type them in and which module registers
// hold them.

#include "data/ProgramData.h"
#include "tests/soak/SoakSession.h"
#include "ui/settings/SettingsDialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

struct RegisterByte {
    uint8_t reg;
    uint8_t value;
};

struct SettingsDialogUnderSoak {
    std::string name;
    std::function<std::unique_ptr<ui::settings::SettingsDialog>()> create;
    // Puts random values that the window accepts into the dialog's fields of the image.
    std::function<void(std::mt19937&, data::ConfigImage&)> randomise;
    // Types the dialog's fields of the image into its window.
    std::function<void(ui::settings::SettingsDialog&, const data::ConfigImage&, std::mt19937&)>
        type;
    // The dialog's module registers and the bytes the image gives them.
    std::function<std::vector<RegisterByte>(const data::ConfigImage&)> registers;
};

// Names under which the tally counts a dialog's "Zapsat" and "Přečíst".
inline std::string WriteOperation(const SettingsDialogUnderSoak& dialog) {
    return dialog.name + " Button1Click";
}
inline std::string ReadOperation(const SettingsDialogUnderSoak& dialog) {
    return dialog.name + " Button2Click";
}

// The address and baud-rate, digital I/O and frequency-input dialogs.
const std::vector<SettingsDialogUnderSoak>& SettingsDialogsUnderSoak();

// Types random values into a fresh dialog and presses "Zapsat", again after each failure, at
// most attempts times. A completed write must have put exactly those values into the module.
void SoakWrite(SoakSession& session, const SettingsDialogUnderSoak& dialog, int attempts);

// Gives the dialog's registers random bytes in the module and presses "Přečíst" in a fresh
// dialog, again after each failure, at most attempts times. A completed read must hold exactly
// those bytes in the dialog's working image.
void SoakRead(SoakSession& session, const SettingsDialogUnderSoak& dialog, int attempts);
