/*
 * Edits three kinds of numbered schedule on the device: week plans of seven days, holiday plans
 * with a date range, and plan templates that name one week plan and up to 24 holiday plans. Each
 * section takes its id from a combo bound with kit::bindIdRefill and checks it through
 * kit::Fields. Only then does it read, write, delete or clear through a TSL_NET_DEV call under
 * kit::run. Holiday plans and templates are shown straight from the reply. The week plan is held
 * whole in week_, whose two hooks move one day's five time segments between the record and the ten
 * shared time edits.
 */
#include "PlanConfigForm.h"

#include <QSignalBlocker>

#include <cstring>

#include "PageKitCombos.h"
#include "PageKitLists.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitText.h"
#include "PageKitTimes.h"

namespace {
constexpr uint32_t kTemplateIds = 2;
constexpr uint32_t kWeekPlanIds = 3;
constexpr uint32_t kHolidayPlanIds = 4;
// This is the room for holiday ids in a template record. listText and storeList use it as the
// count, and the set check parses one entry more to see whether too many were typed.
constexpr size_t kHolidayIdRoom = 24;
// Holiday plan numbers are 16 bits; a 0 ends the list, so it is no entry.
const kit::ListRule kHolidayIdRule{65535, true};

// Reads a combo's id as a 16-bit number through f, which uses the given name in any refusal.
uint16_t idOf(kit::Fields& f, const QComboBox* box, const char* name) {
    return f.id<uint16_t>(box, QString::fromUtf8(name));
}

// Segment n is shown in edits 2n (start) and 2n+1 (end), so five segments fill all ten edits.
void showSegments(const std::array<QTimeEdit*, 10>& edits, const Np_TimeSegment* segments) {
    for (int n = 0; n < 5; ++n) kit::showSegment(edits[2 * n], edits[2 * n + 1], segments[n]);
}

void storeSegments(const std::array<QTimeEdit*, 10>& edits, Np_TimeSegment* segments) {
    for (int n = 0; n < 5; ++n) kit::storeSegment(edits[2 * n], edits[2 * n + 1], segments[n]);
}

// The days of a reply in weekday order: entry d is the one naming weekday d
// (the last such), a day none names is empty. Each entry is written back
// under its own weekday, so an empty day never claims another day's number.
void sortDays(Np_WeekPlan& plan) {
    Np_PlanDay days[7];
    std::memset(days, 0, sizeof days);
    // Weekdays above 6 fit no slot and are dropped; weekday is unsigned, so no lower bound is
    // needed. For example, days naming 3, 1, 9, 2, 4, 5, 6 fill slots 1 to 6, leave slot 0 zeroed,
    // and lose the entry naming 9.
    for (const Np_PlanDay& day : plan.days)
        if (day.weekday <= 6) days[day.weekday] = day;
    for (int d = 0; d < 7; ++d) days[d].weekday = static_cast<uint8_t>(d);
    // The copy goes over the whole days array, so the reply's own order is gone.
    std::memcpy(plan.days, days, sizeof days);
}
}  // namespace

PlanConfigForm::PlanConfigForm(QWidget* parent) : QWidget(parent) {
    // The hooks read planEdits_ when they run, not when they are set, so they can be installed
    // before the edits are gathered below. The first hook stores the edits into a day; the second
    // shows a day in the edits.
    week_.setHooks(
        [this](Np_WeekPlan& plan, int day) { storeSegments(planEdits_, plan.days[day].segments); },
        [this](const Np_WeekPlan& plan, int day) { showSegments(planEdits_, plan.days[day].segments); });
    ui.setupUi(this);
    setObjectName("PlanConfigForm");
    // The order pairs each segment's start and end, _n0 then _n1 for segment n, as showSegments
    // and storeSegments expect.
    planEdits_ = {ui.planTimeEdit_00, ui.planTimeEdit_01, ui.planTimeEdit_10, ui.planTimeEdit_11,
                  ui.planTimeEdit_20, ui.planTimeEdit_21, ui.planTimeEdit_30, ui.planTimeEdit_31,
                  ui.planTimeEdit_40, ui.planTimeEdit_41};
    holidayEdits_ = {ui.holidayTimeEdit_00, ui.holidayTimeEdit_01, ui.holidayTimeEdit_10,
                     ui.holidayTimeEdit_11, ui.holidayTimeEdit_20, ui.holidayTimeEdit_21,
                     ui.holidayTimeEdit_30, ui.holidayTimeEdit_31, ui.holidayTimeEdit_40,
                     ui.holidayTimeEdit_41};
    // The item index is the weekday number; the first item shows Sunday.
    kit::addItems(ui.planWeekComboBox,
                  {{"日", 0}, {"一", 1}, {"二", 2}, {"三", 3}, {"四", 4}, {"五", 5}, {"六", 6}});
    kit::bindIdRefill(ui.planIdComboBox, kWeekPlanIds, this);
    kit::bindIdRefill(ui.holidayIdComboBox, kHolidayPlanIds, this);
    kit::bindIdRefill(ui.templateIdComboBox, kTemplateIds, this);
}

PlanConfigForm::~PlanConfigForm() = default;

// ---------------------------------------------------------------- week plans

void PlanConfigForm::showSunday() {
    // The blocker keeps this change from reaching on_planWeekComboBox_currentIndexChanged. The
    // combo only catches up with the day week_ already shows, and no second select is made.
    const QSignalBlocker blocker(ui.planWeekComboBox);
    ui.planWeekComboBox->setCurrentIndex(0);
}

void PlanConfigForm::on_planWeekComboBox_currentIndexChanged(int index) {
    // Index -1 comes when the combo has no current item. A day already shown is not selected
    // again.
    if (index >= 0 && index < kDays && index != week_.shown()) week_.select(index);
}

void PlanConfigForm::on_planGetButton_clicked() {
    kit::Fields f(this);
    Np_WeekPlan plan{};
    // The id is put in the record before the read; the reply fills in the rest.
    kit::store<uint16_t>(KIT_FIELD(plan, id), idOf(f, ui.planIdComboBox, "周计划id"));
    if (!f.ok()) return;
    kit::run(
        this, kit::Read, [&](int h) { return TSL_NET_DEV_GetWeekPlan(h, &plan); },
        [&] {
            // The days are put in weekday order before week_ takes the plan, so day d of the table
            // is weekday d and matches combo index d.
            sortDays(plan);
            week_.take(plan, 0);
            showSunday();
        });
}

void PlanConfigForm::on_planSetButton_clicked() {
    kit::Fields f(this);
    const uint16_t id = idOf(f, ui.planIdComboBox, "周计划id");
    if (!f.ok()) return;
    // A null from forWrite means there is nothing to write, and the click ends here.
    Np_WeekPlan* table = week_.forWrite();
    if (!table) return;
    kit::store<uint16_t>(KIT_FIELD(*table, id), id);
    // The copy holds the days in weekday order, a fresh one too.
    for (int d = 0; d < kDays; ++d) table->days[d].weekday = static_cast<uint8_t>(d);
    const Np_WeekPlan plan = *table;
    // Whatever the device says, Sunday is shown from the copy.
    kit::run(
        this, kit::Write.of(week_), [&](int h) { return TSL_NET_DEV_SetWeekPlan(h, plan); }, {},
        [&] {
            // Day 0 is selected through week_, which shows Sunday of the held plan in the edits.
            // showSunday then moves the combo to match without selecting again.
            week_.select(0);
            showSunday();
        });
}

void PlanConfigForm::on_planDeleteButton_clicked() {
    kit::Fields f(this);
    const int id = idOf(f, ui.planIdComboBox, "周计划id");
    if (!f.ok()) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_DEV_DeleteWeekPlan(h, id); });
}

void PlanConfigForm::on_planClearButton_clicked() {
    // Runs under kit::Clear and takes no id.
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_DEV_ClearWeekPlan(h); });
}

// ---------------------------------------------------------------- holiday plans

void PlanConfigForm::on_holidayGetButton_clicked() {
    kit::Fields f(this);
    Np_HolidayPlan plan{};
    kit::store<uint16_t>(KIT_FIELD(plan, id), idOf(f, ui.holidayIdComboBox, "节假日id"));
    if (!f.ok()) return;
    kit::run(
        this, kit::Read.of(holiday_), [&](int h) { return TSL_NET_DEV_GetHolidayPlan(h, &plan); },
        [&] {
            showSegments(holidayEdits_, plan.segments);
            kit::showDate(ui.holidayDateEdit0, plan.startDate);
            kit::showDate(ui.holidayDateEdit1, plan.endDate);
        });
}

void PlanConfigForm::on_holidaySetButton_clicked() {
    kit::Fields f(this);
    Np_HolidayPlan plan{};
    kit::store<uint16_t>(KIT_FIELD(plan, id), idOf(f, ui.holidayIdComboBox, "节假日id"));
    if (!f.ok()) return;
    // Only the id goes through f. The segments and dates are taken from their edits as they stand,
    // once the id has passed.
    storeSegments(holidayEdits_, plan.segments);
    plan.startDate = kit::dateOf(ui.holidayDateEdit0);
    plan.endDate = kit::dateOf(ui.holidayDateEdit1);
    kit::run(this, kit::Write.of(holiday_), [&](int h) { return TSL_NET_DEV_SetHolidayPlan(h, plan); });
}

void PlanConfigForm::on_holidayDeleteButton_clicked() {
    kit::Fields f(this);
    const int id = idOf(f, ui.holidayIdComboBox, "节假日id");
    if (!f.ok()) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_DEV_DeleteHolidayPlan(h, id); });
}

void PlanConfigForm::on_holidayClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_DEV_ClearHolidayPlan(h); });
}

// ---------------------------------------------------------------- templates

void PlanConfigForm::on_templateGetButton_clicked() {
    kit::Fields f(this);
    Np_PlanTemplate plan{};
    kit::store<uint16_t>(KIT_FIELD(plan, id), idOf(f, ui.templateIdComboBox, "计划模板id"));
    if (!f.ok()) return;
    kit::run(
        this, kit::Read.of(template_), [&](int h) { return TSL_NET_DEV_GetPlanTemplate(h, &plan); },
        [&] {
            ui.templateNameEdit->setText(kit::text(plan.name));
            ui.templatePlanIdEdit->setText(QString::number(kit::load<uint16_t>(KIT_FIELD(plan, weekPlanId))));
            ui.templateHolidayIdTextEdit->setPlainText(kit::listText(
                KIT_CFIELD(plan, holidayPlanIds), 2, kHolidayIdRoom, kHolidayIdRoom, kHolidayIdRule));
        });
}

void PlanConfigForm::on_templateSetButton_clicked() {
    kit::Fields f(this);
    Np_PlanTemplate plan{};
    kit::store<uint16_t>(KIT_FIELD(plan, id), idOf(f, ui.templateIdComboBox, "计划模板id"));
    kit::store<uint16_t>(KIT_FIELD(plan, weekPlanId),
                         f.number<uint16_t>(ui.templatePlanIdEdit, QString::fromUtf8("周计划id")));
    // The parse stops at one entry more than fits, which is enough to tell when there are too
    // many. Thirty typed ids give 25, which is over 24 and refused; 24 ids pass.
    const QString holidayIds = ui.templateHolidayIdTextEdit->toPlainText();
    // The record holds 24; more would run into the name.
    if (kit::parseList(holidayIds, kHolidayIdRoom + 1, kHolidayIdRule).size() > kHolidayIdRoom)
        f.refuse(QString::fromUtf8("节假日id最多%1个").arg(kHolidayIdRoom));
    if (!f.ok()) return;
    // storeList parses the same text again, this time into the record.
    kit::storeList(KIT_FIELD(plan, holidayPlanIds), 2, kHolidayIdRoom, holidayIds, kHolidayIdRule);
    // The name is not checked; copyText is given the field's byte size.
    kit::copyText(KIT_FIELD(plan, name), sizeof plan.name, ui.templateNameEdit->text());
    kit::run(this, kit::Write.of(template_), [&](int h) { return TSL_NET_DEV_SetPlanTemplate(h, plan); });
}

void PlanConfigForm::on_templateDeleteButton_clicked() {
    kit::Fields f(this);
    const int id = idOf(f, ui.templateIdComboBox, "计划模板id");
    if (!f.ok()) return;
    kit::run(this, kit::Command, [&](int h) { return TSL_NET_DEV_DeletePlanTemplate(h, id); });
}

void PlanConfigForm::on_templateClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_DEV_ClearPlanTemplate(h); });
}
