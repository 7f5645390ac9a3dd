// The pages of the page table as test cases, one per page, in the stack's
// order: its class name, its place in the stack, the device type it is
// shown with and a way to build one on its own.
#pragma once

#include <gtest/gtest.h>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PageTable.h"
#include "TslDefs.h"

namespace guitest {

struct PageCase {
    std::string name;
    int index;
    int type;
    std::function<std::unique_ptr<QWidget>()> make;
};

inline void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

template <size_t... I>
std::vector<PageCase> pageCasesOf(std::index_sequence<I...>) {
    return {PageCase{
        std::tuple_element_t<I, PageTable>::Page::staticMetaObject.className(), int(I),
        // The pages of every type (no function button) on an access controller.
        std::get<I>(kPageTable).button.family ? tsl::TypeCode(*std::get<I>(kPageTable).button.family)
                                              : TSL_DEVICE_ACC,
        [] { return std::unique_ptr<QWidget>(new typename std::tuple_element_t<I, PageTable>::Page); }}...};
}

inline std::vector<PageCase> pageCases() {
    return pageCasesOf(std::make_index_sequence<kPageCount>());
}

// The page's class as the case's name in the test's own.
inline std::string pageCaseName(const ::testing::TestParamInfo<PageCase>& info) {
    return info.param.name;
}

}  // namespace guitest
