// Every text the main window's pages and its dialogs show fits the room it
// is given at the size each opens with, in the font the program gets on a
// fresh machine: the system's sans-serif, whose Chinese glyphs come from the
// font scripts/install-deps.sh installs. Widths are measured as the style
// lays the text out (its margins, indicators and arrows); a cut label,
// button, check box, group title, combo item or table header is named with
// its page, object name, text and the room it needs and has. Every edit,
// combo and spin box is as high as it asks to be, and every box of several
// lines shows three: a page taller than its room scrolls. The search table
// at the bottom shows three found devices.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QThread>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ConfigBackupDialog.h"
#include "DeviceAddDialog.h"
#include "DeviceTypes.h"
#include "FirmwareUpdateDialog.h"
#include "PageCases.h"
#include "PasswordModifyDialog.h"
#include "Plausible.h"
#include "ShellHelpers.h"

using guitest::PageCase;
using guitest::SimUnit;

namespace {

const char* const kChineseFont = "WenQuanYi Micro Hei";

struct Cut {
    std::string widget;
    QString text;
    const char* measure;  // "wide" or "high"
    int need;
    int room;
};

// The widget's object name under the class of ours that holds it (rows built
// in code name their widgets by their row's class), or its class when it
// has no name.
std::string nameOf(const QWidget* widget) {
    QString name = widget->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(widget->metaObject()->className());
    for (const QObject* up = widget->parent(); up; up = up->parent()) {
        const QString kind = QString::fromLatin1(up->metaObject()->className());
        if (kind.startsWith('Q')) continue;
        if (up->parent()) name = kind + "/" + name;
        break;
    }
    return name.toStdString();
}

std::string describe(const std::vector<Cut>& cuts) {
    std::string out;
    for (const Cut& c : cuts) {
        char figures[96];
        std::snprintf(figures, sizeof figures, "\": needs %d px %s, has %d\n", c.need, c.measure, c.room);
        out += "  " + c.widget + " \"" + c.text.toStdString() + figures;
    }
    return out;
}

int linesWidth(const QFontMetrics& fm, const QString& text) {
    int width = 0;
    for (const QString& line : text.split('\n')) width = std::max(width, fm.horizontalAdvance(line));
    return width;
}

class Measure {
  public:
    std::vector<Cut> cuts;

    // Every shown text below `root`.
    void all(QWidget* root) {
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            boxHeight(w);
            if (auto* l = qobject_cast<QLabel*>(w))
                label(l);
            else if (auto* b = qobject_cast<QPushButton*>(w))
                pushButton(b);
            else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                checkButton(static_cast<QAbstractButton*>(w));
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                groupTitle(g);
            else if (auto* c = qobject_cast<QComboBox*>(w))
                comboItems(c);
            else if (auto* h = qobject_cast<QHeaderView*>(w))
                header(h);
        }
    }

  private:
    void check(const QWidget* w, const QString& text, const char* measure, int need, int room) {
        if (need > room) cuts.push_back({nameOf(w), text, measure, need, room});
    }

    // An entry box squeezed below its own height cuts what is typed into
    // it; a box for several lines shows at least three.
    void boxHeight(QWidget* w) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The edit inside a combo or spin box is sized by its box.
            if (qobject_cast<QComboBox*>(e->parentWidget()) ||
                qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                return;
            check(e, e->text(), "high", e->sizeHint().height(), e->height());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            check(c, c->currentText(), "high", c->sizeHint().height(), c->height());
        } else if (auto* b = qobject_cast<QAbstractSpinBox*>(w)) {
            check(b, b->text(), "high", b->sizeHint().height(), b->height());
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            multiLine(t, t->toPlainText(), t->document()->documentMargin());
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            multiLine(p, p->toPlainText(), p->document()->documentMargin());
        }
    }

    void multiLine(QAbstractScrollArea* box, const QString& text, qreal margin) {
        const QFontMetrics fm(box->font());
        const int need = 3 * fm.lineSpacing() + qCeil(2 * margin);
        check(box, text.section('\n', 0, 0), "high", need, box->viewport()->height());
    }

    void label(QLabel* l) {
        const QString text = l->text();
        if (text.isEmpty()) return;
        if (l->wordWrap()) {  // wraps on purpose: fits when all its lines are shown
            check(l, text, "high", l->heightForWidth(l->width()), l->height());
            return;
        }
        const QFontMetrics fm(l->font());
        const int m = l->margin();
        const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
        int indent = l->indent();
        if (indent < 0) indent = l->frameWidth() > 0 ? fm.horizontalAdvance('x') / 2 : 0;
        check(l, text, "wide", linesWidth(fm, text) + indent, room.width());
    }

    void pushButton(QPushButton* b) {
        if (b->text().isEmpty()) return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.features = QStyleOptionButton::None;
        if (b->isFlat()) opt.features |= QStyleOptionButton::Flat;
        if (b->menu()) opt.features |= QStyleOptionButton::HasMenu;
        if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
        const QFontMetrics fm(b->font());
        int content = fm.size(Qt::TextShowMnemonic, b->text()).width();
        if (!b->icon().isNull()) content += b->iconSize().width() + 4;
        // The style's frame and margins around the text, taken on a text so
        // wide that no least button width of the style's comes in.
        const int wide = 1000;
        const int padding =
            b->style()->sizeFromContents(QStyle::CT_PushButton, &opt, QSize(wide, fm.height()), b).width() -
            wide;
        check(b, b->text(), "wide", content + padding, b->width());
    }

    void checkButton(QAbstractButton* b) {
        if (b->text().isEmpty()) return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const QFontMetrics fm(b->font());
        QSize content = fm.size(Qt::TextShowMnemonic, b->text());
        if (!b->icon().isNull()) content.rwidth() += b->iconSize().width() + 4;
        const auto type = qobject_cast<QRadioButton*>(b) ? QStyle::CT_RadioButton : QStyle::CT_CheckBox;
        check(b, b->text(), "wide", b->style()->sizeFromContents(type, &opt, content, b).width(), b->width());
    }

    void groupTitle(QGroupBox* g) {
        if (g->title().isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect title =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const QFontMetrics fm(g->font());
        check(g, g->title(), "wide", title.x() + fm.size(Qt::TextShowMnemonic, g->title()).width(),
              g->width());
    }

    // Every item as the closed box would show it once chosen; the widest
    // that does not fit stands for the box.
    void comboItems(QComboBox* c) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.iconSize = c->iconSize();
        opt.subControls = QStyle::SC_All;
        const QRect field =
            c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // The label is drawn a pixel in from each side of the field; an edit
        // keeps two pixels of its own on each side.
        const int room = field.width() - (c->isEditable() ? 4 : 2);
        const QFontMetrics fm(c->font());
        int widest = -1;
        for (int i = 0; i < c->count(); ++i) {
            int need = fm.horizontalAdvance(c->itemText(i));
            if (!c->itemIcon(i).isNull()) need += c->iconSize().width() + 4;
            if (need > room && (widest < 0 || need > fm.horizontalAdvance(c->itemText(widest)))) widest = i;
        }
        if (widest >= 0)
            check(c, c->itemText(widest), "wide", fm.horizontalAdvance(c->itemText(widest)), room);
    }

    void header(QHeaderView* h) {
        if (h->orientation() != Qt::Horizontal || !h->model()) return;
        for (int logical = 0; logical < h->count(); ++logical) {
            if (h->isSectionHidden(logical)) continue;
            const QString text = h->model()->headerData(logical, Qt::Horizontal).toString();
            if (text.isEmpty()) continue;
            QStyleOptionHeader opt;
            opt.initFrom(h);
            opt.orientation = Qt::Horizontal;
            opt.section = logical;
            opt.text = text;
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == logical)
                opt.sortIndicator = QStyleOptionHeader::SortDown;
            const int need = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width();
            check(h, text, "wide", need, h->sectionSize(logical));
        }
    }
};

// Lets posted layouts and repaints run, as the window does before it is seen.
void settle() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Every text of `root`, and of each tab of its tab widgets in turn.
std::vector<Cut> cutsIn(QWidget* window, QWidget* root) {
    Measure measure;
    measure.all(window);
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible()) continue;
        const int shown = tabs->currentIndex();
        for (int t = 0; t < tabs->count(); ++t) {
            if (t == shown) continue;
            tabs->setCurrentIndex(t);
            settle();
            measure.all(tabs->widget(t));
        }
        tabs->setCurrentIndex(shown);
    }
    return measure.cuts;
}

class TextFit : public guitest::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(QFontDatabase().families().contains(QString::fromLatin1(kChineseFont)))
            << "the font " << kChineseFont << " (scripts/install-deps.sh installs it) is missing";
        // The font Qt's desktop themes give a program on X11 where nothing is
        // configured; the offscreen platform would give a larger one.
        oldFont_ = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    }
    void TearDown() override {
        ShellTest::TearDown();
        QApplication::setFont(oldFont_);
    }

    // The window as a program start builds it, at the size it opens with.
    void open() {
        DeviceRegistry& registry = DeviceRegistry::instance();
        registry.resetForTests();
        registry.list().setFilePath(path("devices.bin"));
        window = std::make_unique<QtTessaly>();
        openedAt = window->size();
        window->show();
        tree()->expandAll();
        settle();
    }

    QSize openedAt;

  private:
    QFont oldFont_;
};

class TextFitPage : public TextFit, public ::testing::WithParamInterface<PageCase> {};

}  // namespace

// The page shown over a device in service, after its reading buttons have
// filled it, as a user sees it.
TEST_P(TextFitPage, EveryTextFitsAtTheDefaultSize) {
    const PageCase& c = GetParam();
    const std::string name = std::string("模拟") + kTypeNames[c.type - kFirstType];
    SimUnit& unit = saved(c.type, name);
    devsim::plausible::Apply(*unit.device);
    open();
    select(name);
    menu(name, "登录");
    ASSERT_GT(handleOf(name), 0);
    stack()->setCurrentIndex(c.index);
    QWidget* page = pageAt(*stack(), c.index);
    settle();
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        const QString button = b->objectName();
        const bool reads = button.endsWith(QLatin1String("getButton"), Qt::CaseInsensitive) ||
                           button == QLatin1String("queryButton");
        if (reads && b->isVisible() && b->isEnabled()) b->click();
    }
    prompt.takeAll();
    settle();

    EXPECT_EQ(window->size(), openedAt) << "the window grew past the size it opens with";
    const std::vector<Cut> cuts = cutsIn(window.get(), page);
    EXPECT_TRUE(cuts.empty()) << c.name << " cuts " << cuts.size() << " texts:\n" << describe(cuts);
}

INSTANTIATE_TEST_SUITE_P(PageTable, TextFitPage, ::testing::ValuesIn(guitest::pageCases()),
                         guitest::pageCaseName);

// Three found devices, as a search lists them: all three rows in view.
TEST_F(TextFit, TheSearchTableShowsThreeRows) {
    open();
    auto* view = guitest::child<QTableView>(window.get(), "deviceTableView");
    auto* model = qobject_cast<QStandardItemModel*>(view->model());
    std::vector<Np_SearchInfo> list(3);
    const uint32_t types[] = {TSL_DEVICE_ACC, TSL_DEVICE_FSU, TSL_DEVICE_IOT};
    for (int i = 0; i < 3; ++i) {
        Np_SearchInfo& r = list[i];
        r = Np_SearchInfo{};
        std::snprintf(r.serialNumber, sizeof r.serialNumber, "TS2024%06d", 1201 + i);
        std::snprintf(r.deviceName, sizeof r.deviceName, "%s", kTypeNames[types[i] - kFirstType]);
        std::snprintf(r.ip, sizeof r.ip, "192.168.1.%d", 20 + i);
        std::snprintf(r.mac, sizeof r.mac, "02:5a:00:00:10:%02x", i + 1);
        r.port = 6500;
        r.deviceType = types[i];
    }
    QtTessaly::fillSearchModel(*model, list.data(), static_cast<int>(list.size()));
    view->resizeColumnsToContents();  // as a search does
    settle();

    EXPECT_EQ(window->size(), openedAt);
    ASSERT_EQ(model->rowCount(), 3);
    const int bottom = view->rowViewportPosition(2) + view->rowHeight(2);
    EXPECT_LE(bottom, view->viewport()->height())
        << "the third row ends at " << bottom << " px, the table shows " << view->viewport()->height();
    const std::vector<Cut> cuts = cutsIn(window.get(), window.get());
    EXPECT_TRUE(cuts.empty()) << describe(cuts);
}

namespace {

struct DialogCase {
    std::string name;
    std::function<std::unique_ptr<QWidget>()> make;
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

Device foundDevice() {
    Device d;
    d.name = d.ip = "192.168.1.22";
    d.type = TSL_DEVICE_IOT;
    return d;
}

std::vector<DialogCase> dialogCases() {
    return {
        {"DeviceAdd", [] { return std::make_unique<DeviceAddDialog>(false, foundDevice()); }},
        {"DeviceAddAndActivate",
         [] {
             auto d = std::make_unique<DeviceAddDialog>(false, foundDevice());
             d->setActivateMode();
             return std::unique_ptr<QWidget>(std::move(d));
         }},
        {"DeviceProperties", [] { return std::make_unique<DeviceAddDialog>(true, foundDevice()); }},
        {"ConfigBackup", [] { return std::make_unique<ConfigBackupDialog>(); }},
        {"FirmwareUpdate", [] { return std::make_unique<FirmwareUpdateDialog>(); }},
        {"PasswordModify", [] { return std::make_unique<PasswordModifyDialog>(); }},
    };
}

class TextFitDialog : public TextFit, public ::testing::WithParamInterface<DialogCase> {};

}  // namespace

TEST_P(TextFitDialog, EveryTextFitsAtTheDefaultSize) {
    std::unique_ptr<QWidget> dialog = GetParam().make();
    dialog->show();
    settle();
    const std::vector<Cut> cuts = cutsIn(dialog.get(), dialog.get());
    EXPECT_TRUE(cuts.empty()) << GetParam().name << " cuts " << cuts.size() << " texts:\n" << describe(cuts);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TextFitDialog, ::testing::ValuesIn(dialogCases()),
                         [](const ::testing::TestParamInfo<DialogCase>& i) { return i.param.name; });
