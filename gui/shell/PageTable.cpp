#include "PageTable.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <utility>

namespace {

template <size_t... I>
constexpr std::array<PageButton, kPageCount> buttonsOf(std::index_sequence<I...>) {
    return {std::get<I>(kPageTable).button...};
}
constexpr std::array<PageButton, kPageCount> kPageButtons = buttonsOf(std::make_index_sequence<kPageCount>());

// Every button names one of the seven places, and no two pages claim the
// same button.
constexpr bool buttonsAreSound() {
    for (int i = 0; i < kPageCount; ++i) {
        const PageButton& a = kPageButtons[i];
        if (!a.family) continue;
        if (a.place < 1 || a.place > kFunctionButtonCount || !a.text) return false;
        for (int j = i + 1; j < kPageCount; ++j)
            if (kPageButtons[j].family == a.family && kPageButtons[j].place == a.place) return false;
    }
    return true;
}
static_assert(buttonsAreSound(), "a page table row names a function button that does not exist or is taken");

constexpr FunctionButtons spareButtons() {
    FunctionButtons buttons{};
    for (FunctionButton& b : buttons) b = kSpareButton;
    return buttons;
}

constexpr std::array<FunctionButtons, kTypeCount> buttonsByType() {
    std::array<FunctionButtons, kTypeCount> all{};
    for (FunctionButtons& buttons : all) buttons = spareButtons();
    for (int page = 0; page < kPageCount; ++page) {
        const PageButton& b = kPageButtons[page];
        if (b.family) all[tsl::PlaceOf(*b.family)][b.place - 1] = {b.text, page};
    }
    return all;
}

constexpr std::array<FunctionButtons, kTypeCount> kButtons = buttonsByType();
constexpr FunctionButtons kNoButtons = spareButtons();

}  // namespace

PageButton pageButton(int index) {
    return index >= 0 && index < kPageCount ? kPageButtons[index] : PageButton{};
}

const FunctionButtons& functionButtonsFor(int type) {
    return knownType(type) ? kButtons[type - kFirstType] : kNoButtons;
}

namespace {

// Asks for at least the whole page and its scroll bar, as the page itself
// would, so that the window's stretches give the page area every pixel its
// other rows can spare; only what the window cannot give scrolls.
class PageArea : public QScrollArea {
  public:
    QSize minimumSizeHint() const override {
        const QWidget* page = widget();
        if (!page) return QScrollArea::minimumSizeHint();
        const int frame = 2 * frameWidth();
        return page->minimumSizeHint() + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
    }
};

}  // namespace

void addPage(QStackedWidget& stack, QWidget& page) {
    auto* area = new PageArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Up and down only: a page takes the width it is given, as its texts
    // are made to fit at the window's size.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy = page.sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    page.setSizePolicy(policy);
    area->setWidget(&page);
    stack.addWidget(area);
}

QWidget* pageAt(const QStackedWidget& stack, int index) {
    auto* area = qobject_cast<QScrollArea*>(stack.widget(index));
    return area ? area->widget() : nullptr;
}
