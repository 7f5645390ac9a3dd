// Device events and log records as table rows: the column headers and cell
// texts of each family's events, as its traits name its columns, and of the
// device log (shared by the live event page, the log and event query page and
// its workbook export), and the live queue that carries pushed records from
// SDK threads to the GUI thread without letting a fast device flood it, with
// the live feeds that show pushed events in a table through it.
#pragma once

#include <QPointer>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "CallbackRelay.h"
#include "DeviceHeld.h"
#include "DeviceTypes.h"
#include "TslDev.h"

namespace kit {

// ---------------------------------------------------------------- texts

// The registry's text of an event code (its digits when it has none).
QString eventCodeText(int code);
// "1-设备" ... "5-MODBUS", "UNKNOWN" for anything else.
QString sourceTypeText(qint64 code);
// "进" for 1, "出" for 2, empty for anything else.
QString directionText(qint64 direction);

// A table's headers, and one record's cells under them.
QStringList columnHeaders(const Column* columns, size_t count);
QStringList columnCells(const Column* columns, size_t count, const void* record);

// The headers of family F's events, and one event's row under them.
template <Family F>
QStringList eventHeaders() {
    const auto& columns = EventsOf<F>::columns;
    return columnHeaders(columns, std::size(columns));
}
template <Family F>
QStringList eventCells(const typename EventsOf<F>::Record& event) {
    const auto& columns = EventsOf<F>::columns;
    return columnCells(columns, std::size(columns), &event);
}

// The device log: the operating user's column only for the device types
// whose log names one.
QStringList logHeaders(int deviceType);
// "系统操作", "配置", "事件"; "Unknown" for anything else.
QString logTypeText(qint64 type);
QStringList logCells(const Np_LogInfo& r, int deviceType);

// Rows of text items, under `headers`.
void setHeaders(QStandardItemModel* model, const QStringList& headers);
QList<QStandardItem*> rowItems(const QStringList& cells);

// ---------------------------------------------------------------- live rows

// A model that shows at most `room` rows, newest on top.
class NewestRows {
  public:
    NewestRows(const QStringList& headers, int room);
    QStandardItemModel* model() { return &model_; }
    // Rows in arrival order; only the newest `room` of old and new stay.
    void add(const std::vector<QStringList>& rows);
    void clear();

  private:
    QStandardItemModel model_;
    int room_;
};

// Keeps only the newest `room` items; safe from any thread. push() says
// whether the caller must wake the consumer (the first item since the last
// take), so one wake-up is ever in flight however fast items come.
template <class T>
class NewestQueue {
  public:
    explicit NewestQueue(size_t room) : room_(room) {}
    bool push(const T& item) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(item);
        if (items_.size() > room_) items_.pop_front();
        if (woken_) return false;
        woken_ = true;
        return true;
    }
    std::vector<T> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<T> out(items_.begin(), items_.end());
        items_.clear();
        woken_ = false;
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.clear();
    }

  private:
    std::mutex mutex_;
    std::deque<T> items_;
    size_t room_;
    bool woken_ = false;
};

// Records an SDK thread pushes, carried to the GUI thread with the handle
// they came from. The callback it hands out only queues the record and,
// once per batch, posts `drain` through the owner's relay. Only the newest
// `room` records wait; older ones are dropped unread, so neither memory nor
// the GUI thread's work grows with the device's rate.
template <class Record>
class LiveQueue {
    struct Pushed {
        int handle;
        Record record;
    };

  public:
    LiveQueue(size_t room, CallbackRelay::Handle relay, std::function<void()> drain)
        : queue_(std::make_shared<NewestQueue<Pushed>>(room)),
          relay_(std::move(relay)),
          drain_(std::move(drain)) {}

    // For the SDK: holds only the queue, the relay and the drain, so it may
    // outlive the owner (whose relay, cut, no longer posts the drain).
    std::function<void(int, Record)> callback() const {
        auto queue = queue_;
        CallbackRelay::Handle relay = relay_;
        std::function<void()> drain = drain_;
        return [queue, relay, drain](int handle, Record record) {
            if (queue->push({handle, record})) relay.post(drain);
        };
    }
    // On the GUI thread: the records waiting that `handle` pushed, oldest
    // first. A subscription of another device may still be in force (a
    // reader's outlives a switch) or still have records under way.
    std::vector<Record> take(int handle) {
        std::vector<Record> records;
        for (const Pushed& p : queue_->take())
            if (p.handle == handle) records.push_back(p.record);
        return records;
    }
    void clear() { queue_->clear(); }

  private:
    std::shared_ptr<NewestQueue<Pushed>> queue_;
    CallbackRelay::Handle relay_;
    std::function<void()> drain_;
};

// Family F's live table, holding the events of the device it was last
// subscribed for and no other's; the drain turns each batch into rows in
// one go.
template <Family F>
class LiveFeed {
  public:
    using Record = typename EventsOf<F>::Record;
    static constexpr int kRoom = 100;

    explicit LiveFeed(CallbackRelay::Handle relay)
        : queue_(kRoom, std::move(relay), [this] { drain(); }), rows_(eventHeaders<F>(), kRoom) {}

    // For the SDK; it may outlive the feed.
    std::function<void(int, Record)> callback() const { return queue_.callback(); }
    // On the GUI thread: one record, as if pushed by the feed's device.
    void add(const Record& record) { callback()(device_.handle, record); }
    // Shows the feed's model in `view`, emptied, for the current device.
    void show(QTableView* view) {
        view_ = view;
        device_ = currentDevice();
        queue_.clear();
        rows_.clear();
        view->setModel(rows_.model());
    }
    // Whether the feed holds `device`'s events (of its last subscription here).
    bool holds(const DeviceTag& device) const { return view_ && device_ == device; }
    QStandardItemModel* model() { return rows_.model(); }

  private:
    void drain() {
        std::vector<QStringList> rows;
        for (const Record& record : queue_.take(device_.handle)) rows.push_back(eventCells<F>(record));
        if (rows.empty()) return;
        rows_.add(rows);
        if (view_ && view_->model() == rows_.model()) view_->resizeColumnsToContents();
    }

    LiveQueue<Record> queue_;
    NewestRows rows_;
    QPointer<QTableView> view_;
    DeviceTag device_;
};

// A live feed for every family that pushes events, each made with the
// owner's relay.
class LiveFeeds {
    struct None {
        explicit None(const CallbackRelay::Handle&) {}
    };
    template <Family F>
    using FeedOf = std::conditional_t<kPushesEvents<F>, LiveFeed<F>, None>;

  public:
    explicit LiveFeeds(const CallbackRelay::Handle& relay)
        : LiveFeeds(relay, std::make_index_sequence<tsl::kFamilyCount>()) {}

    template <Family F>
    LiveFeed<F>& of() {
        return std::get<tsl::PlaceOf(F)>(feeds_);
    }
    // fn(feed) for every feed, in the list's order.
    template <class Fn>
    void forEach(Fn&& fn) {
        tsl::ForEachFamily([&](auto family) {
            constexpr Family F = decltype(family)::value;
            if constexpr (kPushesEvents<F>) fn(of<F>());
        });
    }

  private:
    template <size_t... N>
    LiveFeeds(const CallbackRelay::Handle& relay, std::index_sequence<N...>) : feeds_(((void)N, relay)...) {}

    tsl::PerFamily<FeedOf> feeds_;
};

}  // namespace kit
