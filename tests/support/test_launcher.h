#pragma once
// A program launcher for tests: counts what it was asked to start and answers as told.
#include <vector>

#include "common/program_launcher.h"

namespace tq::test {

class CountingLauncher : public ProgramLauncher {
public:
    explicit CountingLauncher(bool succeeds = true) : succeeds_(succeeds) {}
    bool startMinimised(const fs::path& program) override {
        started.push_back(program);
        return succeeds_;
    }
    std::vector<fs::path> started;

private:
    bool succeeds_;
};

} // namespace tq::test
