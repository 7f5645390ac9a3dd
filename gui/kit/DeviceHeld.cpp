#include "DeviceHeld.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

#include "DeviceRegistry.h"

namespace kit {

DeviceTag currentDevice() {
    DeviceRegistry& r = DeviceRegistry::instance();
    return DeviceTag{r.currentName(), r.currentHandle()};
}

bool repliesTo(const DeviceTag& device) {
    const DeviceTag now = currentDevice();
    return now.name == device.name && (now.handle == device.handle || now.handle <= 0);
}

namespace {

const char* const kFresh = "kitFresh";
// The kit's own notes on a widget (a value no item shows, a time the edit
// cannot show) are the device's as much as what the widget shows.
const char* const kKeptPrefix = "kitKept";

// What a reply can change of a widget; invalid for widgets that show nothing
// of a device.
QVariant shownOf(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return QVariantList{l->text(), l->pixmap(Qt::ReturnByValue).cacheKey()};
    if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        QVariantList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i) << c->itemData(i);
        return QVariantList{items, c->currentIndex(), c->currentText(), c->placeholderText()};
    }
    if (const auto* d = qobject_cast<const QDateTimeEdit*>(w))
        return QVariantList{d->dateTime(), d->specialValueText()};
    if (const auto* s = qobject_cast<const QSpinBox*>(w))
        return QVariantList{s->minimum(), s->maximum(), s->value()};
    if (const auto* s = qobject_cast<const QDoubleSpinBox*>(w))
        return QVariantList{s->minimum(), s->maximum(), s->value()};
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->isCheckable() ? QVariant(b->isChecked()) : QVariant();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    if (const auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
    return {};
}

// How a widget stands; compared by what it shows and what the kit keeps
// for it, with a label's picture (a state icon) alongside.
struct State {
    QVariant shown;
    QVariantMap kept;
    QPixmap picture;

    bool valid() const { return shown.isValid(); }
    bool operator!=(const State& o) const { return shown != o.shown || kept != o.kept; }
};

State stateOf(const QWidget* w) {
    State state{shownOf(w), {}, {}};
    if (!state.valid()) return state;
    for (const QByteArray& name : w->dynamicPropertyNames())
        if (name.startsWith(kKeptPrefix)) state.kept.insert(QString::fromLatin1(name), w->property(name));
    if (const auto* l = qobject_cast<const QLabel*>(w)) state.picture = l->pixmap(Qt::ReturnByValue);
    return state;
}

void restoreShown(QWidget* w, const State& state) {
    const QVariant& shown = state.shown;
    const QVariantList s = shown.toList();
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(shown.toString());
        // A form's field emptied here is refused until something is typed.
        if (!e->isReadOnly()) e->setProperty(kFresh, true);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        if (state.picture.isNull())
            l->setText(s.value(0).toString());
        else
            l->setPixmap(state.picture);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        const QVariantList items = s.value(0).toList();
        QVariantList now;
        for (int i = 0; i < c->count(); ++i) now << c->itemText(i) << c->itemData(i);
        if (now != items) {
            c->clear();
            for (int i = 0; i + 1 < items.size(); i += 2) c->addItem(items[i].toString(), items[i + 1]);
        }
        c->setCurrentIndex(s.value(1).toInt());
        if (c->isEditable()) c->setEditText(s.value(2).toString());
        c->setPlaceholderText(s.value(3).toString());
    } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
        d->setSpecialValueText(s.value(1).toString());
        d->setDateTime(s.value(0).toDateTime());
    } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
        sb->setRange(s.value(0).toInt(), s.value(1).toInt());
        sb->setValue(s.value(2).toInt());
    } else if (auto* ds = qobject_cast<QDoubleSpinBox*>(w)) {
        ds->setRange(s.value(0).toDouble(), s.value(1).toDouble());
        ds->setValue(s.value(2).toDouble());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setChecked(shown.toBool());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(shown.toString());
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(shown.toString());
    }
}

void restore(QWidget* w, const State& state) {
    // Put back as it stood, without the page reacting as to a user's change
    // (its own state follows the switch through onDeviceSwitch), except for a
    // choice: a page showing one entry of a table per choice shows the entry
    // chosen (EntryTable starts a fresh table as it moves).
    const QSignalBlocker blocker(qobject_cast<QComboBox*>(w) ? nullptr : w);
    restoreShown(w, state);
    for (const QByteArray& name : w->dynamicPropertyNames())
        if (name.startsWith(kKeptPrefix)) w->setProperty(name, QVariant());
    for (auto it = state.kept.begin(); it != state.kept.end(); ++it)
        w->setProperty(it.key().toLatin1(), it.value());
}

// The widgets the current device's replies changed, each with how it stood
// before the first of them. One for the program: the registry's switch
// reaches it before any page's own reaction, which may build on it.
class Held : public QObject {
  public:
    static Held& instance() {
        static Held* held = new Held;  // lives as long as the registry it listens to
        return *held;
    }

    void note(QWidget* w, const State& before) {
        w->setProperty(kFresh, QVariant());
        if (widgets_.count(w)) return;
        widgets_.emplace(w, Entry{QPointer<QWidget>(w), before});
        connect(w, &QObject::destroyed, this, [this, w] { widgets_.erase(w); });
    }

  private:
    Held() {
        connect(&DeviceRegistry::instance(), &DeviceRegistry::currentChanged, this, [this] { forget(); });
    }

    void forget() {
        std::map<QWidget*, Entry> held;
        held.swap(widgets_);
        for (auto& [w, entry] : held) {
            if (!entry.widget) continue;
            disconnect(w, &QObject::destroyed, this, nullptr);
            restore(w, entry.before);
        }
    }

    struct Entry {
        QPointer<QWidget> widget;
        State before;
    };
    std::map<QWidget*, Entry> widgets_;
};

std::vector<QWidget*> widgetsUnder(QWidget* root) {
    std::vector<QWidget*> all{root};
    for (QWidget* w : root->findChildren<QWidget*>()) all.push_back(w);
    return all;
}

}  // namespace

struct Filling::Before {
    QPointer<QWidget> root;
    DeviceTag device;
    std::vector<std::pair<QPointer<QWidget>, State>> states;
};

Filling::Filling(QWidget* root) : before_(new Before) {
    Held::instance();
    before_->root = root;
    before_->device = currentDevice();
    if (!root) return;
    for (QWidget* w : widgetsUnder(root)) {
        State state = stateOf(w);
        if (state.valid()) before_->states.emplace_back(w, std::move(state));
    }
}

Filling::~Filling() {
    // A switch meanwhile has put the widgets back already; what came since is nobody's.
    if (!before_->root || !(before_->device == currentDevice())) return;
    for (auto& [w, state] : before_->states)
        if (w && stateOf(w) != state) Held::instance().note(w, state);
}

bool startedFresh(const QLineEdit* edit) {
    return edit && edit->text().isEmpty() && edit->property(kFresh).toBool();
}

Group::Group(QWidget* page, const char* name) : switches_(new QObject(page)), name_(name) {
    onSwitch([this] { forget(); });
}

Group::~Group() {
    delete switches_.data();
}

void Group::onSwitch(std::function<void()> then) {
    onDeviceSwitch(switches_.data(), std::move(then));
}

bool Group::known() const {
    // A new login of the same device is another device's too: what was read before it may be gone.
    return !device_.name.empty() && device_ == currentDevice();
}

void Group::take() {
    device_ = currentDevice();
}

bool Group::agreed(QWidget* parent) {
    if (known()) return true;
    if (!confirmUnread(parent, name_)) return false;
    take();
    return true;
}

void onDeviceSwitch(const QObject* context, std::function<void()> forget) {
    Held::instance();  // connected first, so the widgets stand fresh when `forget` runs
    QObject::connect(&DeviceRegistry::instance(), &DeviceRegistry::currentChanged, context,
                     std::move(forget));
}

}  // namespace kit
