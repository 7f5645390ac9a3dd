/*
 * Drives one press of a page. run() and report() wrap a Steps that checks for a current device and
 * confirmation, calls the export through callCurrent, tests each result with its Check and, in
 * finish(), fills the page and shows success. state_ stays Done until a decline, failure or device
 * change. After that, run, take, fail and finish return it and send or show nothing more. The
 * first step records the device, and later steps end as Gone once repliesTo no longer holds for
 * it.
 */
#include "PageKitOperations.h"

#include "DeviceRegistry.h"
#include "PageKitRunner.h"

namespace kit {

int currentHandle() {
    return DeviceRegistry::instance().currentHandle();
}

Outcome run(QWidget* parent, const Op& op, const std::function<int(int)>& call,
            const std::function<void()>& fill, const std::function<void()>& always) {
    Steps steps(parent, op);
    steps.run(op.check, call, fill, always);
    return steps.finish();
}

bool report(QWidget* parent, const Check& check, int result) {
    Steps steps(parent);
    steps.take(check, result);
    // Outcome converts to true only for Done, so Declined, Failed and Gone all report false.
    return static_cast<bool>(steps.finish());
}

bool Steps::begin() {
    if (state_ != Outcome::Done) return false;
    if (!started_) {
        started_ = true;
        // Nothing is current at start, nor once the current device is
        // deleted: a call would go to no device and fail on handle 0.
        if (!DeviceRegistry::instance().hasCurrent()) {
            state_ = Outcome::Failed;
            warn(page_, QString::fromUtf8("请先选择设备！"));
            return false;
        }
        // A No to the confirmation, or to a group write's own question, ends as Declined before
        // any call.
        const bool confirmed = ask_ != Ask::First || confirm(page_);
        if (!confirmed || (group_ && role_ == Role::Writes && !group_->agreed(page_))) {
            state_ = Outcome::Declined;
            return false;
        }
        // Taken after the questions, so every later step is compared with this device.
        device_ = currentDevice();
    } else if (!repliesTo(device_)) {
        state_ = Outcome::Gone;
        return false;
    }
    return true;
}

Outcome Steps::run(const Check& check, const std::function<int(int)>& call, const std::function<void()>& fill,
                   const std::function<void()>& always) {
    if (!begin()) return state_;
    int result = 0;
    // False means the page was deleted or the device switched: always, fill and boxes are all
    // skipped.
    if (!callCurrent(page_, result, call)) return state_ = Outcome::Gone;
    if (always) {
        Filling filling(page_);
        always();
    }
    if (!take(check, result)) return state_;
    if (fill) {
        Filling filling(page_);
        fill();
    }
    return state_;
}

Outcome Steps::take(const Check& check, int result) {
    if (state_ != Outcome::Done) return state_;
    // Marks the press started even without a call, so finish() still lets a read's group take the
    // device.
    started_ = true;
    if (check.fails(result)) fail(check, result);
    return state_;
}

void Steps::fail(const Check& check, int code, const QString& why) {
    if (state_ != Outcome::Done) return;
    started_ = true;
    state_ = Outcome::Failed;
    const QString text = failureText(check.failure, code);
    warn(page_, why.isEmpty() ? text : text + QLatin1Char('\n') + why);
}

Outcome Steps::finish(const std::function<void()>& fill) {
    if (state_ != Outcome::Done) return state_;
    // Every step went to the device current now, or the press would be gone.
    if (group_ && role_ == Role::Reads && started_) group_->take();
    if (fill) {
        Filling filling(page_);
        fill();
    }
    showSuccess(page_);
    return state_;
}

Outcome step(QWidget* parent, const Check& check, const std::function<int(int)>& call,
             const std::function<void()>& fill) {
    // With no finish(), success shows no box.
    return Steps(parent).run(check, call, fill);
}

}  // namespace kit
