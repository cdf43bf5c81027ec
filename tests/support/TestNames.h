// Stable, readable names for parameterised test cases: a case's label made into a test name,
// and the generator that names each case after its label.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace tvxtest {

// The label with every character that may not appear in a test name replaced by '_'.
inline std::string test_name(std::string_view label) {
    std::string name;
    for (char c : label) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Names each case after its `label` field. Parameter types that carry one also print as it (a
// PrintTo beside the type), so the listed parameter is the label and not the object's bytes.
struct NameByLabel {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return test_name(info.param.label);
    }
};

}  // namespace tvxtest
