// Small documents that cost far more than their size unless every
// repetition is bounded: one part referenced many times, long stacks of
// unfinished constructs, colliding names, wide grids. Each shape takes a
// repeat count, so tests and benchmarks can check that doubling it at most
// doubles the work, and that the largest ends in HTML or a typed error.
#pragma once

#include <string>
#include <vector>

namespace fuzz {

struct hostile_shape {
    const char* name;
    const char* what;
    std::string (*build)(int repeats);  // the .docx bytes (deflated)
    int repeats;                        // a count that hurt before it was bounded
    bool damaged = false;               // not well-formed on purpose: ends in that error
};

const std::vector<hostile_shape>& hostile_shapes();

}  // namespace fuzz
