#include "EventSubscribeForm.h"

#include <QAbstractItemView>

#include "DeviceHeld.h"
#include "DeviceRegistry.h"
#include "PageKitRunner.h"

EventSubscribeForm::EventSubscribeForm(QWidget* parent)
    : QWidget(parent), relay_(this), feeds_(relay_.handle()) {
    ui.setupUi(this);
    ui.tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.tableView->setShowGrid(false);
    kit::onDeviceSwitch(this, [this] { showCurrentDevice(); });
}

EventSubscribeForm::~EventSubscribeForm() {
    relay_.cut();
}

void EventSubscribeForm::showCurrentDevice() {
    // A device's rows show only while it is current: the previous device's
    // subscription ended with the switch, or, one its family keeps, goes on
    // for it alone. The rows of the device now current come back, if it has
    // any.
    const kit::DeviceTag device = kit::currentDevice();
    QAbstractItemModel* rows = nullptr;
    feeds_.forEach([&](auto& feed) {
        if (feed.holds(device)) rows = feed.model();
    });
    ui.tableView->setModel(rows);
}

void EventSubscribeForm::subscribe(bool full) {
    // A device of a family without events (or no device) changes nothing.
    tsl::WithFamily(DeviceRegistry::instance().currentType(), [&](auto family) {
        constexpr Family F = decltype(family)::value;
        if constexpr (kPushesEvents<F>) {
            using Events = EventsOf<F>;
            if (full && !Events::fullSubscription) return;
            kit::LiveFeed<F>& feed = feeds_.of<F>();
            feed.show(ui.tableView);
            // The page shows no result: the device's events, or their absence, are the answer.
            auto callback = feed.callback();
            int result = 0;
            kit::callCurrent(this, result,
                             [&](int h) { return Events::subscribe(h, std::move(callback), full); });
        }
    });
}

void EventSubscribeForm::on_subButton_clicked() {
    subscribe(false);
}

void EventSubscribeForm::on_subfullButton_clicked() {
    subscribe(true);
}

void EventSubscribeForm::on_unsubButton_clicked() {
    const int type = DeviceRegistry::instance().currentType();
    int result = 0;
    kit::callCurrent(this, result, [type](int h) { return unsubscribeEvents(type, h); });
}
