/*
 * Backs the access controller's card page. One part gets, sets, modifies, deletes and clears card
 * records keyed by card number. The other gets, sets, deletes and clears one card's group
 * memberships. Each device call goes through `kit::run` with an operation kind; reads show the
 * reply in the second lambda it is given. Writes first gather the widgets into a zeroed record
 * through `readCard`, and its `kit::Fields` keeps anything from being sent when a number is
 * refused. Card numbers in both parts are held to 31 UTF-8 bytes, both while typing and when read
 * from the edit.
 */
#include "AccCardConfigForm.h"

#include "PageKitCombos.h"
#include "PageKitLists.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "PageKitTimes.h"

namespace {
// Doors are numbered from 1; each door's right takes 2 bytes of `doorRights`.
constexpr int kDoors = 16;
// The get and delete requests name a card by at most 31 bytes: a longer
// number could be issued but never read or deleted again.
constexpr int kCardNoBytes = 31;
QString cardNo(const QLineEdit* edit) {
    // Cutting here means that whatever is sent is also a number the get and delete requests can
    // name.
    return kit::cutToBytes(edit->text(), kCardNoBytes);
}
// 0 is no group and ends the device's list: a 0 typed in the middle would
// hide every group after it.
const kit::ListRule kGroupRule{255, true};
}  // namespace

AccCardConfigForm::AccCardConfigForm(QWidget* parent) : QWidget(parent) {
    setObjectName("AccCardConfigForm");
    ui.setupUi(this);
    // The combo's data (1 to 5) is the value stored as `cardType`.
    kit::addCodes(ui.comboBox, {{1, "普通卡"}, {2, "胁迫卡"}, {3, "离线卡"}, {4, "VIP卡"}, {5, "黑名单卡"}});
}

AccCardConfigForm::~AccCardConfigForm() = default;

QLineEdit* AccCardConfigForm::doorEdit(int door) const {
    // Looks up `doorEdit_1` to `doorEdit_16` by object name among the form's children.
    return findChild<QLineEdit*>(QString("doorEdit_%1").arg(door));
}

void AccCardConfigForm::on_cardEdit_textEdited(const QString&) {
    kit::cutEdit(ui.cardEdit, kCardNoBytes);
}

void AccCardConfigForm::on_cgCardEdit_textEdited(const QString&) {
    kit::cutEdit(ui.cgCardEdit, kCardNoBytes);
}

void AccCardConfigForm::on_getButton_clicked() {
    Np_AccCardInfo card{};
    // Only the card number goes in the request; the rest of the zeroed record is filled by the
    // reply.
    kit::copyText(card.cardNo, cardNo(ui.cardEdit));
    kit::run(
        this, kit::Read.of(card_), [&](int h) { return TSL_NET_Acc_GetCardInfo(h, &card); },
        [&] {
            kit::showFlag(ui.checkBox, card.firstCard);
            kit::selectByData(ui.comboBox, card.cardType);
            ui.passwordEdit->setText(kit::text(card.password));
            ui.usernameEdit->setText(kit::text(card.userName));
            ui.employeeEdit->setText(QString::number(card.employeeNo));
            for (int door = 1; door <= kDoors; ++door)
                doorEdit(door)->setText(
                    QString::number(kit::load<uint16_t>(KIT_CFIELD(card, doorRights) + 2 * (door - 1))));
            ui.groupEdit->setText(
                kit::listText(card.groups, 1, sizeof card.groups, sizeof card.groups, kGroupRule));
            // A validity time the edit cannot show stays kept, so writing the card back unchanged
            // resends the device's bytes.
            kit::showTime(ui.beginDateTimeEdit, card.validFrom);
            kit::showTime(ui.endDateTimeEdit, card.validTo);
        });
}

bool AccCardConfigForm::readCard(Np_AccCardInfo& card) {
    // Collects every refused number; the result is taken from `f.ok()` once all fields have been
    // read.
    kit::Fields f(this);
    kit::copyText(card.cardNo, cardNo(ui.cardEdit));
    card.firstCard = kit::flag(ui.checkBox);
    card.cardType = static_cast<uint8_t>(kit::comboData(ui.comboBox));
    kit::copyText(card.password, ui.passwordEdit->text());
    kit::copyText(card.userName, ui.usernameEdit->text());
    card.employeeNo = f.number<int32_t>(ui.employeeEdit, QString::fromUtf8("工号"));
    for (int door = 1; door <= kDoors; ++door)
        kit::store<uint16_t>(KIT_FIELD(card, doorRights) + 2 * (door - 1),
                             f.number<uint16_t>(doorEdit(door), QString::fromUtf8("%1号门").arg(door)));
    kit::storeList(card.groups, 1, sizeof card.groups, ui.groupEdit->text(), kGroupRule);
    // An untouched not-set time writes back the bytes that were read.
    kit::storeTime(KIT_FIELD(card, validFrom), ui.beginDateTimeEdit);
    kit::storeTime(KIT_FIELD(card, validTo), ui.endDateTimeEdit);
    // The record is filled even when a field is refused, so callers must check the result before
    // sending.
    return f.ok();
}

void AccCardConfigForm::writeCard(bool modify) {
    Np_AccCardInfo card{};
    // Nothing is sent when any number was refused.
    if (!readCard(card)) return;
    kit::run(this, kit::Write.of(card_), [&](int h) {
        // The same record goes to either the modify or the set request, chosen by `modify`.
        return modify ? TSL_NET_Acc_ModCardInfo(h, card) : TSL_NET_Acc_SetCardInfo(h, card);
    });
}

void AccCardConfigForm::on_setButton_clicked() {
    writeCard(false);
}

void AccCardConfigForm::on_modifyButton_clicked() {
    writeCard(true);
}

void AccCardConfigForm::on_deleteButton_clicked() {
    // Kept in a named QByteArray so the pointer stays valid for the call; `constData` is
    // NUL-terminated.
    const QByteArray number = cardNo(ui.cardEdit).toUtf8();
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_Acc_DeleteCardInfo(h, number.constData()); });
}

void AccCardConfigForm::on_clearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_Acc_ClearCardInfo(h); });
}

bool AccCardConfigForm::readGroupRecord(Np_AccCardGroupInfo& info, bool withGroup) {
    kit::copyText(info.cardNo, cardNo(ui.cgCardEdit));
    // Get and clear need only the card number, so no group is read and nothing can be refused.
    if (!withGroup) return true;
    kit::Fields f(this);
    info.groupNo = f.number<uint8_t>(ui.cgSingleEdit, QString::fromUtf8("卡组"));
    return f.ok();
}

void AccCardConfigForm::on_cgGetButton_clicked() {
    Np_AccCardGroupInfo query{};
    // The result is ignored because it can only be false when a group is read.
    readGroupRecord(query, false);
    Np_AccCardGroupList list{};
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_Acc_GetCardGroupInfo(h, query, &list); },
        [&] {
            // The card page shows as many groups as a card record holds.
            ui.cgGroupEdit->setText(kit::listText(list.groups, 1, 8, sizeof list.groups, kGroupRule));
        });
}

void AccCardConfigForm::on_cgSetButton_clicked() {
    Np_AccCardGroupInfo info{};
    if (!readGroupRecord(info, true)) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_Acc_SetCardGroupSingle(h, info); });
}

void AccCardConfigForm::on_cgDeleteButton_clicked() {
    Np_AccCardGroupInfo info{};
    if (!readGroupRecord(info, true)) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_Acc_DeleteCardGroupSingle(h, info); });
}

void AccCardConfigForm::on_cgClearButton_clicked() {
    Np_AccCardGroupInfo info{};
    // The request carries only the card number, naming whose groups are cleared.
    readGroupRecord(info, false);
    kit::run(this, kit::Clear, [&](int h) { return TSL_NET_Acc_ClearCardGroupInfo(h, info); });
}
