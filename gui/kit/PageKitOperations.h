// Page kit: one press of a page, from the confirmation to the box that ends
// it. A page slot reads its widgets, runs its SDK exports through run() or
// Steps, and fills its widgets in the fill that runs on success; it never
// orders its boxes or tests a result itself.
#pragma once

#include <QString>

#include <functional>

#include "DeviceHeld.h"
#include "PageKitMessages.h"

class QWidget;

namespace kit {

// Which results fail.
enum class Rule {
    NonZeroFails,    // the reads' rule: anything but 0
    BelowZeroFails,  // the writes' rule: a positive answer is no failure
};

// What a result means: the rule it is tested by and the failure's wording.
// Named by both, so an operation that is tested or worded unlike its kind
// says so where it runs.
struct Check {
    Rule rule;
    const char* failure;  // a pattern as kSpacedFailure

    bool fails(int result) const { return rule == Rule::NonZeroFails ? result != 0 : result < 0; }
};
constexpr Check NonZeroSpaced{Rule::NonZeroFails, kSpacedFailure};
constexpr Check BelowZeroTight{Rule::BelowZeroFails, kTightFailure};
constexpr Check NonZeroTight{Rule::NonZeroFails, kTightFailure};

enum class Ask {
    Never,
    First,  // "二次确认" before anything is sent
};

// What a press does to the device's settings: reads them, or writes.
enum class Role {
    Reads,
    Writes,
};

// One press that ends in "执行成功！" when its call succeeds. Given the group
// of its page it reads or writes (of()), a read makes the group the current
// device's, and a write of a group that is not asks first (Group).
struct Op {
    Check check;
    Ask ask = Ask::Never;
    Role role = Role::Writes;
    Group* group = nullptr;

    constexpr Op(const Check& c, Ask a = Ask::Never, Role r = Role::Writes) : check(c), ask(a), role(r) {}
    // The same operation on `g`.
    Op of(Group& g) const {
        Op op = *this;
        op.group = &g;
        return op;
    }
};
constexpr Op Read{NonZeroSpaced, Ask::Never, Role::Reads};
// A write that sends no record its page reads: a control, a deletion by
// key, a file operation.
constexpr Op Command{BelowZeroTight};
constexpr Op Clear{BelowZeroTight, Ask::First};
// The write of what a group of the page shows: only with its group
// (Write.of(group)), so no such write goes without the question.
struct GroupWrite {
    Check check;
    Op of(Group& g) const { return Op(check).of(g); }
};
constexpr GroupWrite Write{BelowZeroTight};

class Outcome {
  public:
    enum Kind {
        Done,
        Declined,  // the confirmation was not answered Yes; nothing was sent
        Failed,    // the failure box has been shown
        Gone,      // the page went away or the device changed: touch nothing
    };
    constexpr Outcome(Kind kind) : kind_(kind) {}
    constexpr explicit operator bool() const { return kind_ == Done; }
    constexpr bool gone() const { return kind_ == Gone; }
    friend constexpr bool operator==(Outcome a, Outcome b) { return a.kind_ == b.kind_; }
    friend constexpr bool operator!=(Outcome a, Outcome b) { return a.kind_ != b.kind_; }

  private:
    Kind kind_;
};

// The current device's login handle, fetched anew for every call.
int currentHandle();

// Runs one export for the current device: with no device current, a box
// that says to choose one and nothing more; confirmation when the operation
// asks, `call` with the handle, the result test, then on success `fill`
// (before the success box) or on failure the failure box with nothing
// changed. The page reads its widgets before calling this, so the handle is
// fetched after them. The call runs off the GUI thread and touches only the
// slot's locals, never the page; `fill` puts the reply into the page on the
// GUI thread (PageKitRunner.h). `always` is for the slot that does something
// once the call has returned whatever its result: it runs before the
// result's fill and box. A page deleted meanwhile, or a current device
// switched, gets no fill, no `always` and no box, and Gone: the slot must
// touch nothing then.
Outcome run(QWidget* parent, const Op& op, const std::function<int(int handle)>& call,
            const std::function<void()>& fill = {}, const std::function<void()>& always = {});

// A result got without the runner (a call made elsewhere, a file written)
// shown as the runner shows one: the failure box, or "执行成功！".
bool report(QWidget* parent, const Check& check, int result);

// A press made of several steps, each run as run() runs one but with no box
// on success: the first failure shows its box and no later step sends
// anything; finish() shows the one "执行成功！" when every step succeeded.
// Every step goes to the device the first one went to: once another device
// is current, or the page is gone, nothing more is sent or shown.
class Steps {
  public:
    explicit Steps(QWidget* page, Ask ask = Ask::Never) : page_(page), ask_(ask) {}
    // A press that reads or writes a group as `op` does (each step tested by
    // its own check): a read makes the group the current device's once
    // every step succeeded; a write asks before the first step while the
    // group is not.
    Steps(QWidget* page, const Op& op) : page_(page), ask_(op.ask), role_(op.role), group_(op.group) {}

    // One step, unless an earlier one did not succeed: then its outcome, and
    // nothing is sent. The confirmation, when asked for, comes before the
    // first step.
    Outcome run(const Check& check, const std::function<int(int handle)>& call,
                const std::function<void()>& fill = {}, const std::function<void()>& always = {});
    // A step whose result was got elsewhere (a file written, work done
    // behind a progress).
    Outcome take(const Check& check, int result);
    // Ends the press with that failure box (a refusal of the page's own),
    // unless it has ended already; `why`, when given, is said below it.
    void fail(const Check& check, int code, const QString& why = QString());
    // When every step succeeded: `fill`, then the success box.
    Outcome finish(const std::function<void()>& fill = {});

  private:
    bool begin();

    QWidget* page_;
    Ask ask_;
    Role role_ = Role::Writes;
    Group* group_ = nullptr;
    Outcome state_ = Outcome::Done;
    bool started_ = false;
    DeviceTag device_;
};

// One step alone: as run(), but success shows no box (the page shows its
// result in its widgets only).
Outcome step(QWidget* parent, const Check& check, const std::function<int(int handle)>& call,
             const std::function<void()>& fill = {});

}  // namespace kit
