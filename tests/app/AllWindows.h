#pragma once
// The tool's nine windows, each made as its opener makes it (the record attached, not yet
// shown), for tests that go over all of them alike.

#include "app/Hlavni.h"
#include "data/ProgramData.h"
#include "ui/connection/Pripojeni.h"
#include "ui/live/OkamDIN.h"
#include "ui/live/OkamDOUT.h"
#include "ui/live/OkamFrek.h"
#include "ui/live/StatReg.h"
#include "ui/settings/NastavAdr.h"
#include "ui/settings/NastavDIO.h"
#include "ui/settings/NastavFrek.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct WindowMaker {
    const char* unit;
    // The record for the dialogs; the main window keeps its own and reads the settings file.
    std::function<std::unique_ptr<QWidget>(data::TData& record, const std::string& settingsPath)>
        make;
};

template <class Form> WindowMaker DialogMaker(const char* unit) {
    return {unit, [](data::TData& record, const std::string&) -> std::unique_ptr<QWidget> {
                auto form = std::make_unique<Form>();
                form->SetData(&record);
                return form;
            }};
}

inline const std::vector<WindowMaker>& AllWindows() {
    static const std::vector<WindowMaker> makers = {
        {"Hlavni",
         [](data::TData&, const std::string& settingsPath) -> std::unique_ptr<QWidget> {
             return std::make_unique<app::TForm1>(settingsPath,
                                                  [] { return std::make_unique<data::TData>(); });
         }},
        DialogMaker<ui::connection::TForm2>("Pripojeni"),
        DialogMaker<ui::settings::TForm12>("NastavAdr"),
        DialogMaker<ui::settings::TForm14>("NastavDIO"),
        DialogMaker<ui::settings::TForm4>("NastavFrek"),
        DialogMaker<ui::live::TForm3>("OkamFrek"),
        DialogMaker<ui::live::TForm11>("OkamDIN"),
        DialogMaker<ui::live::TForm9>("OkamDOUT"),
        DialogMaker<ui::live::TForm15>("StatReg"),
    };
    return makers;
}
