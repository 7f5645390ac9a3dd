/*
 * Drives the base page. Each Get button reads one record from the device through kit::run or
 * kit::Steps and writes its fields into widgets. Each Set button builds a fresh zeroed record from
 * those widgets and sends it, so nothing from an earlier read is kept. Accounts live in sixteen
 * FsuUserWidget tabs: they are read all together, but only the tab in front is written. The IP and
 * MAC groups share the Binding helpers, and the base parameters parse through kit::Fields so that
 * a bad number stops the write before anything is sent.
 */
#include "FsuBaseForm.h"

#include "FsuUserWidget.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "TslFsu.h"

FsuBaseForm::FsuBaseForm(QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    setObjectName("FsuBaseForm");
    // Tabs are added in order, so tab i holds the account whose device index is i + 1. Only
    // FsuUserWidget tabs are ever added, which the cast in user() relies on.
    for (int i = 1; i <= kUsers; ++i) {
        auto* w = new FsuUserWidget(ui.tabWidget);
        w->setObjectName(QString("user_%1").arg(i));
        ui.tabWidget->addTab(w, QString::number(i));
    }
    ui.tabWidget->setCurrentIndex(0);

    // Typing is capped at the byte size of one address slot of the record, so the text the user
    // sees is what can be stored.
    for (QLineEdit* e : {ui.ipBindEdit_1, ui.ipBindEdit_2, ui.ipBindEdit_3, ui.ipBindEdit_4})
        e->setMaxLength(sizeof Np_FsuIpBindParams::ip[0]);
    for (QLineEdit* e : {ui.macBindEdit_1, ui.macBindEdit_2, ui.macBindEdit_3, ui.macBindEdit_4})
        e->setMaxLength(sizeof Np_FsuMacBindParams::mac[0]);
    // These ranges bound what Set sends. The frame values go into 8-bit fields and the timeout
    // into a 16-bit field, and the ranges (at most 255, 200 and 1000) fit those widths.
    ui.modbusTcpSpinBox->setRange(0, 255);
    ui.aFrameSpinBox->setRange(50, 200);
    ui.bFrameSpinBox->setRange(10, 200);
    ui.timeoutSpinBox->setRange(100, 1000);
}

FsuBaseForm::~FsuBaseForm() = default;

// The cast is unchecked. It is meant for 0 to kUsers - 1, where every tab is an FsuUserWidget;
// outside that range widget() gives null.
FsuUserWidget* FsuBaseForm::user(int i) const {
    return static_cast<FsuUserWidget*>(ui.tabWidget->widget(i));
}

// ---------------------------------------------------------------- users

void FsuBaseForm::on_userGetButton_clicked() {
    // One Steps batch covers all sixteen reads. Each successful read fills only its own tab, and
    // finish closes the batch after the last read.
    kit::Steps steps(this, kit::Read.of(users_));
    for (int i = 0; i < kUsers; ++i) {
        // A fresh record for each account, keyed by its 1-based index before the call.
        Np_FsuUserData rec{};
        rec.index = static_cast<uint8_t>(i + 1);
        steps.run(
            kit::NonZeroTight, [&](int h) { return TSL_NET_FSU_GetUserData(h, &rec); },
            [&] { user(i)->setUserData(rec); });
    }
    steps.finish();
}

void FsuBaseForm::on_userSetButton_clicked() {
    Np_FsuUserData rec{};
    // Only the account in the front tab is written. The other tabs keep their typed text until
    // they are brought to the front and set.
    const int front = ui.tabWidget->currentIndex();
    rec.index = static_cast<uint8_t>(front + 1);
    user(front)->getUserData(rec);
    // Named as the tab shows it when the account has no name yet.
    const QString name = rec.name[0] ? kit::text(rec.name) : QString::number(rec.index);
    // The configure permission bit is passed, with the name, password and valid flag, to
    // accountPasswordGiven. A false result returns before anything is sent.
    const bool configures = kit::load<int32_t>(KIT_CFIELD(rec, permissions)) & FsuUserWidget::kConfigure;
    if (!kit::accountPasswordGiven(this, name, kit::text(rec.password), rec.valid, configures)) return;
    kit::run(this, kit::Write.of(users_), [&](int h) { return TSL_NET_FSU_SetUserData(h, rec); });
}

// ---------------------------------------------------------------- IP and MAC binding

namespace {
// The enable box and the four address edits of one binding group.
struct Binding {
    QCheckBox* enable;
    QLineEdit* edits[4];
};

// Templated on the slot size, so the same helper serves the IP and MAC records, whose address
// arrays differ in width.
template <size_t N>
void showBinding(const Binding& b, uint8_t enable, const char (&texts)[4][N]) {
    kit::showFlag(b.enable, enable);
    for (int i = 0; i < 4; ++i) b.edits[i]->setText(kit::text(texts[i]));
}

template <size_t N>
void readBinding(const Binding& b, uint8_t& enable, char (&texts)[4][N]) {
    enable = kit::flag(b.enable);
    for (int i = 0; i < 4; ++i) kit::copyText(texts[i], b.edits[i]->text());
}
}  // namespace

void FsuBaseForm::on_ipBindGetButton_clicked() {
    Np_FsuIpBindParams rec{};
    const Binding b{ui.ipBindCheckBox, {ui.ipBindEdit_1, ui.ipBindEdit_2, ui.ipBindEdit_3, ui.ipBindEdit_4}};
    kit::run(
        this, kit::Read.of(ipBind_), [&](int h) { return TSL_NET_FSU_GetIpBindParams(h, &rec); },
        [&] { showBinding(b, rec.enable, rec.ip); });
}

void FsuBaseForm::on_ipBindSetButton_clicked() {
    Np_FsuIpBindParams rec{};
    // The enable flag and all four addresses come from the widgets, so empty edits are sent as
    // empty slots.
    readBinding({ui.ipBindCheckBox, {ui.ipBindEdit_1, ui.ipBindEdit_2, ui.ipBindEdit_3, ui.ipBindEdit_4}},
                rec.enable, rec.ip);
    kit::run(this, kit::Write.of(ipBind_), [&](int h) { return TSL_NET_FSU_SetIpBindParams(h, rec); });
}

// Clearing sends no record and leaves the widgets showing their last text.
void FsuBaseForm::on_ipBindClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearIpBindParams(h); });
}

void FsuBaseForm::on_macBindGetButton_clicked() {
    Np_FsuMacBindParams rec{};
    const Binding b{ui.macBindCheckBox,
                    {ui.macBindEdit_1, ui.macBindEdit_2, ui.macBindEdit_3, ui.macBindEdit_4}};
    kit::run(
        this, kit::Read.of(macBind_), [&](int h) { return TSL_NET_FSU_GetMacBindParams(h, &rec); },
        [&] { showBinding(b, rec.enable, rec.mac); });
}

void FsuBaseForm::on_macBindSetButton_clicked() {
    Np_FsuMacBindParams rec{};
    readBinding(
        {ui.macBindCheckBox, {ui.macBindEdit_1, ui.macBindEdit_2, ui.macBindEdit_3, ui.macBindEdit_4}},
        rec.enable, rec.mac);
    kit::run(this, kit::Write.of(macBind_), [&](int h) { return TSL_NET_FSU_SetMacBindParams(h, rec); });
}

void FsuBaseForm::on_macBindClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearMacBindParams(h); });
}

// ---------------------------------------------------------------- base parameters

void FsuBaseForm::on_baseGetButton_clicked() {
    Np_FsuDeviceInfo rec{};
    kit::run(
        this, kit::Read.of(base_), [&](int h) { return TSL_NET_FSU_GetDeviceInfo(h, &rec); },
        [&] {
            kit::showFlag(ui.modbusCheckBox, rec.modbusUpload);
            kit::showFlag(ui.analogCheckBox, rec.analogUpload);
            kit::showFlag(ui.inputCheckBox, rec.inputUpload);
            kit::showFlag(ui.outputCheckBox, rec.outputUpload);
            ui.uploadTimeEdit->setText(QString::number(kit::load<uint32_t>(KIT_CFIELD(rec, uploadInterval))));
            kit::showFlag(ui.saveEnableCheckBox, rec.storageEnable);
            ui.normalTimeEdit->setText(
                QString::number(kit::load<uint32_t>(KIT_CFIELD(rec, normalRecordInterval))));
            ui.alarmTimeEdit->setText(
                QString::number(kit::load<uint32_t>(KIT_CFIELD(rec, alarmRecordInterval))));
            // The record stores the buzzer as off while the box shows it as on, hence the inverted
            // sense here and in Set.
            kit::showFlag(ui.breakCheckBox, rec.tamperBuzzerOff, kit::Sense::Inverted);
            kit::showFlag(ui.moveCheckBox, rec.motionBuzzerOff, kit::Sense::Inverted);
            ui.modbusTcpSpinBox->setValue(rec.modbusTcpId);
            ui.aFrameSpinBox->setValue(rec.frameIntervalA);
            ui.bFrameSpinBox->setValue(rec.frameIntervalB);
            ui.timeoutSpinBox->setValue(kit::load<uint16_t>(KIT_CFIELD(rec, responseTimeout)));
        });
}

void FsuBaseForm::on_baseSetButton_clicked() {
    Np_FsuDeviceInfo rec{};
    // The three interval edits are parsed through Fields. If any of them fails, ok() returns false
    // before the write.
    kit::Fields f(this);
    rec.modbusUpload = kit::flag(ui.modbusCheckBox);
    rec.analogUpload = kit::flag(ui.analogCheckBox);
    rec.inputUpload = kit::flag(ui.inputCheckBox);
    rec.outputUpload = kit::flag(ui.outputCheckBox);
    kit::store(KIT_FIELD(rec, uploadInterval),
               f.number<uint32_t>(ui.uploadTimeEdit, QString::fromUtf8("上送时间间隔(min)")));
    rec.storageEnable = kit::flag(ui.saveEnableCheckBox);
    kit::store(KIT_FIELD(rec, normalRecordInterval),
               f.number<uint32_t>(ui.normalTimeEdit, QString::fromUtf8("正常数据记录时间间隔(min)")));
    kit::store(KIT_FIELD(rec, alarmRecordInterval),
               f.number<uint32_t>(ui.alarmTimeEdit, QString::fromUtf8("告警数据记录时间间隔(min)")));
    if (!f.ok()) return;
    // The flags and spin box values are read after the check because they cannot fail; the spin
    // box ranges keep the casts within their fields.
    rec.tamperBuzzerOff = kit::flag(ui.breakCheckBox, kit::Sense::Inverted);
    rec.motionBuzzerOff = kit::flag(ui.moveCheckBox, kit::Sense::Inverted);
    rec.modbusTcpId = static_cast<uint8_t>(ui.modbusTcpSpinBox->value());
    rec.frameIntervalA = static_cast<uint8_t>(ui.aFrameSpinBox->value());
    rec.frameIntervalB = static_cast<uint8_t>(ui.bFrameSpinBox->value());
    kit::store(KIT_FIELD(rec, responseTimeout), static_cast<uint16_t>(ui.timeoutSpinBox->value()));
    kit::run(this, kit::Write.of(base_), [&](int h) { return TSL_NET_FSU_SetDeviceInfo(h, rec); });
}

void FsuBaseForm::on_baseClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_FSU_ClearDeviceInfo(h); });
}
