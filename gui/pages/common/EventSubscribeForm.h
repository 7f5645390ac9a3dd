// The page of event subscription and live event tables: one table per device
// family that pushes events, newest event on top, at most 100 rows.
#pragma once

#include <QWidget>

#include "CallbackRelay.h"
#include "PageKitEvents.h"
#include "ui_EventSubscribeForm.h"

class EventSubscribeForm : public QWidget {
    Q_OBJECT
  public:
    explicit EventSubscribeForm(QWidget* parent = nullptr);
    ~EventSubscribeForm() override;

    // One event of a device of family F, on the GUI thread; rows are drawn
    // on the next turn. The subscription's feeds take their events without it.
    template <Family F>
    void addEvent(const typename EventsOf<F>::Record& event) {
        feeds_.of<F>().add(event);
    }

  private Q_SLOTS:
    void on_subButton_clicked();
    void on_subfullButton_clicked();
    void on_unsubButton_clicked();

  private:
    void subscribe(bool full);
    void showCurrentDevice();

    // Every SDK callback reaches the page through this relay, cut first in
    // the destructor; the feeds' queues outlive the page in the SDK's hands.
    CallbackRelay relay_;
    kit::LiveFeeds feeds_;
    Ui::EventSubscribeFormClass ui;
};
