#include "ui/settings/NastavAdr.h"

#include "ui/settings/TextToIntInRange.h"
#include "ui_NastavAdr.h"

#include <array>

namespace {

struct TRegisterStep {
    uint8_t reg;
    uint8_t TConfigImage::*field;
    int percent;
};

// Address first: the order in which both reading and writing go.
constexpr std::array<TRegisterStep, 2> kSteps = {{
    {63, &TConfigImage::Address, 50},
    {62, &TConfigImage::BaudIndex, 100},
}};

constexpr int kBaudIndexCount = 9;

} // namespace

TForm12::TForm12(QWidget* parent) : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm12>()) {
    ui_->setupUi(this);
    SetUpPattern(250, ui_->Edit1);
}

TForm12::~TForm12() = default;

// Messages run and the pause come between two transactions, not after the last one.
void TForm12::PrectiData(TConfigImage& image) {
    const std::optional<TLinkTarget> target = TakeLinkTarget();
    if (!target) {
        return;
    }
    ShowProgress(Transfer::Reading, 0);
    for (size_t i = 0; i < kSteps.size(); ++i) {
        if (i > 0) {
            LetMessagesRunAndPause();
        }
        uint8_t value = 0;
        if (!ReadRegister(*target, kSteps[i].reg, value)) {
            return;
        }
        image.*kSteps[i].field = value;
        ShowProgress(Transfer::Reading, kSteps[i].percent);
    }
    ShowFinished(Transfer::Reading);
}

void TForm12::ZapisData(const TConfigImage& image) {
    const std::optional<TLinkTarget> target = TakeLinkTarget();
    if (!target) {
        return;
    }
    // Messages run during the write and may change the working image.
    const TConfigImage toWrite = image;
    ShowProgress(Transfer::Writing, 0);
    for (size_t i = 0; i < kSteps.size(); ++i) {
        if (i > 0) {
            LetMessagesRunAndPause();
        }
        if (!WriteRegister(*target, kSteps[i].reg, toWrite.*kSteps[i].field)) {
            return;
        }
        ShowProgress(Transfer::Writing, kSteps[i].percent);
    }
    ShowFinished(Transfer::Writing);
}

void TForm12::PrectiOkno(TConfigImage& image) {
    if (!TextToByteInRange(ui_->Edit1->text().toStdString(), 0, 255, image.Address)) {
        ShowStatus(QString::fromUtf8(" Adresa modulu musí být v rozsahu 0-255."));
        return;
    }
    const int baudIndex = ui_->ComboBox1->currentIndex();
    if (baudIndex < 0 || baudIndex >= kBaudIndexCount) {
        ShowStatus(QString::fromUtf8(" Komunikační rychlost musí být v rozsahu 600Bd-115200Bd."));
        return;
    }
    image.BaudIndex = static_cast<uint8_t>(baudIndex);
    ShowStatus(QStringLiteral(" "));
}

// A baud index outside the list leaves no item selected.
void TForm12::ZapisOkno(const TConfigImage& image) {
    ui_->Edit1->setText(QString::number(image.Address));
    ui_->ComboBox1->setCurrentIndex(image.BaudIndex < kBaudIndexCount ? image.BaudIndex : -1);
}
