#pragma once
// A reporter that keeps what an operation reported, and stops it when the
// test says so.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "operations/reporter.h"

namespace quelpa::test {

struct Recorder : Reporter {
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> progresses;
    std::vector<std::string> readers; // every reader_used, apart from the lines
    // Asked at every cancel point; the default never stops.
    std::function<bool()> stop = [] { return false; };

    void show(const char* source, const std::string& tail = {}) override {
        lines.push_back(source + tail);
    }
    void show_raw(const std::string& text) override { lines.push_back(text); }
    void reader_used(const std::string& name) override { readers.push_back(name); }
    void progress(int ile, int max) override { progresses.emplace_back(ile, max); }
    bool cancelled() override { return stop(); }

    bool saw(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }
    bool saw_prefix(const std::string& start) const {
        for (const auto& l : lines)
            if (l.rfind(start, 0) == 0)
                return true;
        return false;
    }
    std::pair<int, int> last_progress() const {
        return progresses.empty() ? std::pair{-1, -1} : progresses.back();
    }
};

} // namespace quelpa::test
