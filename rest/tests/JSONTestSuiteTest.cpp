// The public JSON parser test suite (outside test data, see ../shared/testdata/README.md):
// every y_ file parses, every n_ file is refused except where the parser is lenient on purpose
// (listed below with the reason), i_ files may go either way; none may crash or hang.
#include "base/UnicodeConversions.h"
#include "rest/JSONParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using cpplib::TCRefPtr;
using cpprestlib::JSONParser;

namespace {

const char* const commaLeniency = "stray commas in arrays and objects are skipped";
const char* const numberLeniency = "a number may end in a point or in an exponent mark without digits";
const char* const controlLeniency = "raw control characters inside strings are kept as they are";

// n_ files the parser accepts, and why.
const std::map<std::string, const char*> leniencies = {
    {"n_array_extra_comma.json", commaLeniency},
    {"n_array_number_and_comma.json", commaLeniency},
    {"n_object_trailing_comma.json", commaLeniency},
    {"n_object_several_trailing_commas.json", commaLeniency},
    {"n_object_two_commas_in_a_row.json", commaLeniency},
    {"n_number_-2..json", numberLeniency},
    {"n_number_0.3e+.json", numberLeniency},
    {"n_number_0.3e.json", numberLeniency},
    {"n_number_0.e1.json", numberLeniency},
    {"n_number_0_capital_E+.json", numberLeniency},
    {"n_number_0_capital_E.json", numberLeniency},
    {"n_number_0e+.json", numberLeniency},
    {"n_number_0e.json", numberLeniency},
    {"n_number_1.0e+.json", numberLeniency},
    {"n_number_1.0e-.json", numberLeniency},
    {"n_number_1.0e.json", numberLeniency},
    {"n_number_2.e+3.json", numberLeniency},
    {"n_number_2.e-3.json", numberLeniency},
    {"n_number_2.e3.json", numberLeniency},
    {"n_number_9.e+.json", numberLeniency},
    {"n_number_real_without_fractional_part.json", numberLeniency},
    {"n_string_unescaped_newline.json", controlLeniency},
    {"n_string_unescaped_tab.json", controlLeniency},
    {"n_structure_no_data.json", "an empty text is read as null"},
    {"n_multidigit_number_then_00.json", "the parser reads NUL-terminated text, so a NUL ends the input"},
};

fs::path suiteFolder() { return fs::path(KESTRIN_SHARED_TESTDATA) / "JSONTestSuite" / "test_parsing"; }

// As a reply body is read: UTF-8 to wide text, then the parser. Text that is not UTF-8 is
// unreadable, the same as text the parser refuses.
bool accepted(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int count = 0;
    if (!utf8ToWide(bytes.data(), int(bytes.size()), nullptr, 0, &count))
        return false;
    const std::wstring text = utf8ToWString(bytes.data(), int(bytes.size()));
    TCRefPtr<JSONParser> parser(new JSONParser);
    try {
        parser->parse(text.c_str());
        return true;
    } catch (const JSONParser::JSONParserException&) {
        return false;
    }
}

} // namespace

TEST(JSONTestSuite, EveryFileIsHandledAsItsPrefixSays)
{
    const fs::path folder = suiteFolder();
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "JSON test suite not found at " << folder << "; it is outside test data beside the clone";

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const bool isAccepted = accepted(file);
        if (name.starts_with("y_")) {
            EXPECT_TRUE(isAccepted) << name << " must parse";
        } else if (name.starts_with("n_")) {
            const auto lenient = leniencies.find(name);
            if (lenient == leniencies.end())
                EXPECT_FALSE(isAccepted) << name << " must be refused";
            else
                EXPECT_TRUE(isAccepted) << name << " is listed as accepted (" << lenient->second << ") but is refused";
        }
    }
    for (const auto& [name, reason] : leniencies)
        EXPECT_TRUE(fs::exists(folder / name)) << "listed leniency " << name << " is not in the suite";
}
