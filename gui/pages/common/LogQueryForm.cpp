/*
 * Queries the current device's log or stored events one page of five records at a time, shows each
 * page in a per-family table model, and exports every page to an xlsx workbook. A query reads the
 * time range, fetches page 1 and keeps the reply in table_. shownKind records what the table
 * shows, and paging reads the page number and total from that kept reply. Export fetches page 1 on
 * the GUI thread to learn the page count. It then fetches the rest and writes the workbook on a
 * worker run by kit::Progress, and drops the result if the device stopped being current meanwhile.
 */
#include "LogQueryForm.h"

#include <QDateTime>
#include <QHeaderView>

#include <cmath>
#include <string>

#include "DeviceHeld.h"
#include "DeviceRegistry.h"
#include "PageKitCombos.h"
#include "PageKitEvents.h"
#include "PageKitMessages.h"
#include "PageKitNumbers.h"
#include "PageKitOperations.h"
#include "PageKitRecords.h"
#include "PageKitRunner.h"
#include "PageKitTimes.h"
#include "Prompt.h"
#include "XlsxWorkbook.h"

namespace {

// Records per request; pageCount divides totals by it, so a total of 12 gives 3 pages.
constexpr int kPageSize = 5;
constexpr int kNoType = 0;     // no device is current
// fetch returns this when the kind is neither the log nor a family that stores events.
constexpr int kNoDevice = -1;  // what the SDK answers for handle 0

// The three header fields every page reply carries, read the same way for logs and each family's
// events.
struct Head {
    uint32_t total;
    uint32_t pageNo;
    int32_t count;
};

template <class List>
Head headOf(const List& list) {
    return {kit::load<uint32_t>(KIT_CFIELD(list, total)), kit::load<uint32_t>(KIT_CFIELD(list, pageNo)),
            kit::load<int32_t>(KIT_CFIELD(list, count))};
}

int pageCount(uint32_t total) {
    // Rounds up: 12 records give ceil(2.4) = 3 pages, and a total of 0 gives 0 pages.
    return static_cast<int>(std::ceil(total / static_cast<double>(kPageSize)));
}

template <class List, class Cells>
std::vector<QStringList> rowsOf(const List& list, Cells cells) {
    std::vector<QStringList> rows;
    // The reply's count and the records array's length both go to kit::clampCount, which decides
    // how many records become rows.
    const size_t n = kit::clampCount(headOf(list).count, sizeof list.records / sizeof list.records[0]);
    for (size_t i = 0; i < n; ++i) rows.push_back(cells(list.records[i]));
    return rows;
}

// fn(family) for the family of `kind` when it stores events a query reads.
template <class Fn>
void withStoredEvents(int kind, Fn fn) {
    tsl::WithFamily(kind, [&](auto family) {
        if constexpr (kStoresEvents<decltype(family)::value>) fn(family);
    });
}

// The family's place picks its page from the l.events tuple, so each family keeps its own reply
// buffer.
template <Family F, class Lists>
const StoredPageOf<F>& pageOf(const Lists& l) {
    return std::get<tsl::PlaceOf(F)>(l.events);
}
template <Family F, class Lists>
StoredPageOf<F>& pageOf(Lists& l) {
    return std::get<tsl::PlaceOf(F)>(l.events);
}

// The rows of the page a list holds, as the table shows them.
template <class Lists>
std::vector<QStringList> pageRows(int kind, const Lists& l, int deviceType) {
    // Log cells depend on the device type, while event cells depend only on the family.
    if (kind == LogQueryForm::kLogKind)
        return rowsOf(l.log, [deviceType](const Np_LogInfo& r) { return kit::logCells(r, deviceType); });
    // Stays empty for a kind with no stored events.
    std::vector<QStringList> rows;
    withStoredEvents(kind, [&](auto family) {
        constexpr Family F = decltype(family)::value;
        rows = rowsOf(pageOf<F>(l), [](const auto& record) { return kit::eventCells<F>(record); });
    });
    return rows;
}

template <class Lists>
Head headOf(int kind, const Lists& l) {
    if (kind == LogQueryForm::kLogKind) return headOf(l.log);
    // A kind with no stored events reports total 0, page 0 and count 0.
    Head head{0, 0, 0};
    withStoredEvents(kind, [&](auto family) { head = headOf(pageOf<decltype(family)::value>(l)); });
    return head;
}

// The workbook's rows leave out the event number the table shows first.
xlsx::Row exportRow(int kind, const QStringList& cells) {
    xlsx::Row row;
    // Event rows start at index 1, dropping the number column; log rows keep every cell.
    for (int i = kind == LogQueryForm::kLogKind ? 0 : 1; i < cells.size(); ++i)
        row.push_back(cells[i].toUtf8().toStdString());
    return row;
}

xlsx::Row exportHeader(int kind, int deviceType) {
    // Starts from the log headers, so the log kind, or a kind with no stored events, exports
    // those.
    xlsx::Row header = exportRow(LogQueryForm::kLogKind, kit::logHeaders(deviceType));
    withStoredEvents(kind, [&](auto family) {
        constexpr Family F = decltype(family)::value;
        const auto& own = StoredEventsOf<F>::exportHeaders;
        // A family's own exportHeaders win; otherwise the table headers are used, minus their
        // first column like the rows.
        header = own.empty() ? exportRow(kind, kit::eventHeaders<F>()) : xlsx::Row(own.begin(), own.end());
    });
    return header;
}

// "./<device>_<seconds>_log.xlsx": characters that cannot stand in a file
// name become "_" (the device keeps its name everywhere else).
std::string exportPath(std::string device, bool events) {
    // Example: a device named a/b exports as ./a_b_<seconds>_log.xlsx; other bytes, including
    // UTF-8, pass unchanged.
    for (char& c : device) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\') c = '_';
    }
    return "./" + device + "_" + std::to_string(Clock::current().secondsSinceEpoch()) +
           (events ? "_event.xlsx" : "_log.xlsx");
}

}  // namespace

LogQueryForm::LogQueryForm(QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    // Default range is the whole of today by the program's clock: 00:00:00 to 23:59:59.
    const QDate today = QDateTime::fromSecsSinceEpoch(Clock::current().secondsSinceEpoch()).date();
    ui.beginDateTimeEdit->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    ui.endDateTimeEdit->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    // Index 0 is the log and index 1 is events; the query and export handlers test these indices.
    kit::addItems(ui.typeComboBox, {{"日志", 0}, {"事件", 1}});
    // Each family gets a log model, and an events model when it stores events; otherLogModel_
    // serves a type with no family.
    tsl::ForEachFamily([this](auto family) {
        constexpr Family F = decltype(family)::value;
        Models& models = models_[tsl::PlaceOf(F)];
        models.log.setHorizontalHeaderLabels(kit::logHeaders(tsl::TypeCode(F)));
        if constexpr (kStoresEvents<F>) kit::setHeaders(&models.events, kit::eventHeaders<F>());
    });
    otherLogModel_.setHorizontalHeaderLabels(kit::logHeaders(kNoType));
    // Rows keep the device's order until the user sorts by a column.
    ui.tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ui.tableView->setSortingEnabled(true);
    ui.tableView->resizeColumnsToContents();
    // Switching devices clears the table and shownKind, so paging must start from a new query.
    kit::onDeviceSwitch(this, [this] { showNothing(); });
}

LogQueryForm::~LogQueryForm() {
    // The models are members and the view is a child widget deleted later by QWidget's destructor,
    // so the view is detached from them first.
    ui.tableView->setModel(nullptr);
}

void LogQueryForm::readTimes() {
    // Stored for query(), which every later page request and export uses; paging keeps the times
    // of the last query even if the editors change.
    queryStart = kit::toNpTime(ui.beginDateTimeEdit->dateTime());
    queryEnd = kit::toNpTime(ui.endDateTimeEdit->dateTime());
}

// Zero-initialised and filled only with the stored range, the page number and kPageSize.
Np_EventQuery LogQueryForm::query(int page) const {
    Np_EventQuery q{};
    q.startTime = queryStart;
    q.endTime = queryEnd;
    q.pageNo = page;
    q.pageSize = kPageSize;
    return q;
}

int LogQueryForm::fetch(int handle, int kind, const Np_EventQuery& q, Lists& l) {
    // The log is read for any device type; events go through the family's own fetch into its slot
    // of l.
    if (kind == kLogKind) return TSL_NET_DEV_GetLog(handle, q, &l.log);
    int result = kNoDevice;
    withStoredEvents(kind, [&](auto family) {
        constexpr Family F = decltype(family)::value;
        result = StoredEventsOf<F>::fetch(handle, q, &pageOf<F>(l));
    });
    return result;
}

void LogQueryForm::on_queryButton_clicked() {
    readTimes();
    // For events the kind is the current device type, so it becomes kNoType when no device is
    // current.
    const int kind =
        ui.typeComboBox->currentIndex() == 0 ? kLogKind : DeviceRegistry::instance().currentType();
    // A known type that stores no events is answered with an empty table and a success message,
    // without asking the device.
    if (kind != kLogKind && kind != kNoType && !storesEvents(kind)) {
        showNothing();  // a type that stores no events
        kit::showSuccess(this);
        return;
    }
    const Np_EventQuery q = query(1);
    // The fetch fills a copy, and table_ is replaced only in the lambda that fills the table, so
    // the page shown keeps its reply otherwise.
    Lists reply = table_;
    kit::run(
        this, kit::Read, [&](int h) { return fetch(h, kind, q, reply); },
        [&] {
            table_ = reply;
            fill(kind);
        });
}

void LogQueryForm::queryPage(int page) {
    // Paging is allowed for the log, or for events of the type still current; events of a type no
    // longer current need a new query.
    const bool current = shownKind == kLogKind ||
                         (storesEvents(shownKind) && shownKind == DeviceRegistry::instance().currentType());
    if (!current) {
        kit::warn(this, QString::fromUtf8("请重新查询!"));
        return;
    }
    const int kind = shownKind;
    const Np_EventQuery q = query(page);
    Lists reply = table_;
    // kit::step runs the fetch under the NonZeroSpaced rule, while the first query uses kit::Read.
    kit::step(
        this, kit::NonZeroSpaced, [&](int h) { return fetch(h, kind, q, reply); },
        [&] {
            table_ = reply;
            fill(kind);
        });
}

void LogQueryForm::on_lastPageButton_clicked() {
    // Steps from the page number of the kept reply, so page 3 asks for page 2; with nothing shown
    // it asks for page 1.
    queryPage(shownKind == kNothingShown ? 1 : static_cast<int>(headOf(shownKind, table_).pageNo) - 1);
}

void LogQueryForm::on_nextPageButton_clicked() {
    queryPage(shownKind == kNothingShown ? 1 : static_cast<int>(headOf(shownKind, table_).pageNo) + 1);
}

void LogQueryForm::on_jumpButton_clicked() {
    const qint64 n = kit::toInt(ui.pageEdit->text());
    // With nothing shown, pages is 0 and every number is refused.
    const int pages = shownKind == kNothingShown ? 0 : pageCount(headOf(shownKind, table_).total);
    if (n < 1 || n > pages) {
        kit::warn(this, QString::fromUtf8("超出范围!"));
        return;
    }
    queryPage(static_cast<int>(n));
}

void LogQueryForm::on_logClearButton_clicked() {
    // Clears the device's whole log; the table keeps what it shows until the next query.
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_DEV_ClearLog(h); });
}

void LogQueryForm::on_eventClearButton_clicked() {
    kit::run(this, kit::Clear, [](int h) { return TSL_NET_DEV_ClearEvent(h); });
}

void LogQueryForm::on_exportButton_clicked() {
    readTimes();
    const DeviceRegistry& registry = DeviceRegistry::instance();
    const int type = registry.currentType();
    const bool events = ui.typeComboBox->currentIndex() == 1;
    const int kind = events ? type : kLogKind;
    // A known type that stores no events exports nothing and shows nothing.
    if (events && type != kNoType && !storesEvents(type)) return;
    const std::string path = exportPath(registry.currentName(), events);
    // The header row is the first row, so it counts toward the worksheet limit below.
    xlsx::Rows rows{exportHeader(kind, type)};

    Np_EventQuery q = query(1);
    Lists first{};
    int pages = 0;
    kit::Steps steps(this);
    // Judged before the device is asked for a page: a workbook that will
    // not be written costs no request.
    xlsx::WorkbookTarget book(path);
    // The target is opened before any request, so a path that cannot be written fails at once.
    if (book.status() != xlsx::kOk) return steps.fail(kit::BelowZeroTight, book.status());
    // The first page is fetched only to learn the page count; the worker fetches page 1 again with
    // its own buffer.
    if (!steps.run(
            kit::NonZeroSpaced, [&](int h) { return fetch(h, kind, q, first); },
            [&] { pages = pageCount(headOf(kind, first).total); }))
        return;
    // A device's total is only a claim: the pages end at the first empty one,
    // and never run past what a worksheet can hold. A claim past that with
    // records on its first page is refused before anything more is fetched.
    if (headOf(kind, first).total > xlsx::kMaxRows - rows.size() && !pageRows(kind, first, type).empty())
        return steps.fail(kit::BelowZeroTight, xlsx::kFileError);

    // The pages and the workbook are fetched and written off the GUI thread,
    // with the progress shown; cancelling stops after the page in flight and
    // writes nothing.
    enum class End { Written, ReadFailed, Full, Cancelled };
    End end = End::Written;
    int result = 0;
    // Captured now so the worker keeps using this device's handle, and kit::repliesTo checks it is
    // still the one to answer.
    const kit::DeviceTag device = kit::currentDevice();
    kit::Progress progress(this, QString::fromUtf8("正在导出，请稍候…"));
    // Starts progress at 0 of the claimed page count; each page fetched reports its number.
    progress.report(0, pages);
    const bool alive = progress.run(this, [&] {
        Lists l{};
        for (int page = 1; page <= pages; ++page) {
            if (progress.cancelled()) {
                end = End::Cancelled;
                return;
            }
            q.pageNo = page;
            // Runs off the GUI thread; any nonzero result ends the export before the workbook is
            // touched.
            result = fetch(device.handle, kind, q, l);
            if (result != 0) {
                end = End::ReadFailed;
                return;
            }
            const std::vector<QStringList> cells = pageRows(kind, l, type);
            // An empty page ends the loop early even when the claimed total promised more.
            if (cells.empty()) break;
            for (const QStringList& c : cells) rows.push_back(exportRow(kind, c));
            // Rows include the header, so the check catches a device that returns more records
            // than its total claimed.
            if (rows.size() > xlsx::kMaxRows) {
                end = End::Full;
                return;
            }
            progress.report(page, pages);
        }
        // Cancelling after the last page still writes nothing, since commit decides before the
        // workbook is appended.
        if (!progress.commit()) {
            end = End::Cancelled;
            return;
        }
        result = book.append(rows);
    });
    // A page destroyed during the run, or a device no longer current, ends the export without any
    // message.
    if (!alive || !kit::repliesTo(device)) return;
    switch (end) {
        case End::ReadFailed:
            return steps.fail(kit::NonZeroSpaced, result);
        case End::Full:
            return steps.fail(kit::BelowZeroTight, xlsx::kFileError);
        case End::Cancelled:
            return;
        case End::Written:
            // The append result is judged under BelowZeroTight, unlike device results, which use
            // NonZeroSpaced.
            steps.take(kit::BelowZeroTight, result);
            steps.finish();
            return;
    }
}

// Returns the page to its state before any query; both paging buttons are enabled so a press
// reaches queryPage's warning.
void LogQueryForm::showNothing() {
    shownKind = kNothingShown;
    table_ = {};
    ui.tableView->setModel(nullptr);
    ui.pageLabel->setText(QString::fromUtf8("第 页"));
    ui.pageNumLabel->setText(QString::fromUtf8("共 页"));
    ui.lastPageButton->setEnabled(true);
    ui.nextPageButton->setEnabled(true);
}

void LogQueryForm::fill(int kind) {
    if (kind == kLogKind)
        fillLogTable();
    else
        fillEventTable(kind);
}

void LogQueryForm::fillLogTable() {
    const int type = DeviceRegistry::instance().currentType();
    const std::optional<Family> family = tsl::FamilyOf(type);
    // A type with no family shares otherLogModel_, whose headers were built for kNoType.
    QStandardItemModel& model = family ? models_[tsl::PlaceOf(*family)].log : otherLogModel_;
    showPage(kLogKind, model, pageRows(kLogKind, table_, type));
}

void LogQueryForm::fillEventTable(int type) {
    // A type that stores no events shows nothing here and leaves the table unchanged.
    withStoredEvents(type, [&](auto family) {
        showPage(type, models_[tsl::PlaceOf(family)].events, pageRows(type, table_, type));
    });
}

void LogQueryForm::showPage(int kind, QStandardItemModel& model, const std::vector<QStringList>& rows) {
    shownKind = kind;
    // shownKind is set before the head is read, so paging later reads the same kind's header from
    // table_.
    const Head head = headOf(kind, table_);
    const int pages = pageCount(head.total);
    ui.pageLabel->setText(QString::fromUtf8("第%1页").arg(head.pageNo));
    ui.pageNumLabel->setText(QString::fromUtf8("共%1页").arg(pages));
    // Example: a total of 12 gives 3 pages; on page 3 the last button is enabled and the next
    // button is not.
    ui.lastPageButton->setEnabled(head.pageNo != 1);
    const qint64 shown = head.pageNo;
    ui.nextPageButton->setEnabled(kind == kLogKind ? shown < pages : shown != pages);
    ui.tableView->setModel(&model);
    // Old rows are removed first, since one model is reused for every page of its family.
    model.setRowCount(0);
    for (const QStringList& cells : rows) model.appendRow(kit::rowItems(cells));
    ui.tableView->resizeColumnsToContents();
}
