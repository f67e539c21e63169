/*
 * Drives the module list and its start-up pass with small stand-alone modules. Constructing a
 * testmodule enters it in the list behind qxmodule::modules() and destroying it takes it out, so
 * the tests hold their modules as locals and leave the list empty for the next one.
 * qxmodule::initall() sorts that list by priority, runs the init() calls and logs them. The tests
 * read the order of the calls from inits and the text from the log's history, comparing what was
 * added after an earlier copy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/qxlog.h"
#include "foundation/qxmodule.h"

namespace {

std::vector<std::string> inits;  // names in the order init ran

// Keeps the name as a bare pointer, so the text must outlive the module. The tests pass literals,
// or c_str() of strings declared before the modules and therefore destroyed after them.
class testmodule : public qxmodule {
public:
    testmodule(const char* name, int32_t priority, int32_t result = 1)
        : name_(name), priority_(priority), result_(result) {}
    int32_t init() override {
        // Recorded before the result is returned, so a module whose init fails still appears in
        // inits.
        inits.push_back(name_);
        return result_;
    }
    const char* name() const override { return name_; }
    int32_t priority() const override { return priority_; }

private:
    const char* name_;
    int32_t priority_;
    int32_t result_;
};

std::string registered() {
    std::string names;
    for (qxmodule* m : qxmodule::modules()) names += m->name();
    return names;
}

std::string history() {
    const qxstring h = qxlog::historycopy();
    std::string out;
    for (uint64_t i = 0; i < h.length(); ++i) out.push_back(static_cast<char>(h[i]));
    return out;
}

// What initall logged, with the line prefixes (time 0.00, source qxmodule).
std::string loggedby(const std::string& before) { return history().substr(before.size()); }

// 12 characters of time, 10 of source and 16 spaces: the message starts at column 38.
const std::string p = "        0.00-qxmodule:" + std::string(16, ' ');

class qxmoduletest : public testing::Test {
protected:
    void SetUp() override {
        inits.clear();
        qxlog::setfilename(qxstring());  // history only
    }
};

TEST_F(qxmoduletest, NoModulesLogNothing) {
    ASSERT_EQ(qxmodule::modules().count, 0u);
    const std::string before = history();
    qxmodule::initall();
    EXPECT_EQ(history(), before);
}

TEST_F(qxmoduletest, RegistersInConstructionOrderAndEmptiesOnDestruction) {
    {
        testmodule a("a", 1), b("b", 2);
        EXPECT_EQ(registered(), "ab");
        testmodule c("c", 0);
        EXPECT_EQ(registered(), "abc");
    }
    EXPECT_EQ(qxmodule::modules().count, 0u);
}

TEST_F(qxmoduletest, InitsInPriorityOrderAndLogsTheList) {
    testmodule random("qxrandom", 5), timer("qxsystimer", 1);
    const std::string before = history();
    qxmodule::initall();
    EXPECT_EQ(registered(), "qxsystimerqxrandom");
    EXPECT_EQ(inits, (std::vector<std::string>{"qxsystimer", "qxrandom"}));
    EXPECT_EQ(loggedby(before), p + "(2 modules) (qxsystimer,1) (qxrandom,5) \n" + p + "init modules=done\n");
}

TEST_F(qxmoduletest, AFailingInitIsReportedAndTheRestStillRun) {
    testmodule a("first", 1, -1), b("second", 2);
    const std::string before = history();
    qxmodule::initall();
    EXPECT_EQ(inits, (std::vector<std::string>{"first", "second"}));
    // The failure text ends its line, so "done" lands on a new line with a prefix of its own.
    EXPECT_EQ(loggedby(before), p + "(2 modules) (first,1) (second,2) \n" + p +
                                    "init modules=ERROR:  (module init first failed)\n" + p + "done\n");
}

// The sort is not stable; its order among equal priorities is part of the
// start-up log, so it is pinned here.
TEST_F(qxmoduletest, QuicksortOrders) {
    // Traced for ABCDE with 2, 1, 2, 1, 2: the ones come out as D, B and the twos as E, A, C. The
    // last row spans the whole int32_t range, where comparing by subtraction would overflow.
    struct {
        const char* names;
        std::vector<int32_t> priorities;
        const char* sorted;
    } cases[] = {
        {"AB", {1, 1}, "BA"},
        {"ABC", {1, 1, 1}, "CBA"},
        {"AB", {5, 1}, "BA"},
        {"ABCD", {4, 3, 2, 1}, "DCBA"},
        {"ABCDE", {2, 1, 2, 1, 2}, "DBEAC"},
        {"ABCDEF", {3, 3, 1, 2, 3, 1}, "CFDAEB"},
        {"ABC", {-2147483647 - 1, 2147483647, 0}, "ACB"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const char* n = c.names; *n; ++n) names.emplace_back(1, *n);
        {
            // The list holds module addresses, so each module gets its own allocation that stays
            // put while the vector grows. Leaving this block destroys them before the next case
            // registers its own.
            std::vector<std::unique_ptr<testmodule>> modules;
            for (size_t i = 0; i < names.size(); ++i)
                modules.push_back(std::make_unique<testmodule>(names[i].c_str(), c.priorities[i]));
            qxsortmodules(qxmodule::modules());
            EXPECT_EQ(registered(), c.sorted) << c.names << " " << testing::PrintToString(c.priorities);
        }
        ASSERT_EQ(qxmodule::modules().count, 0u);
    }
}

}  // namespace
