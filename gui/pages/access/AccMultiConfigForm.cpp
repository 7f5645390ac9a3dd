/*
 * Edits the controller rules that span doors: interlocks per door, the anti-passback reader list,
 * multi-card combinations and linkage tasks. Each handler zero-initialises one SDK struct and
 * fills it from the widgets, or from the door combo alone. It then hands kit::run a lambda that
 * calls the matching TSL_NET_Acc function with the device handle. For a get, a second lambda
 * copies the reply into the widgets. Typed ids and numbers go through a kit::Fields, and f.ok() is
 * checked before any request, so a bad entry sends nothing. Lists travel as a count byte plus a
 * byte array, converted by listOf and storeListOf.
 */
#include "AccMultiConfigForm.h"

#include "PageKitCombos.h"
#include "PageKitLists.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"

namespace {
// Selectors passed to kit::bindIdRefill in the constructor: linkage ids refill linkComboBox and
// combination ids refill cardComboBox.
constexpr uint32_t kLinkageIds = 0;
constexpr uint32_t kCombinationIds = 1;
// 0 is no door, reader or group number, and a list read stops at the first
// 0: a 0 written into the middle would hide every entry after it.
const kit::ListRule kByteList{255, true};

// Labels are UTF-8 source text; they become the field names that kit::Fields uses for the entry.
QString name(const char* label) {
    return QString::fromUtf8(label);
}

// Reads a typed id from an editable combo through f, so an entry that does not parse shows in
// f.ok() rather than stopping here.
uint8_t idOf(kit::Fields& f, const QComboBox* box, const char* label) {
    return f.id<uint8_t>(box, name(label));
}

// A count byte followed by its entries, as text and back.
QString listOf(uint8_t count, const uint8_t* entries, size_t room) {
    // Entries are one byte apart (stride 1); count says how many of the room bytes hold entries.
    return kit::listText(entries, 1, count, room, kByteList);
}
// Fills at most room bytes from the text and returns how many were stored, which the caller writes
// as the struct's count byte.
uint8_t storeListOf(uint8_t* entries, size_t room, const QString& text) {
    return static_cast<uint8_t>(kit::storeList(entries, 1, room, text, kByteList));
}
}  // namespace

// The fixed combos carry device codes as item data. kit::comboData reads that data back when
// sending, and kit::selectByData matches it when showing a reply. Door numbers run from 1 to 16.
AccMultiConfigForm::AccMultiConfigForm(QWidget* parent) : QWidget(parent) {
    setObjectName("AccMultiConfigForm");
    ui.setupUi(this);
    kit::addNumbered(ui.doorComboBox, 1, 16, "号门");
    kit::addCodes(ui.cardReaderComboBox, {{0, "内外"}, {1, "外"}, {2, "内"}});
    kit::addCodes(ui.linkInputComboBox, {{0, "门"}, {1, "io输入"}});
    kit::addCodes(ui.linkOutputComboBox, {{0, "门"}, {1, "io输出"}});
    kit::addCodes(ui.linkActTypeComboBox, {{1, "打开"}, {2, "关闭"}, {3, "常开"}, {4, "常闭"}, {5, "恢复"}});
    // Both id combos are editable so an id can be typed as well as picked from the refilled list.
    ui.cardComboBox->setEditable(true);
    ui.linkComboBox->setEditable(true);
    kit::bindIdRefill(ui.cardComboBox, kCombinationIds, this);
    kit::bindIdRefill(ui.linkComboBox, kLinkageIds, this);
}

AccMultiConfigForm::~AccMultiConfigForm() = default;

// ---------------------------------------------------------------- interlocks

void AccMultiConfigForm::on_lockGetButton_clicked() {
    // Zero-initialised, so only doorNo is sent; the device fills count and doors for that door.
    Np_AccMultiLockInfo info{};
    info.doorNo = static_cast<uint8_t>(kit::comboData(ui.doorComboBox));
    kit::run(
        this, kit::Read.of(lock_), [&](int h) { return TSL_NET_Acc_GetMultiLockInfo(h, &info); },
        [&] { ui.lockDoorEdit->setText(listOf(info.count, info.doors, sizeof info.doors)); });
}

// The door list replaces the interlock of the chosen door; the count comes from how many entries
// the text yielded.
void AccMultiConfigForm::on_lockSetButton_clicked() {
    Np_AccMultiLockInfo info{};
    info.doorNo = static_cast<uint8_t>(kit::comboData(ui.doorComboBox));
    info.count = storeListOf(info.doors, sizeof info.doors, ui.lockDoorEdit->text());
    kit::run(this, kit::Write.of(lock_), [&](int h) { return TSL_NET_Acc_SetMultiLockInfo(h, info); });
}

// Deletes the interlock of the selected door only, while Clear below removes every door's entry.
void AccMultiConfigForm::on_lockDelButton_clicked() {
    const auto door = static_cast<uint8_t>(kit::comboData(ui.doorComboBox));
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_Acc_DeleteMultiLockInfo(h, door); });
}

// No arguments: clears all interlock entries on the device, with no group attached to the run.
void AccMultiConfigForm::on_lockClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_Acc_ClearMultiLockInfo(h); });
}

// ---------------------------------------------------------------- anti-passback

void AccMultiConfigForm::on_antiGetButton_clicked() {
    // Anti-passback is one device-wide reader list, so no door or id is sent.
    Np_AccAntiInfo info{};
    kit::run(
        this, kit::Read.of(anti_), [&](int h) { return TSL_NET_Acc_GetAntiInfo(h, &info); },
        [&] { ui.antiEdit->setPlainText(listOf(info.count, info.readers, sizeof info.readers)); });
}

// The whole reader list is replaced by what the text holds; an empty text stores a count of 0.
void AccMultiConfigForm::on_antiSetButton_clicked() {
    Np_AccAntiInfo info{};
    info.count = storeListOf(info.readers, sizeof info.readers, ui.antiEdit->toPlainText());
    kit::run(this, kit::Write.of(anti_), [&](int h) { return TSL_NET_Acc_SetAntiInfo(h, info); });
}

void AccMultiConfigForm::on_antiClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_Acc_ClearAntiInfo(h); });
}

// ---------------------------------------------------------------- multi-card combinations

void AccMultiConfigForm::on_cardGetButton_clicked() {
    // The combination id is the only input; a bad id returns before any request.
    Np_AccMultiCardInfo info{};
    kit::Fields f(this);
    info.combinationId = idOf(f, ui.cardComboBox, "多卡组合id");
    if (!f.ok()) return;
    kit::run(
        this, kit::Read.of(multiCard_), [&](int h) { return TSL_NET_Acc_GetMultiCardInfo(h, &info); },
        [&] {
            // Door and template are shown as plain numbers, while reader position goes through the
            // combo's codes (0, 1 or 2).
            ui.cardChannelEdit->setText(QString::number(info.doorNo));
            ui.cardTemplateEdit->setText(QString::number(info.templateId));
            kit::selectByData(ui.cardReaderComboBox, info.readerPosition);
            kit::showFlag(ui.orderCheckBox, info.ordered);
            kit::showFlag(ui.offlineCheckBox, info.offline);
            kit::showFlag(ui.firstCheckBox, info.dailyFirstGroup);
            kit::showFlag(ui.AuthCheckBox, info.centralAuth);
            ui.cardGroupEdit->setText(listOf(info.count, info.groups, sizeof info.groups));
        });
}

// Every field is read before f.ok() is checked, so one bad entry stops the write while still
// letting Fields note every field that fails.
void AccMultiConfigForm::on_cardSetButton_clicked() {
    Np_AccMultiCardInfo info{};
    kit::Fields f(this);
    info.combinationId = idOf(f, ui.cardComboBox, "多卡组合id");
    info.doorNo = f.number<uint8_t>(ui.cardChannelEdit, name("门编号"));
    info.templateId = f.number<uint16_t>(ui.cardTemplateEdit, name("计划模板id"));
    info.ordered = kit::flag(ui.orderCheckBox);
    info.offline = kit::flag(ui.offlineCheckBox);
    info.readerPosition = static_cast<uint8_t>(kit::comboData(ui.cardReaderComboBox));
    // The group list is stored in the struct the same way whether or not later fields fail;
    // nothing is sent unless f.ok().
    info.count = storeListOf(info.groups, sizeof info.groups, ui.cardGroupEdit->text());
    info.dailyFirstGroup = kit::flag(ui.firstCheckBox);
    info.centralAuth = kit::flag(ui.AuthCheckBox);
    if (!f.ok()) return;
    kit::run(this, kit::Write.of(multiCard_), [&](int h) { return TSL_NET_Acc_SetMultiCardInfo(h, info); });
}

// Only the id is validated; a bad id sends no delete.
void AccMultiConfigForm::on_cardDelButton_clicked() {
    kit::Fields f(this);
    const uint8_t id = idOf(f, ui.cardComboBox, "多卡组合id");
    if (!f.ok()) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_Acc_DeleteMultiCardInfo(h, id); });
}

void AccMultiConfigForm::on_cardClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_Acc_ClearMultiCardInfo(h); });
}

// ---------------------------------------------------------------- linkage

void AccMultiConfigForm::on_linkGetButton_clicked() {
    // The linkage id picks the task to read; the reply fills event, input, output, delay and the
    // three code combos.
    Np_AccLinkageInfo info{};
    kit::Fields f(this);
    info.linkageId = idOf(f, ui.linkComboBox, "联动任务id");
    if (!f.ok()) return;
    kit::run(
        this, kit::Read.of(linkage_), [&](int h) { return TSL_NET_Acc_GetLinkageInfo(h, &info); },
        [&] {
            ui.linkEventEdit->setText(QString::number(info.eventNo));
            ui.linkInputEdit->setText(QString::number(info.inputNo));
            ui.linkOutputEdit->setText(QString::number(info.outputNo));
            ui.linkActTimeEdit->setText(QString::number(info.actionDelay));
            // Sources use the codes 0 or 1 and action types 1 to 5; a reply code not among them
            // leaves selectByData to decide the shown item.
            kit::selectByData(ui.linkInputComboBox, info.inputSource);
            kit::selectByData(ui.linkOutputComboBox, info.outputSource);
            kit::selectByData(ui.linkActTypeComboBox, info.actionType);
        });
}

// eventNo is read as int32, and the input, output and delay numbers as single bytes, so their
// accepted ranges follow those types.
void AccMultiConfigForm::on_linkSetButton_clicked() {
    Np_AccLinkageInfo info{};
    kit::Fields f(this);
    info.linkageId = idOf(f, ui.linkComboBox, "联动任务id");
    info.eventNo = f.number<int32_t>(ui.linkEventEdit, name("事件编号"));
    info.inputSource = static_cast<uint8_t>(kit::comboData(ui.linkInputComboBox));
    info.inputNo = f.number<uint8_t>(ui.linkInputEdit, name("输入源编号"));
    info.outputSource = static_cast<uint8_t>(kit::comboData(ui.linkOutputComboBox));
    info.outputNo = f.number<uint8_t>(ui.linkOutputEdit, name("输出源编号"));
    info.actionType = static_cast<uint8_t>(kit::comboData(ui.linkActTypeComboBox));
    info.actionDelay = f.number<uint8_t>(ui.linkActTimeEdit, name("动作延时时长(s)"));
    if (!f.ok()) return;
    kit::run(this, kit::Write.of(linkage_), [&](int h) { return TSL_NET_Acc_SetLinkageInfo(h, info); });
}

// Deletes one linkage task by id; Clear removes them all.
void AccMultiConfigForm::on_linkDelButton_clicked() {
    kit::Fields f(this);
    const uint8_t id = idOf(f, ui.linkComboBox, "联动任务id");
    if (!f.ok()) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_Acc_DeleteLinkageInfo(h, id); });
}

void AccMultiConfigForm::on_linkClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_Acc_ClearLinkageInfo(h); });
}
