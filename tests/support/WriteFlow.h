// What a write shows on the form, as the recording seam logs it: the flows
// that the MODBUS and HART board-write tests expect.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "BoardBench.h"

namespace velmora::test {

using Flow = std::vector<std::string>;

// The counter of boards written showing n.
inline std::string Counter(int n) {
    return "text 1007 " + std::to_string(n);
}

// A single write: the range, the banner, then what the write did, then the
// worker's last reset.
inline Flow SingleWrite(int range, const Flow& middle) {
    Flow flow{"range " + std::to_string(range), BoardBench::kWriting};
    flow.insert(flow.end(), middle.begin(), middle.end());
    flow.push_back("reset");
    return flow;
}

inline Flow Steps(int n) {
    return Flow(n, "step");
}

inline Flow Join(std::initializer_list<Flow> parts) {
    Flow all;
    for (const Flow& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace velmora::test
